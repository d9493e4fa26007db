#include "startsequence.h"

#include "startmarks.h"
#include "tfrmcommon.h"
#include "tfrmmain.h"
#include "tfrmsplash.h"
#include "base/errorhandler.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QScreen>
#include <QTimer>

#include <utility>

StartSequence::StartSequence(TfrmCommon &common, TfrmSplash &splash, QObject *parent)
    : QObject(parent), common_(common), splash_(splash)
{
    connect(&splash_, &TfrmSplash::fadedIn, this, &StartSequence::splashFadedIn);
    connect(&splash_, &TfrmSplash::fadedOut, this, &StartSequence::splashFadedOut);

    // One step per pass of the event loop, each short enough that the fade
    // does not visibly jump. The window's creation loads the profiles; its
    // dialogs exist before the language is loaded, since the loader writes
    // their captions too.
    steps_ = {
        {false, [] {
             // The font database is read at the first text measured, a step
             // of its own as long as the others.
             QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Taviro"));
             StartMark("fonts");
         }},
        {false, [this] {
             main_ = std::make_unique<TfrmMain>(common_);
             StartMark("main-created");
         }},
        {true, [this] {
             main_->CreateDialogs();
             StartMark("dialogs");
         }},
        {true, [this] { main_->PrepareFirstShow(); }},
        {true, [this] {
             // Styles and sizes worked out now are not worked out at the show.
             main_->ensurePolished();
             if (const QScreen *screen = QGuiApplication::primaryScreen()) {
                 QRect frame = main_->frameGeometry();
                 frame.moveCenter(screen->availableGeometry().center());
                 main_->move(frame.topLeft());
             }
             StartMark("polished");
         }},
    };
}

StartSequence::~StartSequence() = default;

void StartSequence::Start()
{
    StartStallWatch();
    StartMark("splash-start");
    Guarded([this] { splash_.FormShow(); });
    QTimer::singleShot(0, this, &StartSequence::runNextStep);
}

void StartSequence::runNextStep()
{
    if (nextStep_ >= steps_.size())
        return;
    runStep();
    if (nextStep_ < steps_.size())
        QTimer::singleShot(0, this, &StartSequence::runNextStep);
    else
        showMainWindowWhenReady();
}

void StartSequence::runStep()
{
    // A step that fails is reported and the start goes on; without a main
    // window, the steps that work on it have nothing to do.
    const Step &step = steps_[nextStep_++];
    if (!step.needsWindow || main_)
        Guarded(step.run);
}

void StartSequence::splashFadedIn()
{
    StartMark("splash-picture");
    splash_.repaint();
    splash_.close();
}

void StartSequence::splashFadedOut()
{
    StartMark("splash-gone");
    StopStallWatch("splash");
    splashGone_ = true;
    // Whatever is left to prepare is done now, without waiting for the loop.
    while (nextStep_ < steps_.size())
        runStep();
    showMainWindowWhenReady();
}

void StartSequence::showMainWindowWhenReady()
{
    if (shown_ || !splashGone_ || nextStep_ < steps_.size())
        return;
    shown_ = true;
    if (!main_) {
        // Without a main window there is nothing to start.
        QCoreApplication::exit(1);
        return;
    }
    MarkFirstPaint(main_.get(), "main-painted");
    MarkFirstPaint(main_->findChild<QDialog *>(QStringLiteral("frmHelpDialog")), "welcome-painted");
    main_->show();
    StartMark("main-shown");
    emit mainWindowShown();
    if (!pendingPaths_.isEmpty())
        OpenPaths({});
}

void StartSequence::OpenPaths(const QStringList &paths)
{
    pendingPaths_ += paths;
    if (!shown_ || !main_ || pendingPaths_.isEmpty())
        return;
    const QStringList taken = std::exchange(pendingPaths_, {});
    Guarded([&] { main_->OpenPaths(taken); });
}
