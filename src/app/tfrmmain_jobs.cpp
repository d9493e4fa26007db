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
#include "jobs/settingbox.h"
#include "jobs/settingspanel.h"
#include "jobs/supportedfiles.h"
#include "jobs/tfrmbatchadd.h"
#include "jobs/tfrmdirectory.h"

#include <QAction>
#include <QComboBox>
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
        connect(action, &QAction::triggered, this,
                [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    handle(ActionFileAdd, &TfrmMain::ActionFileAddExecute);
    handle(ActionFileBatchAdd, &TfrmMain::ActionFileBatchAddExecute);
    handle(ActionFileDelete, &TfrmMain::ActionFileDeleteExecute);
    handle(ActionFileClearAll, &TfrmMain::ActionFileClearAllExecute);
    handle(ActionFileMoveUp, &TfrmMain::ActionFileMoveUpExecute);
    handle(ActionFileMoveDown, &TfrmMain::ActionFileMoveDownExecute);
    handle(ActionSetDirectory, &TfrmMain::ActionSetDirectoryExecute);

    connect(jobListView_, &JobListView::leftButtonReleased, this, [this](const QPoint &pos) {
        Guarded([&] { listViewFilesMouseUp(Qt::LeftButton, pos); });
    });
    connect(ButtonEditItemOK, &QPushButton::clicked, this,
            [this] { Guarded([this] { ButtonEditItemOKClick(); }); });
    connect(ButtonEditItemCancel, &QPushButton::clicked, this,
            [this] { Guarded([this] { ButtonEditItemCancelClick(); }); });
    connect(folderScanner_, &FolderScanner::filesFound, jobList_, &JobListModel::AddJobFiles);
    // Only the user's picks reload a profile; filling the list does not.
    connect(ComboBoxFormatSelect, &QComboBox::activated, this,
            [this] { Guarded([this] { ComboBoxFormatSelectChange(); }); });
}

void TfrmMain::connectJobDialogs()
{
    connect(FrmBatchAdd, &TFrmBatchAdd::AddFolderRequested, this,
            [this](const QString &folder, bool includeSubFolders, const QString &extension) {
                Guarded([&] { AddJobFolder(folder, includeSubFolders, extension); });
            });
    connect(FrmDirectory, &QDialog::finished, this, [this](int result) {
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
    const QByteArray passphrase = ReadProfilePassphrase(common_.Config());
    // A profile that cannot be read is left out and the others are still
    // offered; the faults of all of them are told in one message, each
    // naming its file.
    QStringList faults;
    for (const QString &path : ListProfileFiles(common_.AppFile(QStringLiteral("profile")))) {
        try {
            VideoProfile.LoadFromFile(path, passphrase, common_.FileCodePage());
            ComboBoxFormatSelect->addItem(
                ProfileItemText(VideoProfile.ProfileName(), VideoProfile.Extension()), path);
        } catch (const TaviroError &e) {
            faults << e.text();
        } catch (const std::exception &e) {
            faults << QString::fromLocal8Bit(e.what());
        }
    }
    if (!faults.isEmpty())
        ShowErrorMessage(faults.join(QStringLiteral("\n\n")));
    if (!HasProfiles()) {
        // Without a profile there is no format to convert to.
        ActionConvertNow->setEnabled(false);
        showProfileStatus();
        return;
    }
    ComboBoxFormatSelect->setCurrentIndex(0);
    ActionChangeProfileExecute();
}

void TfrmMain::ActionChangeProfileExecute()
{
    const QString path = ComboBoxFormatSelect->currentData().toString();
    if (path.isEmpty())
        return;
    VideoProfile.LoadFromFile(path, ReadProfilePassphrase(common_.Config()),
                              common_.FileCodePage());
    const TVideoProfile &p = VideoProfile;
    const std::pair<QComboBox *, const ProfileOption &> boxes[] = {
        {ComboBoxVideoCodec, p.VideoCodecs()},     {comboBoxVideoBitrate, p.VideoBitrates()},
        {comboBoxFrameRate, p.FrameRates()},       {comboBoxVideoSize, p.FrameSizes()},
        {ComboBoxAudioCodec, p.AudioCodecs()},     {comboBoxAudioBitrate, p.AudioBitrates()},
        {comboBoxSampleRate, p.SampleRates()},     {comboBoxChannel, p.ChannelCounts()},
    };
    for (const auto &[box, option] : boxes)
        FillSettingBox(box, option.Default, option.Choices, option.Enabled);
    SetOutputFormatName(p.FormatName());
    SetOutputExtension(p.Extension());
}

void TfrmMain::ComboBoxFormatSelectChange()
{
    ActionChangeProfileExecute();
}

void TfrmMain::FillSettingBox(QComboBox *box, const QString &defaultValue, const QString &choices,
                              bool enabled)
{
    ::FillSettingBox(box, defaultValue, choices, enabled);
}

bool TfrmMain::HasProfiles() const
{
    return ComboBoxFormatSelect->count() > 0;
}

void TfrmMain::showProfileStatus()
{
    if (HasProfiles())
        return;
    labelCurrentInfo->setText(texts_.msgNoProfile);
    labelCurrentInfo->setToolTip(texts_.msgNoProfile);
}
