// The main window's frame: controls at their fixed places, actions and menus.
#include "tfrmmain.h"

#include "tfrmcommon.h"
#include "base/actionbinding.h"
#include "base/dialogframe.h"
#include "jobs/settingspanel.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

namespace {


QGroupBox *makeGroup(QWidget *parent, const char *name, QRect geometry, const QString &title)
{
    auto *box = PlaceControl<QGroupBox>(parent, name, geometry, title);
    return box;
}

QLabel *makeLabel(QWidget *parent, const char *name, QRect geometry, const QString &text)
{
    return PlaceControl<QLabel>(parent, name, geometry, text);
}

QAction *makeAction(QObject *parent, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

void TfrmMain::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    client->setFixedSize(472, 495);
    setCentralWidget(client);

    // Job list and the edit panel that lies over it.
    fileList_ = PlaceControl<QTreeView>(client, "listViewFiles", {2, 2, 463, 137});
    fileList_->setRootIsDecorated(false);
    fileList_->setUniformRowHeights(true);
    fileList_->setAllColumnsShowFocus(true);
    fileList_->setSelectionMode(QAbstractItemView::SingleSelection);
    fileList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fileList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fileList_->setContextMenuPolicy(Qt::CustomContextMenu);
    fileList_->setMouseTracking(true);

    editItemBox_ = makeGroup(client, "GroupBoxEditItem", {7, 20, 453, 65}, QString());
    editItemFileLabel_ = makeLabel(editItemBox_, "LabelEditItemFile", {8, 12, 40, 18},
                                  QStringLiteral("File"));
    editItemFileNameLabel_ = makeLabel(editItemBox_, "LabelEditItemFileName",
                                      {50, 12, 395, 18}, QString());
    startTimeLabel_ = makeLabel(editItemBox_, "LabelFileStartTime", {8, 37, 66, 18},
                                   QStringLiteral("Start Time:"));
    startTimeEdit_ = PlaceControl<QLineEdit>(editItemBox_, "MaskEditFileStartTime",
                                            {74, 35, 66, 22});
    durationLabel_ = makeLabel(editItemBox_, "LabelFileDuration", {146, 37, 58, 18},
                                  QStringLiteral("Duration:"));
    durationEdit_ = PlaceControl<QLineEdit>(editItemBox_, "MaskEditItemFileDuration",
                                               {204, 35, 66, 22});
    minutesLabel_ = makeLabel(editItemBox_, "LabelEditItemMinutes", {274, 37, 56, 18},
                                     QStringLiteral("(Second)"));
    editItemOkButton_ = PlaceControl<QPushButton>(editItemBox_, "ButtonEditItemOK", {332, 34, 56, 24},
                                         QStringLiteral("OK"));
    editItemCancelButton_ = PlaceControl<QPushButton>(editItemBox_, "ButtonEditItemCancel",
                                             {391, 34, 56, 24}, QStringLiteral("Cancel"));
    editItemBox_->setAutoFillBackground(true);
    editItemBox_->hide();

    // The five list commands.
    listButtonsBox_ = makeGroup(client, "groupBoxButtons", {2, 140, 463, 38}, QString());
    const int buttonWidth = 87, buttonGap = 3, firstButton = 8;
    const char *buttonNames[] = {"buttonAdd", "buttonDelete", "buttonClearAll", "buttonMoveUp",
                                 "buttonMoveDown"};
    QPushButton *buttons[5];
    for (int i = 0; i < 5; ++i)
        buttons[i] = PlaceControl<QPushButton>(listButtonsBox_, buttonNames[i],
                                       {firstButton + i * (buttonWidth + buttonGap), 7,
                                        buttonWidth, 25});
    addButton_ = buttons[0];
    deleteButton_ = buttons[1];
    clearAllButton_ = buttons[2];
    moveUpButton_ = buttons[3];
    moveDownButton_ = buttons[4];

    // Progress of the current job.
    statusBox_ = makeGroup(client, "groupBoxStatus", {2, 179, 463, 57}, QString());
    currentDescriptionLabel_ = makeLabel(statusBox_, "labelCurrentDecrption", {8, 14, 96, 17},
                                      QStringLiteral("当前操作描述"));
    currentInfoLabel_ = makeLabel(statusBox_, "labelCurrentInfo", {106, 14, 349, 17},
                                 QStringLiteral("准备就绪"));
    currentInfoLabel_->setTextFormat(Qt::PlainText);
    currentProgressLabel_ = makeLabel(statusBox_, "labelCurrentProgress", {8, 34, 96, 17},
                                     QStringLiteral("当前文件进度"));
    progressBar_ = PlaceControl<QProgressBar>(statusBox_, "progressBarCurrent",
                                            {106, 35, 349, 15});
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);

    // Output format and its settings, at 2,240 of the client area.
    settingsPanel_ = new SettingsPanel(
        ProfileLibrary{common_.AppFile(QStringLiteral("profile")), common_.ConfigFile(),
                       common_.FileCodePage()},
        client);
    settingsPanel_->move(2, 240);

    // Output folder.
    outputBox_ = makeGroup(client, "groupBoxOutput", {2, 417, 463, 39},
                               QStringLiteral("输出"));
    outputLabel_ = makeLabel(outputBox_, "labelOutput", {8, 15, 78, 18},
                            QStringLiteral("输出目录"));
    outputFolderEdit_ = PlaceControl<QLineEdit>(outputBox_, "editOutputFolder", {88, 13, 284, 21});
    outputFolderEdit_->setReadOnly(true);
    outputFolderEdit_->setText(QStringLiteral("C:\\"));
    outputFolderButton_ = PlaceControl<QPushButton>(outputBox_, "BitBtnOutput", {377, 12, 79, 23});

    convertButton_ = PlaceControl<QPushButton>(client, "buttonConvert", {183, 459, 105, 33});
}

void TfrmMain::createActions()
{
    fileAddAction_ = makeAction(this, "ActionFileAdd", QStringLiteral("Add"));
    fileBatchAddAction_ = makeAction(this, "ActionFileBatchAdd",
                                    QStringLiteral("ActionFileBatchAdd"));
    fileDeleteAction_ = makeAction(this, "ActionFileDelete", QStringLiteral("Remove"));
    fileClearAllAction_ = makeAction(this, "ActionFileClearAll", QStringLiteral("ClearAll"));
    removeConvertedAction_ = makeAction(this, "ActionRemoveConverted",
                                        QStringLiteral("ActionRemoveConverted"));
    fileMoveUpAction_ = makeAction(this, "ActionFileMoveUp", QStringLiteral("MoveUp"));
    fileMoveDownAction_ = makeAction(this, "ActionFileMoveDown", QStringLiteral("MoveDown"));
    convertNowAction_ = makeAction(this, "ActionConvertNow", QStringLiteral("ActionConvertNow"));
    pauseAction_ = makeAction(this, "ActionPause", QStringLiteral("Pause"));
    pauseAction_->setCheckable(true);
    pauseAction_->setEnabled(false);
    pauseAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::Key_Pause)});
    exitAction_ = makeAction(this, "ActionExit", QStringLiteral("ActionExit"));
    setDirectoryAction_ = makeAction(this, "ActionSetDirectory",
                                    QStringLiteral("ActionSetDirectory"));

    BindButtonToAction(addButton_, fileAddAction_);
    BindButtonToAction(deleteButton_, fileDeleteAction_);
    BindButtonToAction(clearAllButton_, fileClearAllAction_);
    BindButtonToAction(moveUpButton_, fileMoveUpAction_);
    BindButtonToAction(moveDownButton_, fileMoveDownAction_);
    BindButtonToAction(convertButton_, convertNowAction_);
    BindButtonToAction(outputFolderButton_, setDirectoryAction_);
}

void TfrmMain::createMenus()
{
    auto *bar = menuBar();
    const auto menu = [](QWidget *parent, const char *name, const QString &caption) {
        auto *m = new QMenu(caption, parent);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    fileMenu_ = menu(bar, "N_1", QStringLiteral("文件"));
    fileMenu_->addAction(fileAddAction_);
    fileMenu_->addAction(fileBatchAddAction_);
    fileMenu_->addAction(fileDeleteAction_);
    fileMenu_->addAction(fileClearAllAction_);
    fileMenu_->addAction(removeConvertedAction_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(fileMoveUpAction_);
    fileMenu_->addAction(fileMoveDownAction_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(convertNowAction_);
    fileMenu_->addAction(pauseAction_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(exitAction_);
    bar->addMenu(fileMenu_);

    skinMenu_ = menu(bar, "N_Skin", QStringLiteral("皮肤"));
    for (int i = 1; i <= 18; ++i) {
        auto *item = makeAction(skinMenu_, "", QStringLiteral("Skin%1").arg(i));
        item->setObjectName(QStringLiteral("N_Skin%1").arg(i));
        skinMenu_->addAction(item);
        skinActions_.append(item);
    }
    bar->addMenu(skinMenu_);

    toolsMenu_ = menu(bar, "N_Tools", QStringLiteral("工具"));
    otherProductsMenu_ = menu(toolsMenu_, "N_OtherProducts", QStringLiteral("其它产品"));
    for (int i = 1; i <= 7; ++i) {
        auto *item = makeAction(otherProductsMenu_, "", QString());
        item->setObjectName(QStringLiteral("N_Product%1").arg(i));
        otherProductsMenu_->addAction(item);
        productActions_.append(item);
    }
    toolsMenu_->addMenu(otherProductsMenu_);
    bar->addMenu(toolsMenu_);

    helpMenu_ = menu(bar, "N_Help", QStringLiteral("帮助"));
    localHelpAction_ = makeAction(helpMenu_, "N_LocalHelp", QStringLiteral("联机帮组"));
    homePageAction_ = makeAction(helpMenu_, "N_HomePage", QStringLiteral("网站主页"));
    supportAction_ = makeAction(helpMenu_, "N_Support", QStringLiteral("技术支持"));
    feedBackAction_ = makeAction(helpMenu_, "N_FeedBack", QStringLiteral("意见反馈"));
    updateAction_ = makeAction(helpMenu_, "N_Update", QStringLiteral("在线升级"));
    helpMenu_->addActions({localHelpAction_, homePageAction_, supportAction_, feedBackAction_, updateAction_});
    bar->addMenu(helpMenu_);

    filesPopupMenu_ = menu(this, "popupMenuFiles", QString());
    filesPopupMenu_->addAction(fileAddAction_);
    filesPopupMenu_->addAction(fileBatchAddAction_);
    filesPopupMenu_->addAction(fileDeleteAction_);
    filesPopupMenu_->addAction(fileClearAllAction_);
    filesPopupMenu_->addAction(removeConvertedAction_);
    filesPopupMenu_->addSeparator();
    filesPopupMenu_->addAction(fileMoveUpAction_);
    filesPopupMenu_->addAction(fileMoveDownAction_);
    filesPopupMenu_->addSeparator();
    filesPopupMenu_->addAction(pauseAction_);
    connect(fileList_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        filesPopupMenu_->popup(fileList_->viewport()->mapToGlobal(pos));
    });
}
