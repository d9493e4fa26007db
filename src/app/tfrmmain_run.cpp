// The conversion run as the main window takes part in it: the convert
// command, and what the window shows of the session's run.
#include "tfrmmain.h"
#include "tfrmmain_ui.h"

#include "runnotifier.h"
#include "tfrmwhendone.h"
#include "whendone.h"
#include "tfrmcommon.h"
#include "base/errorhandler.h"
#include "base/formattext.h"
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

#include <algorithm>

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
    connectGuarded(ui_->convertNowAction, &QAction::triggered, this,
                   &TfrmMain::ActionConvertNowExecute);
    connectGuarded(ui_->pauseAction, &QAction::triggered, this, &TfrmMain::ActionPauseExecute);
    connect(session_, &ConversionSession::pausedChanged, this, &TfrmMain::showPaused);
    connect(session_, &ConversionSession::timeLeftChanged, this, &TfrmMain::showTimeLeft);
    connect(session_, &ConversionSession::runEnded, this, &TfrmMain::notifyRunEnd);

    notifier_ = new RunNotifier(this);
    connect(notifier_, &RunNotifier::activateRequested, this, &TfrmMain::bringToFront);
    createSimultaneousJobsMenu();
    createWhenDone();
}

void TfrmMain::createWhenDone()
{
    whenDone_ = new WhenDone(this);
    connect(whenDone_, &WhenDone::failed, this, &ShowErrorMessage);
    connectGuarded(whenDone_, &WhenDone::quitRequested, this, &TfrmMain::ActionExitExecute);
    ui_->whenDoneMenu = CreateWhenDoneMenu(whenDone_, ui_->fileMenu);
    // Below Simultaneous conversions, before the separator above Exit.
    const QList<QAction *> items = ui_->fileMenu->actions();
    const qsizetype exit = items.indexOf(ui_->exitAction);
    ui_->fileMenu->insertMenu(exit > 0 ? items.at(exit - 1) : ui_->exitAction, ui_->whenDoneMenu);
}

void TfrmMain::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TfrmMain::ActionPauseExecute()
{
    session_->setPaused(!session_->IsPaused());
}

void TfrmMain::showTimeLeft(const QString &jobText, const QString &runText, double runFraction)
{
    jobTimeLeft_ = jobText;
    if (!session_->IsPaused())
        ui_->progressBar->setFormat(QStringLiteral("%p% · ") + jobText);
    runTimeLeft_ = runText;
    showStatusLine();
    notifier_->setProgress(runFraction);
}

void TfrmMain::showPaused(bool paused)
{
    ui_->pauseAction->setChecked(paused);
    ui_->pauseAction->setText(paused ? texts().StringResumeCaption : texts().StringPauseCaption);
    const QString told = paused ? texts().msgPaused : jobTimeLeft_;
    ui_->progressBar->setFormat(told.isEmpty() ? QStringLiteral("%p%")
                                               : QStringLiteral("%p% · ") + told);
    showStatusLine();
}

void TfrmMain::showStatusLine()
{
    // Paused, the line says so before what the run was doing.
    const QString text = session_->IsPaused() && !texts().msgStatusPaused.isEmpty()
                             ? FormatText(texts().msgStatusPaused, statusText_)
                             : statusText_;
    ui_->currentInfoLabel->setText(text);
    // The whole text, whatever the label has room for, and the run's time left.
    ui_->currentInfoLabel->setToolTip(runTimeLeft_.isEmpty() ? text
                                                             : text + u'\n' + runTimeLeft_);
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
    ui_->simultaneousJobsMenu =
        new QMenu(QStringLiteral("Simultaneous conversions"), ui_->fileMenu);
    ui_->simultaneousJobsMenu->setObjectName(QStringLiteral("N_SimultaneousJobs"));
    auto *group = new QActionGroup(ui_->simultaneousJobsMenu);
    group->setExclusive(true);
    const int current = common_.SimultaneousJobsSetting();
    for (int setting = 0; setting <= kMaxSimultaneousJobs; ++setting) {
        auto *item =
            new QAction(setting == 0 ? QStringLiteral("Automatic") : QString::number(setting),
                        ui_->simultaneousJobsMenu);
        item->setObjectName(setting == 0 ? QStringLiteral("N_SimultaneousAuto")
                                         : QStringLiteral("N_Simultaneous%1").arg(setting));
        item->setCheckable(true);
        item->setChecked(setting == current);
        group->addAction(item);
        ui_->simultaneousJobsMenu->addAction(item);
        connectGuarded(item, &QAction::triggered, this,
                       [this, setting] { N_SimultaneousJobsClick(setting); });
    }
    // Before the separator above Exit.
    const QList<QAction *> items = ui_->fileMenu->actions();
    const qsizetype exit = items.indexOf(ui_->exitAction);
    ui_->fileMenu->insertMenu(exit > 0 ? items.at(exit - 1) : ui_->exitAction,
                              ui_->simultaneousJobsMenu);
}

void TfrmMain::N_SimultaneousJobsClick(int setting)
{
    common_.settings().setValue(kSimultaneousJobs, setting);
}

void TfrmMain::connectRunDialogs()
{
    // The question waits for nobody: the run goes on with its answer.
    connectGuarded(ui_->overwriteDialog, &QDialog::finished, session_,
                   [this] { session_->answerOverwrite(ui_->overwriteDialog->choice()); });
}

void TfrmMain::ActionConvertNowExecute()
{
    if (session_->jobs()->count() == 0)
        return;
    if (session_->IsRunning())
        StopConversion();
    else if (!session_->IsRunActive())
        askResumeThenRun();
}

// Stopped jobs that kept a part are asked about once, before the run: go on
// from there, or convert them from the start.
void TfrmMain::askResumeThenRun()
{
    QList<int> resumable;
    const ChosenSettings settings = ui_->settingsPanel->chosenSettings();
    for (int row = 0; row < session_->jobs()->count(); ++row) {
        if (session_->CanResumeJob(row, settings))
            resumable << row;
    }
    if (resumable.isEmpty()) {
        RunJobList();
        return;
    }
    OpenMessageBox(this, FormatText(texts().msgResumeAsk, QString::number(resumable.size())),
                   QMessageBox::Yes | QMessageBox::No, [this, resumable](QMessageBox::StandardButton answer) {
                       if (session_->IsRunActive())
                           return;
                       if (answer == QMessageBox::Yes)
                           session_->setResumeRows(resumable);
                       RunJobList();
                   });
}

void TfrmMain::RunJobList(const QList<int> &rows)
{
    // A new run is no list done.
    whenDone_->cancel();
    runEndTold_ = false;
    runTimeLeft_.clear();
    // The file holds the folder of the run, whatever else happened to the
    // field. The run needs only the field, so it goes on when the file
    // cannot be written; that is told.
    Guarded([this] { SaveOutputFolder(); });
    if (rows.isEmpty())
        session_->RunJobList(ui_->settingsPanel->chosenSettings(), ui_->outputFolderEdit->text());
    else
        session_->RunJobRows(ui_->settingsPanel->chosenSettings(), ui_->outputFolderEdit->text(), rows);
}

void TfrmMain::StopConversion()
{
    session_->StopConversion();
}

void TfrmMain::SetEditingEnabled(bool enabled)
{
    const QList<QWidget *> widgets = {
        ui_->fileList,     ui_->addButton,      ui_->deleteButton,     ui_->clearAllButton,
        ui_->moveUpButton, ui_->moveDownButton, ui_->outputFolderEdit, ui_->outputFolderButton,
        ui_->outputNamesButton,
    };
    const QList<QAction *> actions = {ui_->fileAddAction,      ui_->fileDeleteAction,
                                      ui_->fileClearAllAction, ui_->fileMoveUpAction,
                                      ui_->fileMoveDownAction, ui_->setDirectoryAction,
                                      ui_->fileBatchAddAction, ui_->removeConvertedAction};
    for (QAction *action : actions)
        action->setEnabled(enabled);
    for (QWidget *widget : widgets)
        widget->setEnabled(enabled);
    ui_->settingsPanel->SetEditingEnabled(enabled);
    ui_->convertNowAction->setText(enabled ? texts().StringStartCaption
                                           : texts().StringStopCaption);
    ui_->pauseAction->setEnabled(!enabled);
}

void TfrmMain::ShowReadyStatus()
{
    statusText_ = texts().msgStatusReady;
    runTimeLeft_.clear();
    jobTimeLeft_.clear();
    showStatusLine();
    ui_->progressBar->setValue(0);
    ui_->progressBar->setFormat(QStringLiteral("%p%"));
}

void TfrmMain::ConsoleIOProcessStatusChange(bool isRunning)
{
    SetEditingEnabled(!isRunning);
}

void TfrmMain::showJobProgress(int percentage, const QString &statusText)
{
    ui_->progressBar->setValue(percentage);
    statusText_ = statusText;
    showStatusLine();
}

void TfrmMain::askOverwrite(const QString &target)
{
    if (ui_->overwriteDialog)
        ui_->overwriteDialog->Ask(target);
    else
        session_->answerOverwrite(0);
}

void TfrmMain::runCompleted(const QString &failedExtensions, const QString &outputFolder)
{
    // Before any question box makes the window the active one.
    notifyRunEnd();
    // A failed source without an extension adds nothing to the list of
    // formats; its row tells all the same.
    const int failed = session_->Failures().jobs.size();
    if (!failedExtensions.isEmpty() || failed > 0) {
        ui_->unsupportedFormatDialog->ShowFailedRun(session_->Failures());
    } else {
        // Two paragraphs with an empty line between them.
        const QString text = texts().msgFolderView + QStringLiteral("\n\n") + texts().msgFinishInfo;
        OpenMessageBox(this, text, QMessageBox::Yes | QMessageBox::No,
                       [this, outputFolder](QMessageBox::StandardButton answer) {
                           if (answer == QMessageBox::Yes)
                               OpenInShell(outputFolder);
                       });
    }
    // Last, so that its countdown opens above the box just shown.
    whenDone_->runEnded(WhenDone::RunEnd{true, session_->WasStopped(),
                                         std::max<int>(failed, !failedExtensions.isEmpty())});
}

void TfrmMain::OpenInShell(const QString &path)
{
    common_.OpenInShell(path);
}
