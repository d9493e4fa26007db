// The main window's handlers of the job list, the "Add Files" dialog, the job
// edit panel and the output folder. Each one delegates to src/jobs.
#include "tfrmmain.h"
#include "tfrmmain_ui.h"

#include "tfrmcommon.h"
#include "base/dialogframe.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "base/regularfile.h"
#include "base/formattext.h"
#include "base/settings.h"
#include "conversion/conversionsession.h"
#include "conversion/tfrmoutputnames.h"
#include "jobs/folderscan.h"
#include "jobs/jobeditpanel.h"
#include "jobs/jobfiledialog.h"
#include "jobs/joblistmodel.h"
#include "jobs/joblistview.h"
#include "jobs/settingspanel.h"
#include "jobs/supportedfiles.h"
#include "jobs/tfrmbatchadd.h"
#include "jobs/tfrmdirectory.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

// Runs in the constructor once the controls, the actions, the job list and the media probe exist,
// because the view and the edit panel are handed those pointers here. The dialogs are not created
// yet, so whatever needs one is connected in connectJobDialogs.
void TfrmMain::connectJobs()
{
    jobListView_ = new JobListView(ui_->fileList, jobList_, this);
    // Tests reach the list's selection rules by this name.
    jobListView_->setObjectName(QStringLiteral("jobListView"));
    jobListView_->setMediaProbe(mediaProbe_);
    editPanel_ = new JobEditPanel(ui_->editItemBox, ui_->editItemFileNameLabel, ui_->startTimeEdit,
                                  ui_->durationEdit, jobList_, this);
    folderScanner_ = new FolderScanner(this);

    // Fits handlers that take no argument; connections that must pass something on, such as a
    // click's position, are written out below.
    const auto handle = [this](QAction *action, void (TfrmMain::*handler)()) {
        connectGuarded(action, &QAction::triggered, this, handler);
    };
    handle(ui_->fileAddAction, &TfrmMain::ActionFileAddExecute);
    handle(ui_->fileBatchAddAction, &TfrmMain::ActionFileBatchAddExecute);
    handle(ui_->fileDeleteAction, &TfrmMain::ActionFileDeleteExecute);
    handle(ui_->fileClearAllAction, &TfrmMain::ActionFileClearAllExecute);
    handle(ui_->removeConvertedAction, &TfrmMain::ActionRemoveConvertedExecute);
    handle(ui_->fileMoveUpAction, &TfrmMain::ActionFileMoveUpExecute);
    handle(ui_->fileMoveDownAction, &TfrmMain::ActionFileMoveDownExecute);
    handle(ui_->setDirectoryAction, &TfrmMain::ActionSetDirectoryExecute);
    handle(ui_->openOutputAction, &TfrmMain::ActionOpenOutputExecute);
    handle(ui_->showInFolderAction, &TfrmMain::ActionShowInFolderExecute);
    handle(ui_->retryJobAction, &TfrmMain::ActionRetryJobExecute);
    handle(ui_->resumeJobAction, &TfrmMain::ActionResumeJobExecute);

    connectGuarded(jobListView_, &JobListView::leftButtonReleased, this,
                   [this](const QPoint &pos) { listViewFilesMouseUp(Qt::LeftButton, pos); });
    connectGuarded(jobListView_, &JobListView::editRequested, this,
                   &TfrmMain::listViewFilesEditKey);
    connectGuarded(ui_->editItemOkButton, &QPushButton::clicked, this,
                   &TfrmMain::ButtonEditItemOKClick);
    connectGuarded(ui_->editItemCancelButton, &QPushButton::clicked, this,
                   &TfrmMain::ButtonEditItemCancelClick);
    // Return and Escape in the panel's fields; the keyboard goes back to the
    // list once the panel closes.
    const auto backToList = [this] {
        // The panel can still be open after an accept, for instance over an incomplete time. The
        // keyboard then stays in its fields, so the entry can be corrected.
        if (!editPanel_->IsOpen())
            ui_->fileList->setFocus(Qt::OtherFocusReason);
    };
    connectGuarded(editPanel_, &JobEditPanel::acceptRequested, this, [this, backToList] {
        ButtonEditItemOKClick();
        backToList();
    });
    connectGuarded(editPanel_, &JobEditPanel::cancelRequested, this, [this, backToList] {
        ButtonEditItemCancelClick();
        backToList();
    });
    // The panel is both sender and receiver: it stores its own choice at each change, and
    // ActionLoadProfileExecute brings that choice back at the next start.
    connectGuarded(ui_->settingsPanel, &SettingsPanel::choiceChanged, ui_->settingsPanel,
                   &SettingsPanel::SaveChoice);
    connect(folderScanner_, &FolderScanner::filesFound, jobList_, &JobListModel::AddJobFiles);
    connect(folderScanner_, &FolderScanner::undecodableNamesFound, this,
            &TfrmMain::tellUndecodableNames);
    connect(ui_->settingsPanel, &SettingsPanel::profileFailed, this, &ShowErrorMessage);
}

// Called by CreateDialogs after the dialogs are made; before that the dialog pointers used here
// lead nowhere. The output names button is connected here too, since its handler opens one of
// them.
void TfrmMain::connectJobDialogs()
{
    connectGuarded(ui_->batchAddDialog, &TFrmBatchAdd::AddFolderRequested, this,
                   &TfrmMain::AddJobFolder);
    connectGuarded(ui_->outputNamesButton, &QPushButton::clicked, this,
                   &TfrmMain::ButtonOutputNamesClick);
    // QDialog sends finished for a cancelled dialog as well, so anything but Accepted must leave
    // the naming and the settings as they are.
    connectGuarded(ui_->outputNamesDialog, &QDialog::finished, this, [this](int result) {
        if (result != QDialog::Accepted)
            return;
        const TargetNaming naming = ui_->outputNamesDialog->naming();
        useOutputNames(naming);
        // A choice that cannot be stored is still the one in use.
        const Settings settings = common_.settings();
        settings.setValue(kOutputNameTemplate, naming.pattern);
        settings.setValue(kKeepFolderTree, naming.keepTree);
    });
    // showOutputFolder sets the field by program, which does not send editingFinished, so
    // editOutputFolderExit does not run for a folder picked here.
    connectGuarded(ui_->directoryDialog, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            showOutputFolder(ui_->directoryDialog->ChosenFolder());
    });
}

void TfrmMain::AddJobFile(const QString &path)
{
    jobList_->AddJobFile(path);
}

bool TfrmMain::IsJobListed(const QString &path) const
{
    return jobList_->IsJobListed(path);
}

// Start only begins the scan. Its files reach the list later through the filesFound connection
// made in connectJobs, so the list need not hold them when this returns.
void TfrmMain::AddJobFolder(const QString &folder, bool includeSubFolders, const QString &extension)
{
    // The outputs of our runs are never taken for sources of a folder that
    // holds them.
    folderScanner_->Start(folder, includeSubFolders, extension,
                          ui_->outputFolderEdit->text().trimmed());
}

void TfrmMain::OpenPaths(const QStringList &paths)
{
    QStringList files, folders;
    // A path that does not exist is no folder either, so it goes with the files and meets the
    // checks of addNamedFiles.
    for (const QString &path : paths)
        (QFileInfo(path).isDir() ? folders : files) << path;
    // Files are handed to the list at once, while folders are only scanned from here on. With
    // folders A and B given, the loop below starts B and then A, so that A is scanned first.
    addNamedFiles(files);
    // A scan started during another is done first, so the last folder is
    // started first to keep the folders' order.
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder)
        AddJobFolder(*folder, true, QStringLiteral("*"));
    bringToFront();
}

void TfrmMain::ActionFileAddExecute()
{
    JobFileDialogTexts words;
    // A text the language file left empty must not blank the dialog's title or filters; the
    // default words of JobFileDialogTexts stay in that field.
    const auto take = [](QString &field, const QString &text) {
        if (!text.isEmpty())
            field = text;
    };
    take(words.caption, texts_.msgOpenFilesCaption);
    take(words.filterNames.supportedFiles, texts_.msgOpenFilesSupported);
    take(words.filterNames.allFiles, texts_.msgOpenFilesAll);
    take(words.filterNames.formatFiles, texts_.msgOpenFilesFormat);
    // Picked files take the same way as dropped ones, through addNamedFiles, so both meet the same
    // checks.
    OpenJobFileDialog(this, words, common_.settings(),
                      [this](const QStringList &paths) { addNamedFiles(paths); });
}

void TfrmMain::ActionFileBatchAddExecute()
{
    // The dialog may already be open behind another window, where show alone changes nothing;
    // raising and activating it brings it to the front with the keyboard.
    ui_->batchAddDialog->show();
    ui_->batchAddDialog->raise();
    ui_->batchAddDialog->activateWindow();
}

void TfrmMain::ActionFileDeleteExecute()
{
    jobListView_->RemoveSelected();
}

void TfrmMain::ActionFileClearAllExecute()
{
    // The list is emptied only in the answer's callback and only for OK; any other answer leaves
    // it as it is.
    OpenMessageBox(this, texts_.msgClearAll, QMessageBox::Ok | QMessageBox::Cancel,
                   [this](QMessageBox::StandardButton answer) {
                       if (answer == QMessageBox::Ok)
                           jobList_->ClearJobs();
                   });
}

void TfrmMain::ActionRemoveConvertedExecute()
{
    jobList_->RemoveJobsWithStatus(JobStatus::Converted);
}

void TfrmMain::ActionFileMoveUpExecute()
{
    // The offset counts rows, and a negative one goes towards the top of the list.
    jobListView_->MoveSelected(-1);
}

void TfrmMain::ActionFileMoveDownExecute()
{
    jobListView_->MoveSelected(+1);
}

void TfrmMain::ActionOpenOutputExecute()
{
    // The row travels in the action's data. An action without data reads as 0, the first row, so
    // the model is asked whether this row has an output to open before its state is used.
    const int row = ui_->openOutputAction->data().toInt();
    if (jobList_->CanOpenOutput(row))
        OpenInShell(jobList_->row(row).state.output);
}

void TfrmMain::ActionShowInFolderExecute()
{
    const int row = ui_->showInFolderAction->data().toInt();
    // The folder is derived from the job's own output path, not from the output folder field,
    // which may have changed since: /videos/a.mp4 opens /videos.
    if (jobList_->CanShowOutputFolder(row))
        OpenInShell(QFileInfo(jobList_->row(row).state.output).absolutePath());
}

void TfrmMain::ActionRetryJobExecute()
{
    const int row = ui_->retryJobAction->data().toInt();
    // The row goes in as a list of one, since an empty list would make RunJobList convert
    // everything. Nothing starts while another run is active.
    if (jobList_->CanRetry(row) && !session_->IsRunActive())
        RunJobList({row});
}

// The stopped job goes on from the file it kept; where that cannot be
// joined, it starts over and its row says why.
void TfrmMain::ActionResumeJobExecute()
{
    const int row = ui_->resumeJobAction->data().toInt();
    if (!jobList_->CanRetry(row) || session_->IsRunActive())
        return;
    // The row is marked before the run starts, so that the run finds it. The checks above come
    // first, so a refused command leaves no mark behind for a later run.
    session_->setResumeRows({row});
    RunJobList({row});
}

void TfrmMain::WMDropFiles(const QStringList &paths)
{
    addNamedFiles(paths);
}

void TfrmMain::addNamedFiles(const QStringList &paths)
{
    // Only the paths the list would take are looked at on disk.
    QStringList candidates;
    for (const QString &path : paths) {
        // Both tests work on the path and the list and come before the look at the disk, which can
        // be slow for many files. The order of the given paths is kept.
        if (IsSupportedJobFile(path) && !jobList_->IsJobListed(path))
            candidates << path;
    }
    jobList_->AddJobFiles(WithoutSpecialFiles(candidates));
}

void TfrmMain::tellUndecodableNames(const QStringList &names)
{
    // One message for the whole folder, short enough to fit on the screen.
    constexpr qsizetype kShown = 15;
    QString text = QStringLiteral("These files were not added: their names are not valid UTF-8, "
                                  "which Taviro cannot open. Renamed, they can be added.\n");
    // With 20 names, 15 are listed and the line below adds "(and 5 more)"; with 15 or fewer, mid
    // returns them all and that line is left out.
    for (const QString &name : names.mid(0, kShown))
        text += u'\n' + name;
    if (names.size() > kShown)
        text += QStringLiteral("\n(and %1 more)").arg(names.size() - kShown);
    ShowErrorMessage(text);
}

void TfrmMain::listViewFilesMouseUp(Qt::MouseButton button, const QPoint &pos)
{
    const int row = jobListView_->SelectedRow();
    // SelectedRow is negative when there is no row to edit, as after a click on the empty part of
    // the list.
    if (button != Qt::LeftButton || row < 0)
        return;
    // Adding the list's own y turns a height inside the list into one in its parent: a list at 60
    // clicked at 45 gives 105.
    editPanel_->Open(row, ui_->fileList->y() + pos.y());
}

void TfrmMain::listViewFilesEditKey(const QPoint &pos)
{
    const int row = jobListView_->SelectedRow();
    if (row >= 0)
        editPanel_->Open(row, ui_->fileList->y() + pos.y(), true);
}

void TfrmMain::ButtonEditItemOKClick()
{
    // The text is passed along for the panel to use when a time field is left incomplete.
    editPanel_->Accept(texts_.msgInvalidTime);
}

void TfrmMain::ButtonEditItemCancelClick()
{
    editPanel_->Cancel();
}

void TfrmMain::ButtonOutputNamesClick()
{
    // The dialog starts from the naming the session uses, not from the settings, because a choice
    // that could not be stored is still in force. The extension is that of the format chosen now.
    ui_->outputNamesDialog->Edit(session_->targetNaming(), ui_->settingsPanel->OutputExtension());
}

void TfrmMain::readOutputNames()
{
    const Settings settings = common_.settings();
    // Runs at the first show. TargetPatternError returns an empty text for a usable template.
    // Otherwise only the pattern in memory is cleared: the folder tree choice still counts, and
    // the settings file is not rewritten.
    TargetNaming naming{settings.value(kOutputNameTemplate).trimmed(),
                        settings.value(kKeepFolderTree)};
    // A template that cannot be used (the file edited by hand) names
    // nothing: the run keeps the plain names.
    if (!TargetPatternError(naming.pattern).isEmpty())
        naming.pattern.clear();
    useOutputNames(naming);
}

void TfrmMain::useOutputNames(const TargetNaming &naming)
{
    if (!session_ || !ui_->outputNamesButton)
        return;
    session_->setTargetNaming(naming);
    // The same text serves as tooltip and as accessible description, so a screen reader tells the
    // naming too. FormatText puts the description in place of the "%s" in the format.
    const QString text = FormatText(outputNamesFormat_, TargetNamingText(naming, folderTreeWords_));
    ui_->outputNamesButton->setToolTip(text);
    ui_->outputNamesButton->setAccessibleDescription(text);
}

void TfrmMain::ActionSetDirectoryExecute()
{
    // The tree starts at the folder the field shows.
    ui_->directoryDialog->SelectFolder(ui_->outputFolderEdit->text());
    CentreOn(ui_->directoryDialog, this);
    // open returns at once, so the chosen folder is not known here; it arrives through the
    // finished connection in connectJobDialogs. The folder and the position are set before, so
    // that the dialog appears with both right.
    ui_->directoryDialog->open();
}

void TfrmMain::ActionLoadProfileExecute()
{
    // The profiles are loaded before the choice is restored, since a kept choice refers to them.
    // Faults of both steps are joined by a blank line and told in one message.
    QString faults = ui_->settingsPanel->ActionLoadProfileExecute();
    // The format and settings chosen last time come back.
    const QString keptFault = ui_->settingsPanel->RestoreChoice();
    if (!keptFault.isEmpty())
        faults += (faults.isEmpty() ? QString() : QStringLiteral("\n\n")) + keptFault;
    if (!faults.isEmpty())
        ShowErrorMessage(faults);
    if (!ui_->settingsPanel->HasProfiles()) {
        // Without a profile there is no format to convert to.
        ui_->convertNowAction->setEnabled(false);
        // At the start this runs before the language is loaded, so PrepareFirstShow calls
        // showProfileStatus again once the text is there.
        showProfileStatus();
    }
}

void TfrmMain::showProfileStatus()
{
    // With profiles at hand the status line belongs to the run's own texts and is left alone.
    if (ui_->settingsPanel->HasProfiles())
        return;
    ui_->currentInfoLabel->setText(texts_.msgNoProfile);
    ui_->currentInfoLabel->setToolTip(texts_.msgNoProfile);
}
