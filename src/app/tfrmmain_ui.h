#pragma once

// The main window's controls, actions, menus and dialogs: the window's own,
// seen by its source files only. Each control has its language key as object
// name, by which tests and the language file reach it.
#include "tfrmmain.h"

#include <QList>
#include <QRect>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeView;
class QWidget;

class SettingsPanel;
class TfrmHelpDialog;
class TfrmOutputNames;
class TfrmOverWrite;
class TfrmUnSupportFormat;
class TfrmWhenDone;
class TFrmBatchAdd;
class TFrmDirectory;

struct TfrmMain::Ui {
    QTreeView *fileList = nullptr;
    QGroupBox *editItemBox = nullptr;
    QLabel *editItemFileLabel = nullptr;
    QLabel *editItemFileNameLabel = nullptr;
    QLabel *startTimeLabel = nullptr;
    QLineEdit *startTimeEdit = nullptr;
    QLabel *durationLabel = nullptr;
    QLineEdit *durationEdit = nullptr;
    QLabel *minutesLabel = nullptr;
    QPushButton *editItemOkButton = nullptr;
    QPushButton *editItemCancelButton = nullptr;

    QGroupBox *listButtonsBox = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *clearAllButton = nullptr;
    QPushButton *moveUpButton = nullptr;
    QPushButton *moveDownButton = nullptr;

    QGroupBox *statusBox = nullptr;
    QLabel *currentDescriptionLabel = nullptr;
    QLabel *currentProgressLabel = nullptr;
    QLabel *currentInfoLabel = nullptr; // an ElidedLabel
    QProgressBar *progressBar = nullptr;

    SettingsPanel *settingsPanel = nullptr;

    QGroupBox *outputBox = nullptr;
    QLabel *outputLabel = nullptr;
    QLineEdit *outputFolderEdit = nullptr;
    QPushButton *outputFolderButton = nullptr;
    QPushButton *outputNamesButton = nullptr;

    QPushButton *convertButton = nullptr;
    QPushButton *pauseButton = nullptr;

    // How each control follows when the client area grows beyond its
    // default size (tfrmmain_layout.cpp): its place at the default size and
    // which of the growth it takes.
    struct Anchor {
        QWidget *widget;
        QRect home;
        int follows;
    };
    QList<Anchor> anchors;
    // The state column's width at the default size; it takes a third of the
    // list's growth, so a stopped or failed job's words come into view.
    int stateColumnWidth = 0;

    // --- actions ---
    QAction *fileAddAction = nullptr;
    QAction *fileBatchAddAction = nullptr;
    QAction *fileDeleteAction = nullptr;
    QAction *fileClearAllAction = nullptr;
    QAction *removeConvertedAction = nullptr;
    QAction *fileMoveUpAction = nullptr;
    QAction *fileMoveDownAction = nullptr;
    QAction *convertNowAction = nullptr;
    QAction *pauseAction = nullptr;
    QAction *exitAction = nullptr;
    QAction *setDirectoryAction = nullptr;
    // The pop-up menu's entries for the row it opened on (its index in data()).
    QAction *openOutputAction = nullptr;
    QAction *showInFolderAction = nullptr;
    QAction *retryJobAction = nullptr;
    QAction *resumeJobAction = nullptr;

    // --- menus ---
    QMenu *fileMenu = nullptr;
    QMenu *skinMenu = nullptr;
    QMenu *toolsMenu = nullptr;
    QMenu *otherProductsMenu = nullptr;
    QMenu *helpMenu = nullptr;
    QList<QAction *> skinActions;    // N_Skin1 .. N_Skin18
    QMenu *simultaneousJobsMenu = nullptr;
    QMenu *whenDoneMenu = nullptr;
    QList<QAction *> productActions; // N_Product1 .. N_Product7
    QAction *localHelpAction = nullptr;
    QAction *homePageAction = nullptr;
    QAction *supportAction = nullptr;
    QAction *feedBackAction = nullptr;
    QAction *updateAction = nullptr;
    QMenu *filesPopupMenu = nullptr;

    // --- dialogs ---
    TfrmHelpDialog *helpDialog = nullptr;
    TfrmUnSupportFormat *unsupportedFormatDialog = nullptr;
    TfrmOverWrite *overwriteDialog = nullptr;
    TFrmBatchAdd *batchAddDialog = nullptr;
    TFrmDirectory *directoryDialog = nullptr;
    TfrmWhenDone *whenDoneDialog = nullptr;
    TfrmOutputNames *outputNamesDialog = nullptr;
};
