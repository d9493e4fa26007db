#pragma once

#include "base/language.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeView;

class ConversionSession;
class TfrmCommon;
class TsuiSkinEngine;
class TfrmHelpDialog;
class FileDropTarget;
class FolderScanner;
class JobEditPanel;
class JobListModel;
class JobListView;
class SettingsPanel;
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
    SettingsPanel *settingsPanel() const { return settingsPanel_; }
    void ActionLoadProfileExecute();

    // --- conversion run (tfrmmain_run.cpp) ---
    ConversionSession *session() const { return session_; }
    void ActionConvertNowExecute();
    void RunJobList();
    void StopConversion();
    void SetEditingEnabled(bool enabled);
    void ShowReadyStatus();
    void ConsoleIOProcessStatusChange(bool isRunning);
    void OpenInShell(const QString &path);

signals:
    // Carries PostApplySkin's index to WMApplySkin through the event queue.
    void applySkinPosted(int index);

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
    void connectRunDialogs();
    void showJobProgress(int percentage, const QString &statusText);
    void askOverwrite();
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
    SettingsPanel *settingsPanel_ = nullptr;
    ConversionSession *session_ = nullptr;
};
