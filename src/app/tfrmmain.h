#pragma once

#include "base/language.h"
#include "conversion/targetnaming.h"
#include "jobs/joblistmodel.h"

#include <QMainWindow>

#include <memory>

class ConversionSession;
class RunNotifier;
class WhenDone;
class TfrmCommon;
class TsuiSkinEngine;
class FileDropTarget;
class FolderScanner;
class JobEditPanel;
class JobListModel;
class JobListStore;
class JobListView;
class MediaProbe;

// The main window. It composes the subsystems and keeps the handler names of
// the program's design; each handler only delegates to the subsystem classes.
// Its controls, actions, menus and dialogs are its own (tfrmmain_ui.h); tests
// and the language file reach them by their object names.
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
        QString msgResumeAsk;
        QString msgFinishInfo;
        QString msgInvalidTime; // an edit panel field left incomplete
        // The Add dialog's title and filter words (see JobFileDialogTexts).
        QString msgOpenFilesCaption;
        QString msgOpenFilesSupported;
        QString msgOpenFilesAll;
        QString msgOpenFilesFormat;
        QString msgBadOutputFolder; // a typed output folder that cannot be used
        QString msgNoProfile;   // the status line when no profile could be listed
        QString msgPaused;      // the progress bar's text during a pause
        QString msgStatusPaused; // the status line during a pause, "%s" what it did
        QString StringPauseCaption;
        QString StringResumeCaption;
    };
    const KeptTexts &texts() const { return texts_; }

    bool FirstPaintDone() const { return firstPaintDone_; }
    // The one-time part of the first show that takes time: the language and
    // the skin. The start runs it while the window is still hidden; FormShow
    // runs it when nobody has.
    void PrepareFirstShow();

    // --- skins (tfrmmain_skins.cpp) ---
    const TsuiSkinEngine *skinEngine() const { return skinEngine_; }
    // Queues WMApplySkin with the index behind the events already pending;
    // an index out of range gives the default skin.
    void PostApplySkin(int index);

    // --- job list and adding a folder (src/jobs) ---
    JobListModel *jobList() const { return jobList_; }
    // Keeps the list across starts of the program.
    JobListStore *jobListStore() const { return jobListStore_; }
    FolderScanner *folderScanner() const { return folderScanner_; }
    void AddJobFile(const QString &path);
    bool IsJobListed(const QString &path) const;
    void AddJobFolder(const QString &folder, bool includeSubFolders, const QString &extension);
    // Files and folders named from outside the window (the command line,
    // another start of the program): files as the Add dialog takes them,
    // folders with their sub-folders as Add Folder takes them. The list keeps
    // what it holds; the window comes to the front.
    void OpenPaths(const QStringList &paths);

    // --- conversion run (tfrmmain_run.cpp) ---
    ConversionSession *session() const { return session_; }

signals:
    // Carries PostApplySkin's index to WMApplySkin through the event queue.
    void applySkinPosted(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Ui;

    // --- handlers ---
    void FormCreate();
    void FormShow();
    void FormPaint();
    void FormClose();
    void ActionExitExecute();
    // The output folder's setting. Saving stores what the field shows, when
    // the file holds anything else.
    QString ReadOutputFolder() const;
    void SaveOutputFolder();
    // The end of an edit of the output folder field: a typed folder that
    // exists and can be written becomes the one in use and is stored; any
    // other text is told and the field shows the folder in use again.
    void editOutputFolderExit();
    // Removes what an earlier session left unfinished in the folders the
    // list wrote into, off the window thread.
    void removeLeftovers();
    // Shows a folder in the output folder field and stores it, when it is
    // another one; an error in storing it is told and the folder stays in use.
    void showOutputFolder(const QString &folder);
    void createControls();
    void createActions();
    void createMenus();
    // The controls' places for the client area's size: the job list takes
    // all the room beyond the default size.
    void layoutClientArea();
    // The window's size: the stored one at creation, within the minimum
    // and the screen; stored when the window closes.
    void restoreWindowSize();
    void saveWindowSize();
    // Resizes the window so that its client area has this size below the
    // menu bar of the current skin.
    void resizeClientArea(QSize client);

    // --- skins, help and web links (tfrmmain_skins.cpp) ---
    void connectSkinAndHelpMenus();
    // The Skin menu's entries share one handler; the skin is applied later,
    // once the menu has closed, and the index is stored at once.
    void N_SkinClick(int index);
    void WMApplySkin(int index);
    void applySkin(int index);
    void N_LocalHelpClick();
    void N_HomePageClick();
    void N_SupportClick();
    void N_FeedBackClick();
    void N_UpdateClick();
    void N_ProductClick(int number);

    // --- job list, adding files, edit panel, output folder (tfrmmain_jobs.cpp) ---
    void connectJobs();
    void connectJobDialogs();
    void ActionFileAddExecute();
    void ActionFileBatchAddExecute();
    void ActionFileDeleteExecute();
    void ActionFileClearAllExecute();
    // Takes the jobs whose last run converted them off the list.
    void ActionRemoveConvertedExecute();
    void ActionFileMoveUpExecute();
    void ActionFileMoveDownExecute();
    // The pop-up menu's commands for the row it was opened on: open the
    // job's output, show its folder, convert the job again.
    void ActionOpenOutputExecute();
    void ActionShowInFolderExecute();
    void ActionRetryJobExecute();
    void ActionResumeJobExecute();
    void askResumeThenRun();
    void WMDropFiles(const QStringList &paths);
    // Adds files named from outside (dropped, picked in the file dialog),
    // leaving out FIFOs, sockets and devices: the engine would block on them.
    void addNamedFiles(const QStringList &paths);
    // Names a folder scan left out because they are not UTF-8.
    void tellUndecodableNames(const QStringList &names);
    void listViewFilesMouseUp(Qt::MouseButton button, const QPoint &pos);
    // F2 or Return on the list: the edit panel opens with the keyboard in it.
    void listViewFilesEditKey(const QPoint &pos);
    void ButtonEditItemOKClick();
    void ButtonEditItemCancelClick();
    void ActionSetDirectoryExecute();
    // The output names: the dialog, the choice kept in the settings and
    // handed to the session, and shown on the button's tooltip.
    void ButtonOutputNamesClick();
    void readOutputNames();
    void useOutputNames(const TargetNaming &naming);
    void ActionLoadProfileExecute();
    void showProfileStatus();

    // --- conversion run (tfrmmain_run.cpp) ---
    void createRun();
    void createSimultaneousJobsMenu();
    // The Simultaneous conversions menu's entries share one handler: the
    // setting (0 automatic, 1 to 8) is stored and counts from the next run.
    void N_SimultaneousJobsClick(int setting);
    void connectRunDialogs();
    void ActionConvertNowExecute();
    // Converts the list, or only the jobs at rows when some are given.
    void RunJobList(const QList<int> &rows = {});
    void StopConversion();
    // Pauses a running conversion or resumes a paused one.
    void ActionPauseExecute();
    void SetEditingEnabled(bool enabled);
    void ShowReadyStatus();
    void ConsoleIOProcessStatusChange(bool isRunning);
    void OpenInShell(const QString &path);
    void showJobProgress(int percentage, const QString &statusText);
    void askOverwrite(const QString &target);
    void runCompleted(const QString &failedExtensions, const QString &outputFolder);
    void showTimeLeft(const QString &jobText, const QString &runText, double runFraction);
    // The pause in the bar's text, the status line and the Pause button.
    void showPaused(bool paused);
    void showStatusLine();
    // Tells the end of a run on the desktop when the window is not active.
    void notifyRunEnd();
    // The File menu's When done entries and the countdown they lead to.
    void createWhenDone();
    // Shows the window, restored and in front of the others.
    void bringToFront();

    // The controls, actions, menus and dialogs.
    std::unique_ptr<Ui> ui_;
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
    ConversionSession *session_ = nullptr;
    RunNotifier *notifier_ = nullptr;
    WhenDone *whenDone_ = nullptr;
    MediaProbe *mediaProbe_ = nullptr;
    JobListModel::MediaTexts mediaTexts_;
    JobListModel::StateTexts stateTexts_;
    bool runEndTold_ = false;
    QString outputFolderInUse_; // the field shows it, but for a typed text
    QString runTimeLeft_;
    QString jobTimeLeft_; // the bar's time left, kept over a pause
    QString statusText_;  // what the status line tells, unpaused
    QString outputNamesFormat_ = QStringLiteral("Output names: %s");
    QString folderTreeWords_ = QStringLiteral("folder tree kept");
};
