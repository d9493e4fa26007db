// The conversion run as the main window takes part in it: the convert
// command, and what the window shows of the session's run.
#include "tfrmmain.h"

#include "runnotifier.h"
#include "tfrmcommon.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "conversion/consolerunner.h"
#include "conversion/conversionsession.h"
#include "conversion/simultaneousjobs.h"
#include "conversion/tfrmoverwrite.h"
#include "conversion/tfrmunsupportformat.h"
#include "jobs/joblistmodel.h"
#include "jobs/joblistview.h"
#include "jobs/settingspanel.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

void TfrmMain::createRun()
{
    session_ = new ConversionSession(common_, this);
    // The selection follows the run's current job.
    connect(session_, &ConversionSession::jobStarted, this,
            [this](int index) { jobListView_->SelectRow(index); });
    connect(session_, &ConversionSession::engineRunningChanged, this,
            &TfrmMain::ConsoleIOProcessStatusChange);
    connect(session_, &ConversionSession::progressChanged, this, &TfrmMain::showJobProgress);
    connect(session_, &ConversionSession::becameReady, this, &TfrmMain::ShowReadyStatus);
    connect(session_, &ConversionSession::errorOccurred, this, &ShowErrorMessage);
    connectGuarded(session_, &ConversionSession::overwriteQuestionAsked, this,
                   &TfrmMain::askOverwrite);
    connectGuarded(session_, &ConversionSession::runCompleted, this, &TfrmMain::runCompleted);
    connectGuarded(convertNowAction_, &QAction::triggered, this, &TfrmMain::ActionConvertNowExecute);
    connectGuarded(pauseAction_, &QAction::triggered, this, &TfrmMain::ActionPauseExecute);
    connect(session_, &ConversionSession::pausedChanged, this, [this](bool paused) {
        pauseAction_->setChecked(paused);
        progressBar_->setFormat(paused ? QStringLiteral("%p% · ") + texts().msgPaused
                                       : QStringLiteral("%p%"));
    });
    connect(session_, &ConversionSession::timeLeftChanged, this, &TfrmMain::showTimeLeft);
    connect(session_, &ConversionSession::runEnded, this, &TfrmMain::notifyRunEnd);

    notifier_ = new RunNotifier(this);
    connect(notifier_, &RunNotifier::activateRequested, this, [this] {
        if (isMinimized())
            showNormal();
        show();
        raise();
        activateWindow();
    });
    createSimultaneousJobsMenu();
}

void TfrmMain::ActionPauseExecute()
{
    session_->setPaused(!session_->IsPaused());
}

void TfrmMain::showTimeLeft(const QString &jobText, const QString &runText, double runFraction)
{
    if (!session_->IsPaused())
        progressBar_->setFormat(QStringLiteral("%p% · ") + jobText);
    runTimeLeft_ = runText;
    currentInfoLabel_->setToolTip(currentInfoLabel_->text() + u'\n' + runText);
    notifier_->setProgress(runFraction);
}

void TfrmMain::notifyRunEnd()
{
    if (std::exchange(runEndTold_, true))
        return;
    if (isActiveWindow()) {
        notifier_->clearProgress();
        return;
    }
    const RunCounts counts = session_->Counts();
    notifier_->runEnded(RunOutcome{counts.converted, counts.incomplete, counts.failed,
                                   counts.skipped, session_->WasStopped()});
}

void TfrmMain::createSimultaneousJobsMenu()
{
    // In the File menu, below Convert: a menu bar entry of its own would
    // change nothing of the window's layout either, but belongs with the run.
    simultaneousJobsMenu_ = new QMenu(QStringLiteral("Simultaneous conversions"), fileMenu_);
    simultaneousJobsMenu_->setObjectName(QStringLiteral("N_SimultaneousJobs"));
    auto *group = new QActionGroup(simultaneousJobsMenu_);
    group->setExclusive(true);
    const int current = common_.SimultaneousJobsSetting();
    for (int setting = 0; setting <= kMaxSimultaneousJobs; ++setting) {
        auto *item = new QAction(setting == 0 ? QStringLiteral("Automatic") : QString::number(setting),
                                 simultaneousJobsMenu_);
        item->setObjectName(setting == 0 ? QStringLiteral("N_SimultaneousAuto")
                                         : QStringLiteral("N_Simultaneous%1").arg(setting));
        item->setCheckable(true);
        item->setChecked(setting == current);
        group->addAction(item);
        simultaneousJobsMenu_->addAction(item);
        connectGuarded(item, &QAction::triggered, this,
                       [this, setting] { N_SimultaneousJobsClick(setting); });
    }
    // Before the separator above Exit.
    const QList<QAction *> items = fileMenu_->actions();
    const qsizetype exit = items.indexOf(exitAction_);
    fileMenu_->insertMenu(exit > 0 ? items.at(exit - 1) : exitAction_, simultaneousJobsMenu_);
}

void TfrmMain::N_SimultaneousJobsClick(int setting)
{
    common_.settings().setValue(kSimultaneousJobs, setting);
}

void TfrmMain::connectRunDialogs()
{
    // The question waits for nobody: the run goes on with its answer.
    connectGuarded(overwriteDialog_, &QDialog::finished, session_,
                   [this] { session_->answerOverwrite(overwriteDialog_->choice()); });
}

void TfrmMain::ActionConvertNowExecute()
{
    if (session_->jobs()->count() == 0)
        return;
    if (session_->IsRunning())
        StopConversion();
    else if (!session_->IsRunActive())
        RunJobList();
}

void TfrmMain::RunJobList()
{
    runEndTold_ = false;
    runTimeLeft_.clear();
    // The file holds the folder of the run, whatever else happened to the
    // field. The run needs only the field, so it goes on when the file
    // cannot be written; that is told.
    Guarded([this] { SaveOutputFolder(); });
    session_->RunJobList(settingsPanel_->chosenSettings(), outputFolderEdit_->text());
}

void TfrmMain::StopConversion()
{
    session_->StopConversion();
}

void TfrmMain::SetEditingEnabled(bool enabled)
{
    const QList<QWidget *> widgets = {
        fileList_, addButton_,        deleteButton_,     clearAllButton_,
        moveUpButton_,  moveDownButton_,   outputFolderEdit_, outputFolderButton_,
    };
    const QList<QAction *> actions = {fileAddAction_,      fileDeleteAction_,   fileClearAllAction_,
                                      fileMoveUpAction_,   fileMoveDownAction_, setDirectoryAction_,
                                      fileBatchAddAction_, removeConvertedAction_};
    for (QAction *action : actions)
        action->setEnabled(enabled);
    for (QWidget *widget : widgets)
        widget->setEnabled(enabled);
    settingsPanel_->SetEditingEnabled(enabled);
    convertNowAction_->setText(enabled ? texts().StringStartCaption : texts().StringStopCaption);
    pauseAction_->setEnabled(!enabled);
}

void TfrmMain::ShowReadyStatus()
{
    currentInfoLabel_->setText(texts().msgStatusReady);
    currentInfoLabel_->setToolTip(texts().msgStatusReady);
    progressBar_->setValue(0);
    progressBar_->setFormat(QStringLiteral("%p%"));
}

void TfrmMain::ConsoleIOProcessStatusChange(bool isRunning)
{
    SetEditingEnabled(!isRunning);
}

void TfrmMain::showJobProgress(int percentage, const QString &statusText)
{
    progressBar_->setValue(percentage);
    currentInfoLabel_->setText(statusText);
    currentInfoLabel_->setToolTip(runTimeLeft_.isEmpty() ? statusText
                                                         : statusText + u'\n' + runTimeLeft_);
}

void TfrmMain::askOverwrite()
{
    if (overwriteDialog_)
        overwriteDialog_->Ask();
    else
        session_->answerOverwrite(0);
}

void TfrmMain::runCompleted(const QString &failedExtensions, const QString &outputFolder)
{
    // Before any question box makes the window the active one.
    notifyRunEnd();
    if (!failedExtensions.isEmpty()) {
        QString list = failedExtensions;
        if (list.endsWith(u','))
            list.chop(1);
        unsupportedFormatDialog_->ShowFailedFormats(list);
        return;
    }
    // Two paragraphs with an empty line between them.
    const QString text = texts().msgFolderView + QStringLiteral("\n\n") + texts().msgFinishInfo;
    OpenMessageBox(this, text, QMessageBox::Yes | QMessageBox::No,
                   [this, outputFolder](QMessageBox::StandardButton answer) {
                       if (answer == QMessageBox::Yes)
                           OpenInShell(outputFolder);
                   });
}

void TfrmMain::OpenInShell(const QString &path)
{
    common_.OpenInShell(path);
}
