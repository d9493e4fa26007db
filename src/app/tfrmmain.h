#pragma once

#include "base/language.h"
#include "jobs/joblistmodel.h"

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
class RunNotifier;
class TfrmCommon;
class TsuiSkinEngine;
class TfrmHelpDialog;
class FileDropTarget;
class FolderScanner;
class JobEditPanel;
class JobListModel;
class JobListStore;
class JobListView;
class MediaProbe;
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
        QString msgStatusRunMany;
        QString msgClearAll;
        QString msgFolderView;
        QString msgFinishInfo;
        QString msgInvalidTime; // an edit panel field left incomplete
        QString msgNoProfile;   // the status line when no profile could be listed
        QString msgPaused;      // the progress bar's text during a pause
    };
    const KeptTexts &texts() const { return texts_; }

    // The output folder's setting (kOutputFolder). Saving stores what the
    // field shows, when the file holds anything else.
    QString ReadOutputFolder() const;
    void SaveOutputFolder();

    bool FirstPaintDone() const { return firstPaintDone_; }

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
    // The end of an edit of the output folder field: the folder is stored.
    void editOutputFolderExit();

    // --- skins, help and web links (tfrmmain_skins.cpp) ---
    const TsuiSkinEngine *skinEngine() const { return skinEngine_; }
    // The Skin menu's entries (N_Skin1 .. N_Skin18) and the products' entries.
    const QList<QAction *> &skinActions() const { return skinActions_; }
    const QList<QAction *> &productActions() const { return productActions_; }
    // The Skin menu's entries share one handler; the skin is applied later,
    // once the menu has closed, and the index is stored at once.
    void N_SkinClick(int index);
    // The Simultaneous conversions menu's entries share one handler: the
    // setting (0 automatic, 1 to 8) is stored and counts from the next run.
    void N_SimultaneousJobsClick(int setting);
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
    // Keeps the list across starts of the program.
    JobListStore *jobListStore() const { return jobListStore_; }
    FolderScanner *folderScanner() const { return folderScanner_; }
    void AddJobFile(const QString &path);
    bool IsJobListed(const QString &path) const;
    void AddJobFolder(const QString &folder, bool includeSubFolders, const QString &extension);
    void ActionFileAddExecute();
    void ActionFileBatchAddExecute();
    void ActionFileDeleteExecute();
    void ActionFileClearAllExecute();
    // Takes the jobs whose last run converted them off the list.
    void ActionRemoveConvertedExecute();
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
    // Pauses a running conversion or resumes a paused one.
    void ActionPauseExecute();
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
    // Removes what an earlier session left unfinished in the folders the
    // list wrote into, off the window thread.
    void removeLeftovers();
    // Shows a folder in the output folder field and stores it, when it is
    // another one; an error in storing it is told and the folder stays in use.
    void showOutputFolder(const QString &folder);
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
    // Names a folder scan left out because they are not UTF-8.
    void tellUndecodableNames(const QStringList &names);
    void showProfileStatus();
    void createRun();
    void createSimultaneousJobsMenu();
    void connectRunDialogs();
    void showJobProgress(int percentage, const QString &statusText);
    void askOverwrite();
    void runCompleted(const QString &failedExtensions, const QString &outputFolder);
    void showTimeLeft(const QString &jobText, const QString &runText, double runFraction);
    // Tells the end of a run on the desktop when the window is not active.
    void notifyRunEnd();

    // Controls; each has its language key as object name, by which tests
    // and the language file reach it.
    QTreeView *fileList_ = nullptr;
    QGroupBox *editItemBox_ = nullptr;
    QLabel *editItemFileLabel_ = nullptr;
    QLabel *editItemFileNameLabel_ = nullptr;
    QLabel *startTimeLabel_ = nullptr;
    QLineEdit *startTimeEdit_ = nullptr;
    QLabel *durationLabel_ = nullptr;
    QLineEdit *durationEdit_ = nullptr;
    QLabel *minutesLabel_ = nullptr;
    QPushButton *editItemOkButton_ = nullptr;
    QPushButton *editItemCancelButton_ = nullptr;

    QGroupBox *listButtonsBox_ = nullptr;
    QPushButton *addButton_ = nullptr;
    QPushButton *deleteButton_ = nullptr;
    QPushButton *clearAllButton_ = nullptr;
    QPushButton *moveUpButton_ = nullptr;
    QPushButton *moveDownButton_ = nullptr;

    QGroupBox *statusBox_ = nullptr;
    QLabel *currentDescriptionLabel_ = nullptr;
    QLabel *currentProgressLabel_ = nullptr;
    QLabel *currentInfoLabel_ = nullptr;
    QProgressBar *progressBar_ = nullptr;

    QGroupBox *outputBox_ = nullptr;
    QLabel *outputLabel_ = nullptr;
    QLineEdit *outputFolderEdit_ = nullptr;
    QPushButton *outputFolderButton_ = nullptr;

    QPushButton *convertButton_ = nullptr;

    // --- actions ---
    QAction *fileAddAction_ = nullptr;
    QAction *fileBatchAddAction_ = nullptr;
    QAction *fileDeleteAction_ = nullptr;
    QAction *fileClearAllAction_ = nullptr;
    QAction *removeConvertedAction_ = nullptr;
    QAction *fileMoveUpAction_ = nullptr;
    QAction *fileMoveDownAction_ = nullptr;
    QAction *convertNowAction_ = nullptr;
    QAction *pauseAction_ = nullptr;
    QAction *exitAction_ = nullptr;
    QAction *setDirectoryAction_ = nullptr;

    // --- menus ---
    QMenu *fileMenu_ = nullptr;
    QMenu *skinMenu_ = nullptr;
    QMenu *toolsMenu_ = nullptr;
    QMenu *otherProductsMenu_ = nullptr;
    QMenu *helpMenu_ = nullptr;
    QList<QAction *> skinActions_;    // N_Skin1 .. N_Skin18
    QMenu *simultaneousJobsMenu_ = nullptr;
    QList<QAction *> productActions_; // N_Product1 .. N_Product7
    QAction *localHelpAction_ = nullptr;
    QAction *homePageAction_ = nullptr;
    QAction *supportAction_ = nullptr;
    QAction *feedBackAction_ = nullptr;
    QAction *updateAction_ = nullptr;
    QMenu *filesPopupMenu_ = nullptr;

    // --- dialogs ---
    TfrmHelpDialog *helpDialog_ = nullptr;
    TfrmUnSupportFormat *unsupportedFormatDialog_ = nullptr;
    TfrmOverWrite *overwriteDialog_ = nullptr;
    TFrmBatchAdd *batchAddDialog_ = nullptr;
    TFrmDirectory *directoryDialog_ = nullptr;

    TsuiSkinEngine *skinEngine_ = nullptr;

    TfrmCommon &common_;
    KeptTexts texts_;
    bool firstPaintDone_ = false;
    bool firstShowPrepared_ = false;
    QString skinError_; // told at the first show
    QString jobListError_; // the same
    bool closed_ = false;

    JobListModel *jobList_ = nullptr;
    JobListView *jobListView_ = nullptr;
    JobListStore *jobListStore_ = nullptr;
    JobEditPanel *editPanel_ = nullptr;
    FolderScanner *folderScanner_ = nullptr;
    FileDropTarget *dropTarget_ = nullptr;
    SettingsPanel *settingsPanel_ = nullptr;
    ConversionSession *session_ = nullptr;
    RunNotifier *notifier_ = nullptr;
    MediaProbe *mediaProbe_ = nullptr;
    JobListModel::MediaTexts mediaTexts_;
    bool runEndTold_ = false;
    QString runTimeLeft_;
};
