#pragma once

#include "base/language.h"
#include "conversion/rundriver.h"
#include "engine/progress.h"
#include "engine/tffmpeg.h"
#include "engine/tvideoprofile.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeView;

class ConsoleRunner;
class TfrmCommon;
class TsuiSkinEngine;
class TfrmHelpDialog;
class FileDropTarget;
class FolderScanner;
class JobEditPanel;
class JobListModel;
class JobListView;
class TfrmUnSupportFormat;
class TfrmOverWrite;
class TFrmBatchAdd;
class TFrmDirectory;

// The main window. It composes the subsystems and keeps the handler names of
// the program's design; each handler only delegates to the subsystem classes.
class TfrmMain : public QMainWindow, public LanguageTarget
{
    Q_OBJECT
public:
    explicit TfrmMain(TfrmCommon &common, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The dialogs, created hidden after the main window, in this order:
    // welcome, failed input, overwrite, add folder, output folder.
    void CreateDialogs();

    TfrmCommon &common() const { return common_; }

    void LoadLanguage(const QString &languageFile);
    LanguageBindings languageBindings() override;
    // Every text the loader reads, in its order: the application title, the
    // main window, then the dialogs.
    LanguageBindings AllLanguageBindings();

    // Texts kept from the language file for later use.
    struct KeptTexts {
        QString StringStartCaption;
        QString StringStopCaption;
        QString msgStatusReady;
        QString msgStatusRun;
        QString msgClearAll;
        QString msgFolderView;
        QString msgFinishInfo;
        QString msgInvalidTime; // an edit panel field left incomplete
        QString msgNoProfile;   // the status line when no profile could be listed
    };
    const KeptTexts &texts() const { return texts_; }

    // Output folder persistence.
    QString ReadOutputFolder() const;
    void SaveOutputFolder();

    bool FirstPaintDone() const { return firstPaintDone_; }

    // --- controls (names as in the program's design) ---
    QTreeView *listViewFiles = nullptr;
    QGroupBox *GroupBoxEditItem = nullptr;
    QLabel *LabelEditItemFile = nullptr;
    QLabel *LabelEditItemFileName = nullptr;
    QLabel *LabelFileStartTime = nullptr;
    QLineEdit *MaskEditFileStartTime = nullptr;
    QLabel *LabelFileDuration = nullptr;
    QLineEdit *MaskEditItemFileDuration = nullptr;
    QLabel *LabelEditItemMinutes = nullptr;
    QPushButton *ButtonEditItemOK = nullptr;
    QPushButton *ButtonEditItemCancel = nullptr;

    QGroupBox *groupBoxButtons = nullptr;
    QPushButton *buttonAdd = nullptr;
    QPushButton *buttonDelete = nullptr;
    QPushButton *buttonClearAll = nullptr;
    QPushButton *buttonMoveUp = nullptr;
    QPushButton *buttonMoveDown = nullptr;

    QGroupBox *groupBoxStatus = nullptr;
    QLabel *labelCurrentDecrption = nullptr;
    QLabel *labelCurrentProgress = nullptr;
    QLabel *labelCurrentInfo = nullptr;
    QProgressBar *progressBarCurrent = nullptr;

    QGroupBox *GroupBoxFormat = nullptr;
    QComboBox *ComboBoxFormatSelect = nullptr;

    QGroupBox *groupBoxSettings = nullptr;
    QGroupBox *GroupBoxSettingsVideo = nullptr;
    QGroupBox *GroupBoxSettingsAudio = nullptr;
    QLabel *labelVideoCodec = nullptr;
    QComboBox *ComboBoxVideoCodec = nullptr;
    QLabel *labelVideoBitrate = nullptr;
    QComboBox *comboBoxVideoBitrate = nullptr;
    QLabel *labelFrameRate = nullptr;
    QComboBox *comboBoxFrameRate = nullptr;
    QLabel *labelVideoSize = nullptr;
    QComboBox *comboBoxVideoSize = nullptr;
    QLabel *LabelVideoAspect = nullptr;
    QComboBox *ComboBoxAspect = nullptr;
    QLabel *labelAudioCodec = nullptr;
    QComboBox *ComboBoxAudioCodec = nullptr;
    QLabel *labelAudioBitrate = nullptr;
    QComboBox *comboBoxAudioBitrate = nullptr;
    QLabel *labelSampleRate = nullptr;
    QComboBox *comboBoxSampleRate = nullptr;
    QLabel *labelChannel = nullptr;
    QComboBox *comboBoxChannel = nullptr;

    QGroupBox *groupBoxOutput = nullptr;
    QLabel *labelOutput = nullptr;
    QLineEdit *editOutputFolder = nullptr;
    QPushButton *BitBtnOutput = nullptr;

    QPushButton *buttonConvert = nullptr;

    // --- actions ---
    QAction *ActionFileAdd = nullptr;
    QAction *ActionFileBatchAdd = nullptr;
    QAction *ActionFileDelete = nullptr;
    QAction *ActionFileClearAll = nullptr;
    QAction *ActionFileMoveUp = nullptr;
    QAction *ActionFileMoveDown = nullptr;
    QAction *ActionConvertNow = nullptr;
    QAction *ActionExit = nullptr;
    QAction *ActionSetDirectory = nullptr;

    // --- menus ---
    QMenu *N_1 = nullptr;
    QMenu *N_Skin = nullptr;
    QMenu *N_Tools = nullptr;
    QMenu *N_OtherProducts = nullptr;
    QMenu *N_Help = nullptr;
    QList<QAction *> N_SkinItems;    // N_Skin1 .. N_Skin18
    QList<QAction *> N_ProductItems; // N_Product1 .. N_Product7
    QAction *N_LocalHelp = nullptr;
    QAction *N_HomePage = nullptr;
    QAction *N_Support = nullptr;
    QAction *N_FeedBack = nullptr;
    QAction *N_Update = nullptr;
    QMenu *popupMenuFiles = nullptr;

    // --- dialogs ---
    TfrmHelpDialog *frmHelpDialog = nullptr;
    TfrmUnSupportFormat *frmUnSupportFormat = nullptr;
    TfrmOverWrite *frmOverWrite = nullptr;
    TFrmBatchAdd *FrmBatchAdd = nullptr;
    TFrmDirectory *FrmDirectory = nullptr;

    // --- handlers ---
    void FormCreate();
    // The one-time part of the first show that takes time: the language and
    // the skin. The start runs it while the window is still hidden; FormShow
    // runs it when nobody has.
    void PrepareFirstShow();
    void FormShow();
    void FormPaint();
    void FormClose();
    void ActionExitExecute();
    void editOutputFolderChange();

    // --- skins, help and web links (tfrmmain_skins.cpp) ---
    TsuiSkinEngine *suiSkinEngine = nullptr;
    // The Skin menu's entries share one handler; the skin is applied later,
    // once the menu has closed, and the index is stored at once.
    void N_SkinClick(int index);
    void N_Skin1Click() { N_SkinClick(1); }
    void N_Skin2Click() { N_SkinClick(2); }
    void N_Skin3Click() { N_SkinClick(3); }
    void N_Skin4Click() { N_SkinClick(4); }
    void N_Skin5Click() { N_SkinClick(5); }
    void N_Skin6Click() { N_SkinClick(6); }
    void N_Skin7Click() { N_SkinClick(7); }
    void N_Skin8Click() { N_SkinClick(8); }
    void N_Skin9Click() { N_SkinClick(9); }
    void N_Skin10Click() { N_SkinClick(10); }
    void N_Skin11Click() { N_SkinClick(11); }
    void N_Skin12Click() { N_SkinClick(12); }
    void N_Skin13Click() { N_SkinClick(13); }
    void N_Skin14Click() { N_SkinClick(14); }
    void N_Skin15Click() { N_SkinClick(15); }
    void N_Skin16Click() { N_SkinClick(16); }
    void N_Skin17Click() { N_SkinClick(17); }
    void N_Skin18Click() { N_SkinClick(18); }
    // Queues WMApplySkin with the index behind the events already pending.
    void PostApplySkin(int index);
    void WMApplySkin(int index);
    void N_LocalHelpClick();
    void N_HomePageClick();
    void N_SupportClick();
    void N_FeedBackClick();
    void N_UpdateClick();
    void N_ProductClick(int number);

    // --- job list, adding a folder, edit panel, output folder (src/jobs) ---
    JobListModel *jobList() const { return jobList_; }
    JobListView *jobListView() const { return jobListView_; }
    FolderScanner *folderScanner() const { return folderScanner_; }
    void AddJobFile(const QString &path);
    bool IsJobListed(const QString &path) const;
    void AddJobFolder(const QString &folder, bool includeSubFolders, const QString &extension);
    void ActionFileAddExecute();
    void ActionFileBatchAddExecute();
    void ActionFileDeleteExecute();
    void ActionFileClearAllExecute();
    void ActionFileMoveUpExecute();
    void ActionFileMoveDownExecute();
    void WMDropFiles(const QStringList &paths);
    void listViewFilesMouseUp(Qt::MouseButton button, const QPoint &pos);
    void ButtonEditItemOKClick();
    void ButtonEditItemCancelClick();
    void ActionSetDirectoryExecute();

    // --- settings panel and profile selection (src/jobs) ---
    // The profile in use; the run reads its video flag.
    TVideoProfile VideoProfile;
    void ActionLoadProfileExecute();
    void ActionChangeProfileExecute();
    void ComboBoxFormatSelectChange();
    void FillSettingBox(QComboBox *box, const QString &defaultValue, const QString &choices,
                        bool enabled);
    const QString &OutputFormatName() const { return outputFormatName_; }
    void SetOutputFormatName(const QString &name) { outputFormatName_ = name; }
    const QString &OutputExtension() const { return outputExtension_; }
    void SetOutputExtension(const QString &extension) { outputExtension_ = extension; }
    // False when no profile could be listed: nothing can be converted then.
    bool HasProfiles() const;

    // --- conversion run (tfrmmain_run.cpp) ---
    ConsoleRunner *ConsoleIO = nullptr;
    TFFMpeg FFMpeg;
    // The current job's progress as the engine's markers told it.
    ProgressState progress;
    RunDriver *runDriver() const { return runDriver_; }
    void ActionConvertNowExecute();
    void RunJobList();
    void StopConversion();
    void SetEditingEnabled(bool enabled);
    void ShowReadyStatus();
    void ConsoleIOProcessStatusChange(bool isRunning);
    void ConsoleIOReceiveOutput(const QString &cmd);
    void ConsoleIOReceiveError(const QString &cmd);
    void ShowJobProgress(const QString &output);
    JobCommand AssembleJobCommand(const QString &source, const QString &target,
                                  const QString &start, const QString &duration);
    void OpenInShell(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createActions();
    void createMenus();
    void connectSkinAndHelpMenus();
    void applySkin(int index);
    void connectJobs();
    void connectJobDialogs();
    // Adds files named from outside (dropped, picked in the file dialog),
    // leaving out FIFOs, sockets and devices: the engine would block on them.
    void addNamedFiles(const QStringList &paths);
    void showProfileStatus();
    void createRun();
    void runCompleted(const QString &failedExtensions, const QString &outputFolder);

    TfrmCommon &common_;
    KeptTexts texts_;
    bool firstPaintDone_ = false;
    bool firstShowPrepared_ = false;
    QString skinError_; // told at the first show
    bool closed_ = false;

    JobListModel *jobList_ = nullptr;
    JobListView *jobListView_ = nullptr;
    JobEditPanel *editPanel_ = nullptr;
    FolderScanner *folderScanner_ = nullptr;
    FileDropTarget *dropTarget_ = nullptr;
    QString outputFormatName_;
    QString outputExtension_;

    std::unique_ptr<RunHost> runHost_;
    RunDriver *runDriver_ = nullptr;
};
