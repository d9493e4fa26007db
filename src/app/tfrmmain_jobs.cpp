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
    jobListView_ = new JobListView(listViewFiles, jobList_, this);
    editPanel_ = new JobEditPanel(GroupBoxEditItem, LabelEditItemFileName, MaskEditFileStartTime,
                                  MaskEditItemFileDuration, jobList_, this);
    folderScanner_ = new FolderScanner(this);

    const auto handle = [this](QAction *action, void (TfrmMain::*handler)()) {
        connectGuarded(action, &QAction::triggered, this, handler);
    };
    handle(ActionFileAdd, &TfrmMain::ActionFileAddExecute);
    handle(ActionFileBatchAdd, &TfrmMain::ActionFileBatchAddExecute);
    handle(ActionFileDelete, &TfrmMain::ActionFileDeleteExecute);
    handle(ActionFileClearAll, &TfrmMain::ActionFileClearAllExecute);
    handle(ActionFileMoveUp, &TfrmMain::ActionFileMoveUpExecute);
    handle(ActionFileMoveDown, &TfrmMain::ActionFileMoveDownExecute);
    handle(ActionSetDirectory, &TfrmMain::ActionSetDirectoryExecute);

    connectGuarded(jobListView_, &JobListView::leftButtonReleased, this,
                   [this](const QPoint &pos) { listViewFilesMouseUp(Qt::LeftButton, pos); });
    connectGuarded(ButtonEditItemOK, &QPushButton::clicked, this, &TfrmMain::ButtonEditItemOKClick);
    connectGuarded(ButtonEditItemCancel, &QPushButton::clicked, this,
                   &TfrmMain::ButtonEditItemCancelClick);
    connect(folderScanner_, &FolderScanner::filesFound, jobList_, &JobListModel::AddJobFiles);
    connect(settingsPanel_, &SettingsPanel::profileFailed, this, &ShowErrorMessage);
}

void TfrmMain::connectJobDialogs()
{
    connectGuarded(FrmBatchAdd, &TFrmBatchAdd::AddFolderRequested, this, &TfrmMain::AddJobFolder);
    connectGuarded(FrmDirectory, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            editOutputFolder->setText(FrmDirectory->ChosenFolder());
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
    folderScanner_->Start(folder, includeSubFolders, extension);
}

void TfrmMain::ActionFileAddExecute()
{
    addNamedFiles(ChooseJobFiles(this));
}

void TfrmMain::ActionFileBatchAddExecute()
{
    FrmBatchAdd->show();
    FrmBatchAdd->raise();
    FrmBatchAdd->activateWindow();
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

void TfrmMain::listViewFilesMouseUp(Qt::MouseButton button, const QPoint &pos)
{
    const int row = jobListView_->SelectedRow();
    if (button != Qt::LeftButton || row < 0)
        return;
    editPanel_->Open(row, listViewFiles->y() + pos.y());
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
    if (FrmDirectory->SelectedFolder().isEmpty())
        FrmDirectory->SelectFolder(editOutputFolder->text());
    CentreOn(FrmDirectory, this);
    FrmDirectory->open();
}

void TfrmMain::ActionLoadProfileExecute()
{
    const QString faults = settingsPanel_->ActionLoadProfileExecute();
    if (!faults.isEmpty())
        ShowErrorMessage(faults);
    if (!settingsPanel_->HasProfiles()) {
        // Without a profile there is no format to convert to.
        ActionConvertNow->setEnabled(false);
        showProfileStatus();
    }
}

void TfrmMain::showProfileStatus()
{
    if (settingsPanel_->HasProfiles())
        return;
    labelCurrentInfo->setText(texts_.msgNoProfile);
    labelCurrentInfo->setToolTip(texts_.msgNoProfile);
}
