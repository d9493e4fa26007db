// The main window's handlers of the job list, the "Add Files" dialog, the job
// edit panel and the output folder. Each one delegates to src/jobs.
#include "tfrmmain.h"

#include "tfrmcommon.h"
#include "base/dialogframe.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "base/regularfile.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

void TfrmMain::connectJobs()
{
    jobListView_ = new JobListView(fileList_, jobList_, this);
    jobListView_->setMediaProbe(mediaProbe_);
    editPanel_ = new JobEditPanel(editItemBox_, editItemFileNameLabel_, startTimeEdit_,
                                  durationEdit_, jobList_, this);
    folderScanner_ = new FolderScanner(this);

    const auto handle = [this](QAction *action, void (TfrmMain::*handler)()) {
        connectGuarded(action, &QAction::triggered, this, handler);
    };
    handle(fileAddAction_, &TfrmMain::ActionFileAddExecute);
    handle(fileBatchAddAction_, &TfrmMain::ActionFileBatchAddExecute);
    handle(fileDeleteAction_, &TfrmMain::ActionFileDeleteExecute);
    handle(fileClearAllAction_, &TfrmMain::ActionFileClearAllExecute);
    handle(removeConvertedAction_, &TfrmMain::ActionRemoveConvertedExecute);
    handle(fileMoveUpAction_, &TfrmMain::ActionFileMoveUpExecute);
    handle(fileMoveDownAction_, &TfrmMain::ActionFileMoveDownExecute);
    handle(setDirectoryAction_, &TfrmMain::ActionSetDirectoryExecute);

    connectGuarded(jobListView_, &JobListView::leftButtonReleased, this,
                   [this](const QPoint &pos) { listViewFilesMouseUp(Qt::LeftButton, pos); });
    connectGuarded(editItemOkButton_, &QPushButton::clicked, this, &TfrmMain::ButtonEditItemOKClick);
    connectGuarded(editItemCancelButton_, &QPushButton::clicked, this,
                   &TfrmMain::ButtonEditItemCancelClick);
    connect(folderScanner_, &FolderScanner::filesFound, jobList_, &JobListModel::AddJobFiles);
    connect(folderScanner_, &FolderScanner::undecodableNamesFound, this,
            &TfrmMain::tellUndecodableNames);
    connect(settingsPanel_, &SettingsPanel::profileFailed, this, &ShowErrorMessage);
}

void TfrmMain::connectJobDialogs()
{
    connectGuarded(batchAddDialog_, &TFrmBatchAdd::AddFolderRequested, this, &TfrmMain::AddJobFolder);
    connectGuarded(directoryDialog_, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            showOutputFolder(directoryDialog_->ChosenFolder());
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

void TfrmMain::AddJobFolder(const QString &folder, bool includeSubFolders, const QString &extension)
{
    // The outputs of our runs are never taken for sources of a folder that
    // holds them.
    folderScanner_->Start(folder, includeSubFolders, extension, outputFolderEdit_->text().trimmed());
}

void TfrmMain::ActionFileAddExecute()
{
    addNamedFiles(ChooseJobFiles(this));
}

void TfrmMain::ActionFileBatchAddExecute()
{
    batchAddDialog_->show();
    batchAddDialog_->raise();
    batchAddDialog_->activateWindow();
}

void TfrmMain::ActionFileDeleteExecute()
{
    jobListView_->RemoveSelected();
}

void TfrmMain::ActionFileClearAllExecute()
{
    if (ShowMessageBox(this, texts_.msgClearAll, QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok)
        jobList_->ClearJobs();
}

void TfrmMain::ActionRemoveConvertedExecute()
{
    jobList_->RemoveJobsWithStatus(JobStatus::Converted);
}

void TfrmMain::ActionFileMoveUpExecute()
{
    jobListView_->MoveSelected(-1);
}

void TfrmMain::ActionFileMoveDownExecute()
{
    jobListView_->MoveSelected(+1);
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
    for (const QString &name : names.mid(0, kShown))
        text += u'\n' + name;
    if (names.size() > kShown)
        text += QStringLiteral("\n(and %1 more)").arg(names.size() - kShown);
    ShowErrorMessage(text);
}

void TfrmMain::listViewFilesMouseUp(Qt::MouseButton button, const QPoint &pos)
{
    const int row = jobListView_->SelectedRow();
    if (button != Qt::LeftButton || row < 0)
        return;
    editPanel_->Open(row, fileList_->y() + pos.y());
}

void TfrmMain::ButtonEditItemOKClick()
{
    editPanel_->Accept(texts_.msgInvalidTime);
}

void TfrmMain::ButtonEditItemCancelClick()
{
    editPanel_->Cancel();
}

void TfrmMain::ActionSetDirectoryExecute()
{
    // The tree starts at the folder in use until the user picks another.
    if (directoryDialog_->SelectedFolder().isEmpty())
        directoryDialog_->SelectFolder(outputFolderEdit_->text());
    CentreOn(directoryDialog_, this);
    directoryDialog_->open();
}

void TfrmMain::ActionLoadProfileExecute()
{
    const QString faults = settingsPanel_->ActionLoadProfileExecute();
    if (!faults.isEmpty())
        ShowErrorMessage(faults);
    if (!settingsPanel_->HasProfiles()) {
        // Without a profile there is no format to convert to.
        convertNowAction_->setEnabled(false);
        showProfileStatus();
    }
}

void TfrmMain::showProfileStatus()
{
    if (settingsPanel_->HasProfiles())
        return;
    currentInfoLabel_->setText(texts_.msgNoProfile);
    currentInfoLabel_->setToolTip(texts_.msgNoProfile);
}
