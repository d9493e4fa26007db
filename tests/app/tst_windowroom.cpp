// What the main window tells at a glance and the room it gives, with the
// stand-in engine: the bar's text and the pause during a run, the window
// growing with its list, its size kept across starts, the long status line
// and the names a screen reader gives the controls.
#include "app/elidedlabel.h"
#include "app/suiskinengine.h"
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/inifile.h"
#include "base/messagebox.h"
#include "conversion/consolerunner.h"
#include "conversion/conversionsession.h"
#include "jobs/joblistmodel.h"
#include "protocol/enginefiles.h"
#include "support/testsupport.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <optional>

namespace {

// One job's engine output: a length of 100 s, then 10 s converted, and
// after the time-left estimate's warm-up 50 s; then it waits for "q".
const QByteArray kHalfWayScript =
    "out ffmpeg_release_duration=00:01:40.00=ffmpeg_release_duration\\n\n"
    "err ffmpeg_release_time=10.0=ffmpeg_release_time\\n\nsleep 2300\n"
    "err ffmpeg_release_time=50.0=ffmpeg_release_time\\n\nwait\ntarget out";

// What a screen reader calls a control: its own accessible name, else the
// label that names it (its buddy), else what Qt makes of it (a button's
// caption, a field's buddy). A drop-down box's name is its value on Unix, so
// the label counts first.
QString AccessibleName(QWidget *w)
{
    // A name set on the control itself wins over any label.
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    // Qt may have no accessible interface for a widget; the empty name then makes
    // controlsHaveNames fail.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return {};
    // Each relation is a pair of an interface and its role towards this control, so the first
    // pair's first part is the label itself.
    const auto labels = iface->relations(QAccessible::Label);
    if (!labels.isEmpty())
        return labels.first().first->text(QAccessible::Name);
    return iface->text(QAccessible::Name);
}

// Each control's place in its parent, by object name, under the client area.
QHash<QString, QRect> Places(TfrmMain &m)
{
    // Geometry is relative to the parent: a control whose group moves keeps its rectangle here,
    // and only the group's changes. Names with "qt_" belong to Qt's own inner widgets, which recur
    // in several controls and would overwrite each other in the hash.
    QHash<QString, QRect> out;
    for (QWidget *w : m.centralWidget()->findChildren<QWidget *>()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            out.insert(w->objectName(), w->geometry());
    }
    return out;
}

} // namespace

class TestWindowRoom : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void barTellsTimeLeftAndPause();
    void longStatusLineIsElided();
    void windowGrowsWithItsList();
    void sizeSurvivesRestart();
    void storedSizeIsKeptWithinBounds_data();
    void storedSizeIsKeptWithinBounds();
    void controlsHaveNames_data();
    void controlsHaveNames();

private:
    void start(const QByteArray &config = {});
    QString addJob(const QString &name, const QByteArray &script);
    void runAndWaitForProgress(int percentage);
    void endRun();

    // Declared before the window, so it is destroyed after it.
    std::unique_ptr<TempAppFolder> app_;
    std::optional<StartedMainWindow> s_;
    // What the program would have shown as errors; most tests end by checking that it stayed
    // empty.
    QStringList errors_;
};

void TestWindowRoom::init()
{
    errors_.clear();
    SetErrorSink([this](const QString &text) { errors_ << text; });
    // Every question is answered with No at once, as an open message box would block the test.
    SetMessageBoxResponder([](const QString &, QMessageBox::StandardButtons) { return QMessageBox::No; });
}

void TestWindowRoom::cleanup()
{
    // The window goes first, while its folder still exists and the sink and responder can still
    // take what it says on closing.
    s_.reset();
    app_.reset();
    SetMessageBoxResponder({});
    SetErrorSink({});
}

// The config given counts only in a test's first start. With app_ already there, made by an
// earlier start or by the test itself, the window starts from the files as they are, including
// what the last one saved.
void TestWindowRoom::start(const QByteArray &config)
{
    if (!app_) {
        app_ = std::make_unique<TempAppFolder>();
        QFile::copy(QStringLiteral(FAKE_ENGINE), app_->file(kEngineFileName));
        QDir().mkpath(app_->file("out"));
        // The extra config follows directly on the [setting] lines, so "windowWidth=300" belongs
        // to that section, while a text that begins with "[common]" opens its own.
        app_->writeConfig("[setting]\ndisplayHelpDialog=0\noutputFolder=" + app_->file("out").toUtf8()
                          + "\n" + config);
    }
    // The old window has to go before the new one is made: emplace() alone would evaluate
    // StartMainWindow first, and two windows would share one config for a while.
    s_.reset();
    s_.emplace(StartMainWindow(*app_));
    QVERIFY(s_->main->FirstPaintDone());
}

// The name may contain folders, which are made on the way. The path comes back because the status
// line shows it in full.
QString TestWindowRoom::addJob(const QString &name, const QByteArray &script)
{
    const QString path = app_->file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFileBytes(path, script);
    s_->main->AddJobFile(path);
    return path;
}

// The bar must reach exactly this value and rest there, so the script has to wait at it: 50 s of
// 100 s, or 5 s of 10 s, give 50.
void TestWindowRoom::runAndWaitForProgress(int percentage)
{
    FindControl<QAction>(s_->main, "ActionConvertNow")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(FindControl<QProgressBar>(s_->main, "progressBarCurrent")->value(), percentage, 10000);
}

void TestWindowRoom::endRun()
{
    // "q" is what the script's "wait" is waiting for; the engine then goes on to write its target
    // and ends.
    s_->main->session()->ConsoleIO()->WriteLine("q");
    QTRY_VERIFY_WITH_TIMEOUT(!s_->main->session()->IsRunActive(), 15000);
    // The run counts as over before the window has shown it. Waiting for the calls already queued
    // lets the callers check the final texts directly.
    const auto shown = AfterQueuedCalls();
    QTRY_VERIFY(*shown);
}

void TestWindowRoom::barTellsTimeLeftAndPause()
{
    start();
    const QString path = addJob("clip.avi", kHalfWayScript);
    auto *bar = FindControl<QProgressBar>(s_->main, "progressBarCurrent");
    auto *status = FindControl<QLabel>(s_->main, "labelCurrentInfo");
    auto *pause = FindControl<QPushButton>(s_->main, "buttonPause");
    // Before a run the pause button is in view but cannot be pressed.
    QVERIFY(bar->isTextVisible());
    QVERIFY(pause->isVisible());
    QVERIFY(!pause->isEnabled());
    QCOMPARE(pause->text(), QStringLiteral("&Pause"));

    runAndWaitForProgress(50);
    QVERIFY(pause->isEnabled());
    // The job's time left in words, once the estimate has seen enough.
    QTRY_VERIFY2(bar->text().startsWith("50% · about ") && bar->text().endsWith(" left"),
                 qPrintable(bar->text()));
    // The range in brackets is the whole clip: 100 s are 00:01:40.
    const QString converting = QStringLiteral("Converting 1/1 [00:00:00-00:01:40] ") + path;
    QCOMPARE(status->text(), converting);
    // The whole run's time left stays in the status line's tooltip.
    QVERIFY(status->toolTip().startsWith(converting + "\nwhole list: about "));

    // The button is clicked rather than the session called, so this covers the way from the button
    // to the session and back to the bar, the label and the menu's action.
    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(s_->main->session()->IsPaused());
    QCOMPARE(bar->text(), QStringLiteral("50% · paused"));
    QCOMPARE(status->text(), "Paused: " + converting);
    // Only the first line is compared, since the estimate for the whole list that may follow
    // changes with time.
    QCOMPARE(status->toolTip().section(u'\n', 0, 0), "Paused: " + converting);
    // The shortcut letter moves with the caption, from P to m.
    QCOMPARE(pause->text(), QStringLiteral("Resu&me"));
    QVERIFY(FindControl<QAction>(s_->main, "ActionPause")->isChecked());

    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(!s_->main->session()->IsPaused());
    // Checked without waiting: the estimate is back at once after a pause and needs no second
    // warm-up.
    QVERIFY2(bar->text().startsWith("50% · about "), qPrintable(bar->text()));
    QCOMPARE(status->text(), converting);
    QCOMPARE(pause->text(), QStringLiteral("&Pause"));

    endRun();
    QVERIFY(!pause->isEnabled());
    // The end of the run clears all of it: no time left in the bar and no second line in the
    // tooltip.
    QCOMPARE(bar->text(), QStringLiteral("0%"));
    QCOMPARE(status->text(), QStringLiteral("Ready"));
    QCOMPARE(status->toolTip(), QStringLiteral("Ready"));
    QCOMPARE(errors_, QStringList());
}

void TestWindowRoom::longStatusLineIsElided()
{
    start();
    // The nested folders make the path wider than the label at the default window size.
    const QString path = addJob(
        "a folder with a rather long name/and another one below it/yet another one/clip.avi",
        "out ffmpeg_release_duration=00:00:10.00=ffmpeg_release_duration\\n\n"
        "err ffmpeg_release_time=5.0=ffmpeg_release_time\\n\nwait\ntarget out");
    runAndWaitForProgress(50);
    auto *status = FindControl<ElidedLabel>(s_->main, "labelCurrentInfo");
    const QString whole = QStringLiteral("Converting 1/1 [00:00:00-00:00:10] ") + path;
    // text() keeps the whole line though the label shows it cut; shownText() gives what is in
    // view.
    QCOMPARE(status->text(), whole);
    QCOMPARE(status->toolTip().section(u'\n', 0, 0), whole);
    // Both ends stay in view: what is done and the file's name.
    const auto checkShown = [&] {
        const QString shown = status->shownText();
        QVERIFY2(shown.contains(u'…'), qPrintable(shown));
        QVERIFY2(shown.startsWith("Converting 1/1") && shown.endsWith("clip.avi"), qPrintable(shown));
        // The shortened text has to fit, else the label's edge would cut off the file name kept at
        // its end.
        QVERIFY(status->fontMetrics().horizontalAdvance(shown) <= status->width());
    };
    checkShown();
    // Taken before the window grows, to compare the lengths afterwards.
    const QString narrow = status->shownText();
    // A wider window shows more of it.
    s_->main->resize(s_->main->width() + 250, s_->main->height());
    // 349 is the label's width in the default window, and it gets all of the 250 added. The resize
    // reaches the label through events, hence the waiting form.
    QTRY_COMPARE(status->width(), 349 + 250);
    checkShown();
    QVERIFY(status->shownText().size() > narrow.size());
    endRun();
}

void TestWindowRoom::windowGrowsWithItsList()
{
    // With app_ made here, start() leaves out its own set-up. The real skins are needed for the
    // change of skin below; no job runs, so there is no engine.
    app_ = std::make_unique<TempAppFolder>();
    CopyTree(SourceDir() + QStringLiteral("/data/skins"), app_->file("skins"));
    app_->writeConfig("[setting]\ndisplayHelpDialog=0\n[skin]\nskin=1\n");
    start();
    TfrmMain &m = *s_->main;
    // The client area's default size, which is its least size too.
    QCOMPARE(m.centralWidget()->size(), QSize(472, 495));
    const QHash<QString, QRect> before = Places(m);
    // A fixed place to hold on to: the other expectations are relative to "before" and would not
    // notice a different default layout.
    QCOMPARE(before.value("buttonPause"), QRect(294, 459, 90, 33));
    // The column widths are kept apart because Places() knows widgets only.
    const int stateWidth = FindControl<QTreeView>(&m, "listViewFiles")->columnWidth(JobListModel::kStateColumn);
    const int fileWidth = FindControl<QTreeView>(&m, "listViewFiles")->columnWidth(JobListModel::kFileColumn);

    // dw is even, so its halves are exact: the video and audio groups get 100 each.
    const int dw = 200, dh = 120;
    m.resize(m.size() + QSize(dw, dh));
    QTRY_COMPARE(m.centralWidget()->size(), QSize(472 + dw, 495 + dh));
    // What each control takes of the growth; the rest keep their places in
    // their groups.
    QHash<QString, QRect> changed = {
        {"listViewFiles", before["listViewFiles"].adjusted(0, 0, dw, dh)},
        {"groupBoxButtons", before["groupBoxButtons"].translated(0, dh).adjusted(0, 0, dw, 0)},
        {"groupBoxStatus", before["groupBoxStatus"].translated(0, dh).adjusted(0, 0, dw, 0)},
        {"labelCurrentInfo", before["labelCurrentInfo"].adjusted(0, 0, dw, 0)},
        {"progressBarCurrent", before["progressBarCurrent"].adjusted(0, 0, dw, 0)},
        {"settingsPanel", before["settingsPanel"].translated(0, dh).adjusted(0, 0, dw, 0)},
        {"GroupBoxFormat", before["GroupBoxFormat"].adjusted(0, 0, dw, 0)},
        {"ComboBoxFormatSelect", before["ComboBoxFormatSelect"].adjusted(0, 0, dw, 0)},
        {"groupBoxSettings", before["groupBoxSettings"].adjusted(0, 0, dw, 0)},
        {"GroupBoxSettingsVideo", before["GroupBoxSettingsVideo"].adjusted(0, 0, dw / 2, 0)},
        {"GroupBoxSettingsAudio", before["GroupBoxSettingsAudio"].translated(dw / 2, 0).adjusted(0, 0, dw / 2, 0)},
        {"groupBoxOutput", before["groupBoxOutput"].translated(0, dh).adjusted(0, 0, dw, 0)},
        {"editOutputFolder", before["editOutputFolder"].adjusted(0, 0, dw, 0)},
        {"BitBtnOutput", before["BitBtnOutput"].translated(dw, 0)},
        {"BitBtnOutputNames", before["BitBtnOutputNames"].translated(dw, 0)},
        {"buttonConvert", before["buttonConvert"].translated(dw / 2, dh)},
        {"buttonPause", before["buttonPause"].translated(dw / 2, dh)},
    };
    // The video and audio frames share the width: each box takes half.
    for (const char *box : {"ComboBoxVideoCodec", "comboBoxVideoBitrate", "comboBoxFrameRate", "comboBoxVideoSize",
                            "ComboBoxAspect", "ComboBoxAudioCodec", "comboBoxAudioBitrate", "comboBoxSampleRate",
                            "comboBoxChannel"})
        changed.insert(box, before[box].adjusted(0, 0, dw / 2, 0));
    // For example buttonPause moves from 294,459 to 394,579, by half of the 200 and all of the
    // 120, and stays 90 by 33.
    const QHash<QString, QRect> after = Places(m);
    // The same number of named controls before and after; the loop alone would not notice one that
    // was added.
    QCOMPARE(after.size(), before.size());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // A control without an entry in "changed" is expected exactly where it was, so an
        // unplanned move fails as well.
        const QRect expected = changed.value(it.key(), it.value());
        QVERIFY2(after.value(it.key()) == expected,
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(it.key()).arg(after.value(it.key()).x())
                                .arg(after.value(it.key()).y()).arg(after.value(it.key()).width())
                                .arg(after.value(it.key()).height())));
    }
    // The list's state column takes a third of the new width, so a stopped
    // job's words come into view; the file column the rest.
    auto *list = FindControl<QTreeView>(&m, "listViewFiles");
    // 200 / 3 is 66 in whole numbers; the file column gets at least the other 134.
    QCOMPARE(list->columnWidth(JobListModel::kStateColumn), stateWidth + dw / 3);
    QVERIFY(list->columnWidth(JobListModel::kFileColumn) >= fileWidth + dw - dw / 3);
    // The Browse button keeps its distance to its group's right edge.
    auto *output = FindControl(&m, "groupBoxOutput");
    // 463 is the group's default width. QRect::right() is one less than left plus width, but on
    // both sides of the comparison, so the difference cancels out.
    QCOMPARE(output->width() - FindControl(&m, "BitBtnOutput")->geometry().right(),
             463 - before["BitBtnOutput"].right());

    // Another skin (another menu bar) leaves the room as it is.
    m.PostApplySkin(7);
    // The skin is applied later, not within the call. Checking the size before the skin has
    // changed would prove nothing.
    QTRY_VERIFY(m.skinEngine()->SkinFile().endsWith("MP10.ssk"));
    QTRY_COMPARE(m.centralWidget()->size(), QSize(472 + dw, 495 + dh));

    // Smaller than the default it does not go: the default places again.
    m.resize(300, 300);
    // The window is asked for 300 by 300 and stops at its least size.
    QTRY_COMPARE(m.centralWidget()->size(), QSize(472, 495));
    // Each rectangle is back to the pixel, so growing, changing the skin and shrinking leave no
    // rounding behind.
    QCOMPARE(Places(m), before);
    QCOMPARE(errors_, QStringList());
}

void TestWindowRoom::sizeSurvivesRestart()
{
    start();
    s_->main->resize(s_->main->size() + QSize(150, 60));
    // 472 + 150 and 495 + 60.
    QTRY_COMPARE(s_->main->centralWidget()->size(), QSize(622, 555));
    // Closing writes the size, so the config is read only after it. What is stored is the client
    // area, without the menu bar.
    s_->main->close();
    const IniFile config(app_->file("config.ini"));
    QCOMPARE(config.ReadString(u"setting", u"windowWidth", {}), QStringLiteral("622"));
    QCOMPARE(config.ReadString(u"setting", u"windowHeight", {}), QStringLiteral("555"));

    start();
    // Compared without waiting: the window has to open at the stored size, not grow to it later.
    QCOMPARE(s_->main->centralWidget()->size(), QSize(622, 555));
    // The list, 463 by 137 by default, takes all of the growth here too.
    QCOMPARE(FindControl(s_->main, "listViewFiles")->size(), QSize(463 + 150, 137 + 60));
    // Closed at the same size, the file is not written again.
    const QByteArray kept = app_->config();
    s_->main->close();
    QCOMPARE(app_->config(), kept);
    QCOMPARE(errors_, QStringList());
}

void TestWindowRoom::storedSizeIsKeptWithinBounds_data()
{
    // These lines go into the [setting] section through start().
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QSize>("client"); // -1: the screen's
    QTest::newRow("none") << QByteArray() << QSize(472, 495);
    QTest::newRow("smaller than the least") << QByteArray("windowWidth=300\nwindowHeight=200\n")
                                            << QSize(472, 495);
    // Each side is bounded on its own: 600 is kept while 100 is raised to 495.
    QTest::newRow("one side smaller") << QByteArray("windowWidth=600\nwindowHeight=100\n")
                                      << QSize(600, 495);
    QTest::newRow("larger than the screen") << QByteArray("windowWidth=5000\nwindowHeight=4000\n")
                                            << QSize(-1, -1);
    QTest::newRow("negative") << QByteArray("windowWidth=-700\nwindowHeight=-1\n") << QSize(472, 495);
    // A word and an empty value both fall back to the default size.
    QTest::newRow("not numbers") << QByteArray("windowWidth=wide\nwindowHeight=\n") << QSize(472, 495);
}

void TestWindowRoom::storedSizeIsKeptWithinBounds()
{
    QFETCH(QByteArray, stored);
    QFETCH(QSize, client);
    start(stored);
    QSize expected = client;
    // QSize(-1, -1) is not valid and marks the row whose result depends on the screen the test
    // runs on.
    if (!client.isValid()) {
        const QSize screen = QGuiApplication::primaryScreen()->availableSize();
        // The menu bar takes its height from the same room: a screen of 1080 with a bar of 24
        // would leave 1056 for the client area.
        expected = QSize(screen.width(), screen.height() - s_->main->menuBar()->height());
    }
    QCOMPARE(s_->main->centralWidget()->size(), expected);
    QCOMPARE(errors_, QStringList());
}

void TestWindowRoom::controlsHaveNames_data()
{
    // In these rows 2 selects English and 1 Chinese.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // The names come by different ways: "Folder:" is a label's text with its colon, while "Pause"
    // is the button's caption without its shortcut mark.
    const QList<std::pair<QString, QString>> english = {
        {"listViewFiles", "Files to convert"},
        {"editOutputFolder", "Folder:"},
        {"MaskEditFileStartTime", "Start:"},
        {"MaskEditItemFileDuration", "Duration:"},
        {"labelCurrentInfo", "Status:"},
        {"progressBarCurrent", "Progress:"},
        {"ComboBoxFormatSelect", "Output Format"},
        {"ComboBoxVideoCodec", "Codec"},
        {"comboBoxFrameRate", "Frame rate"},
        {"comboBoxChannel", "Channels"},
        {"buttonPause", "Pause"},
    };
    for (const auto &[control, name] : english)
        QTest::addRow("English %s", qPrintable(control)) << 2 << control << name;
    QTest::newRow("Chinese listViewFiles") << 1 << "listViewFiles" << "待转换的文件";
    QTest::newRow("Chinese editOutputFolder") << 1 << "editOutputFolder" << "输出目录";
    QTest::newRow("Chinese progressBarCurrent") << 1 << "progressBarCurrent" << "当前文件进度";
}

void TestWindowRoom::controlsHaveNames()
{
    QFETCH(int, language);
    QFETCH(QString, control);
    QFETCH(QString, name);
    // The language is in the config before the window is built, so the controls get their names in
    // it from the start.
    start(QStringLiteral("[common]\nlanguage=%1\n").arg(language).toUtf8());
    QCOMPARE(AccessibleName(FindControl(s_->main, control)), name);
    // Nothing a person can reach with the keyboard goes without a name.
    for (QWidget *w : s_->main->centralWidget()->findChildren<QWidget *>()) {
        // Left out are controls without a name, Qt's inner ones and those the Tab key does not
        // reach. Strong focus includes the Tab bit, so such controls are checked too.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))
            || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // The message gives the object name, since the check runs over all controls and not just
        // the row's own.
        QVERIFY2(!AccessibleName(w).isEmpty(), qPrintable(w->objectName()));
    }
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Made after the application and so destroyed before it: a window still held in s_ needs the
    // application to be there when it goes.
    TestWindowRoom test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowroom.moc"
