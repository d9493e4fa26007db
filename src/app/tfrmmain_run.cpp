// The conversion run as the main window takes part in it: the handlers of the
// convert command and of the engine's output, and what the run driver asks of
// the window.
#include "tfrmmain.h"

#include "tfrmcommon.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "conversion/consolerunner.h"
#include "conversion/tfrmoverwrite.h"
#include "conversion/tfrmunsupportformat.h"
#include "engine/jobcommand.h"
#include "jobs/joblistmodel.h"
#include "jobs/joblistview.h"
#include "jobs/settingspanel.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

namespace {

// The main window as the run driver sees it.
class MainRunHost final : public RunHost
{
public:
    explicit MainRunHost(TfrmMain &main) : main_(main) {}

    int JobCount() const override { return main_.jobList()->count(); }
    JobRow Job(int index) const override { return main_.jobList()->row(index); }
    void SelectJob(int index) override { main_.jobListView()->SelectRow(index); }
    QString OutputFolder() const override { return main_.editOutputFolder->text(); }
    QString OutputExtension() const override { return main_.settingsPanel()->OutputExtension(); }
    quint8 AskOverwrite() override { return main_.frmOverWrite->Ask(); }
    JobCommand AssembleJobCommand(const QString &source, const QString &target,
                                  const QString &start, const QString &duration) override
    {
        return main_.AssembleJobCommand(source, target, start, duration);
    }
    void ResetProgress() override { main_.progress = ProgressState(); }
    void ShowReadyStatus() override { main_.ShowReadyStatus(); }
    void ProcessStatusChanged(bool running) override
    {
        Guarded([&] { main_.ConsoleIOProcessStatusChange(running); });
    }
    void ShowRunError(const QString &text) override { ShowErrorMessage(text); }
    void RunCompleted(const QString &failedExtensions, const QString &outputFolder) override;

private:
    TfrmMain &main_;
};

void MainRunHost::RunCompleted(const QString &failedExtensions, const QString &outputFolder)
{
    Guarded([&] {
        if (!failedExtensions.isEmpty()) {
            QString list = failedExtensions;
            if (list.endsWith(u','))
                list.chop(1);
            main_.frmUnSupportFormat->ShowFailedFormats(list);
            return;
        }
        // Two paragraphs with an empty line between them.
        const QString text = main_.texts().msgFolderView + QStringLiteral("\n\n")
                             + main_.texts().msgFinishInfo;
        if (ShowMessageBox(&main_, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            main_.OpenInShell(outputFolder);
    });
}

} // namespace

void TfrmMain::createRun()
{
    ConsoleIO = new ConsoleRunner(this);
    runHost_ = std::make_unique<MainRunHost>(*this);
    runDriver_ = new RunDriver(*runHost_, *ConsoleIO,
                               ConversionLog(common_.AppFile(QStringLiteral("logFile.txt"))), this);
    connect(ConsoleIO, &ConsoleRunner::ReceiveOutput, this,
            [this](const QString &cmd) { Guarded([&] { ConsoleIOReceiveOutput(cmd); }); });
    connect(ConsoleIO, &ConsoleRunner::ReceiveError, this,
            [this](const QString &cmd) { Guarded([&] { ConsoleIOReceiveError(cmd); }); });
    connect(ActionConvertNow, &QAction::triggered, this,
            [this] { Guarded([this] { ActionConvertNowExecute(); }); });
}

void TfrmMain::ActionConvertNowExecute()
{
    if (jobList()->count() == 0)
        return;
    if (ConsoleIO->IsRunning())
        StopConversion();
    else if (!runDriver_->IsRunActive())
        RunJobList();
}

void TfrmMain::RunJobList()
{
    runDriver_->RunJobList();
}

void TfrmMain::StopConversion()
{
    runDriver_->StopConversion();
}

void TfrmMain::SetEditingEnabled(bool enabled)
{
    const QList<QWidget *> widgets = {
        listViewFiles, buttonAdd,        buttonDelete,     buttonClearAll,
        buttonMoveUp,  buttonMoveDown,   editOutputFolder, BitBtnOutput,
    };
    const QList<QAction *> actions = {ActionFileAdd,      ActionFileDelete,   ActionFileClearAll,
                                      ActionFileMoveUp,   ActionFileMoveDown, ActionSetDirectory,
                                      ActionFileBatchAdd};
    for (QAction *action : actions)
        action->setEnabled(enabled);
    for (QWidget *widget : widgets)
        widget->setEnabled(enabled);
    settingsPanel_->SetEditingEnabled(enabled);
    ActionConvertNow->setText(enabled ? texts().StringStartCaption : texts().StringStopCaption);
}

void TfrmMain::ShowReadyStatus()
{
    labelCurrentInfo->setText(texts().msgStatusReady);
    labelCurrentInfo->setToolTip(texts().msgStatusReady);
    progressBarCurrent->setValue(0);
}

void TfrmMain::ConsoleIOProcessStatusChange(bool isRunning)
{
    SetEditingEnabled(!isRunning);
}

void TfrmMain::ConsoleIOReceiveOutput(const QString &cmd)
{
    if (common_.IsLogEnabled())
        ConversionLog(common_.AppFile(QStringLiteral("logFile.txt"))).AppendLog(cmd);
    ShowJobProgress(cmd);
}

void TfrmMain::ConsoleIOReceiveError(const QString &cmd)
{
    ConsoleIOReceiveOutput(cmd);
}

void TfrmMain::ShowJobProgress(const QString &output)
{
    const int selected = jobListView()->SelectedRow();
    if (selected < 0)
        return;
    const JobRow row = jobList()->row(selected);
    const JobProgress result = ::ShowJobProgress(output, &row, selected + 1, jobList()->count(),
                                                 progress, texts().msgStatusRun);
    progress = result.state;
    if (!result.error.isEmpty())
        throw TaviroError(result.error);
    if (!result.display)
        return;
    progressBarCurrent->setValue(result.display->percentage);
    labelCurrentInfo->setText(result.display->statusText);
    labelCurrentInfo->setToolTip(result.display->statusText);
}

JobCommand TfrmMain::AssembleJobCommand(const QString &source, const QString &target,
                                        const QString &start, const QString &duration)
{
    const ChosenSettings chosen = settingsPanel_->chosenSettings();
    JobCommandInput job;
    job.boxes = chosen.boxes;
    job.outputFormatName = chosen.outputFormatName;
    job.outputExtension = chosen.outputExtension;
    job.hasVideo = chosen.hasVideo;
    job.programFolder = common_.AppPath();
    job.sourcePath = source;
    job.targetPath = target;
    job.startText = start;
    job.durationText = duration;
    const ConversionLog log(common_.AppFile(QStringLiteral("logFile.txt")));
    const EngineCommand command = ::AssembleJobCommand(
        FFMpeg, job, common_.IsLogEnabled(), [&log](const QString &line) { log.AppendLog(line); });
    return JobCommand{command.program(), command.arguments()};
}

void TfrmMain::OpenInShell(const QString &path)
{
    common_.OpenInShell(path);
}
