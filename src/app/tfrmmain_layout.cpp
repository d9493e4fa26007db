// The main window's frame: controls at their fixed places, actions and menus.
#include "tfrmmain.h"

#include "tfrmcommon.h"
#include "base/actionbinding.h"
#include "jobs/settingspanel.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

namespace {

template <typename W, typename... Args>
W *make(QWidget *parent, const char *name, QRect geometry, Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

QGroupBox *makeGroup(QWidget *parent, const char *name, QRect geometry, const QString &title)
{
    auto *box = make<QGroupBox>(parent, name, geometry, title);
    return box;
}

QLabel *makeLabel(QWidget *parent, const char *name, QRect geometry, const QString &text)
{
    return make<QLabel>(parent, name, geometry, text);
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
    listViewFiles = make<QTreeView>(client, "listViewFiles", {2, 2, 463, 137});
    listViewFiles->setRootIsDecorated(false);
    listViewFiles->setUniformRowHeights(true);
    listViewFiles->setAllColumnsShowFocus(true);
    listViewFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    listViewFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    listViewFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listViewFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    listViewFiles->setMouseTracking(true);

    GroupBoxEditItem = makeGroup(client, "GroupBoxEditItem", {7, 20, 453, 65}, QString());
    LabelEditItemFile = makeLabel(GroupBoxEditItem, "LabelEditItemFile", {8, 12, 40, 18},
                                  QStringLiteral("File"));
    LabelEditItemFileName = makeLabel(GroupBoxEditItem, "LabelEditItemFileName",
                                      {50, 12, 395, 18}, QString());
    LabelFileStartTime = makeLabel(GroupBoxEditItem, "LabelFileStartTime", {8, 37, 66, 18},
                                   QStringLiteral("Start Time:"));
    MaskEditFileStartTime = make<QLineEdit>(GroupBoxEditItem, "MaskEditFileStartTime",
                                            {74, 35, 66, 22});
    LabelFileDuration = makeLabel(GroupBoxEditItem, "LabelFileDuration", {146, 37, 58, 18},
                                  QStringLiteral("Duration:"));
    MaskEditItemFileDuration = make<QLineEdit>(GroupBoxEditItem, "MaskEditItemFileDuration",
                                               {204, 35, 66, 22});
    LabelEditItemMinutes = makeLabel(GroupBoxEditItem, "LabelEditItemMinutes", {274, 37, 56, 18},
                                     QStringLiteral("(Second)"));
    ButtonEditItemOK = make<QPushButton>(GroupBoxEditItem, "ButtonEditItemOK", {332, 34, 56, 24},
                                         QStringLiteral("OK"));
    ButtonEditItemCancel = make<QPushButton>(GroupBoxEditItem, "ButtonEditItemCancel",
                                             {391, 34, 56, 24}, QStringLiteral("Cancel"));
    GroupBoxEditItem->setAutoFillBackground(true);
    GroupBoxEditItem->hide();

    // The five list commands.
    groupBoxButtons = makeGroup(client, "groupBoxButtons", {2, 140, 463, 38}, QString());
    const int buttonWidth = 87, buttonGap = 3, firstButton = 8;
    const char *buttonNames[] = {"buttonAdd", "buttonDelete", "buttonClearAll", "buttonMoveUp",
                                 "buttonMoveDown"};
    QPushButton *buttons[5];
    for (int i = 0; i < 5; ++i)
        buttons[i] = make<QPushButton>(groupBoxButtons, buttonNames[i],
                                       {firstButton + i * (buttonWidth + buttonGap), 7,
                                        buttonWidth, 25});
    buttonAdd = buttons[0];
    buttonDelete = buttons[1];
    buttonClearAll = buttons[2];
    buttonMoveUp = buttons[3];
    buttonMoveDown = buttons[4];

    // Progress of the current job.
    groupBoxStatus = makeGroup(client, "groupBoxStatus", {2, 179, 463, 57}, QString());
    labelCurrentDecrption = makeLabel(groupBoxStatus, "labelCurrentDecrption", {8, 14, 96, 17},
                                      QStringLiteral("当前操作描述"));
    labelCurrentInfo = makeLabel(groupBoxStatus, "labelCurrentInfo", {106, 14, 349, 17},
                                 QStringLiteral("准备就绪"));
    labelCurrentInfo->setTextFormat(Qt::PlainText);
    labelCurrentProgress = makeLabel(groupBoxStatus, "labelCurrentProgress", {8, 34, 96, 17},
                                     QStringLiteral("当前文件进度"));
    progressBarCurrent = make<QProgressBar>(groupBoxStatus, "progressBarCurrent",
                                            {106, 35, 349, 15});
    progressBarCurrent->setRange(0, 100);
    progressBarCurrent->setValue(0);
    progressBarCurrent->setTextVisible(false);

    // Output format and its settings, at 2,240 of the client area.
    settingsPanel_ = new SettingsPanel(
        ProfileLibrary{common_.AppFile(QStringLiteral("profile")), common_.ConfigFile(),
                       common_.FileCodePage()},
        client);
    settingsPanel_->move(2, 240);

    // Output folder.
    groupBoxOutput = makeGroup(client, "groupBoxOutput", {2, 417, 463, 39},
                               QStringLiteral("输出"));
    labelOutput = makeLabel(groupBoxOutput, "labelOutput", {8, 15, 78, 18},
                            QStringLiteral("输出目录"));
    editOutputFolder = make<QLineEdit>(groupBoxOutput, "editOutputFolder", {88, 13, 284, 21});
    editOutputFolder->setReadOnly(true);
    editOutputFolder->setText(QStringLiteral("C:\\"));
    BitBtnOutput = make<QPushButton>(groupBoxOutput, "BitBtnOutput", {377, 12, 79, 23});

    buttonConvert = make<QPushButton>(client, "buttonConvert", {183, 459, 105, 33});
}

void TfrmMain::createActions()
{
    ActionFileAdd = makeAction(this, "ActionFileAdd", QStringLiteral("Add"));
    ActionFileBatchAdd = makeAction(this, "ActionFileBatchAdd",
                                    QStringLiteral("ActionFileBatchAdd"));
    ActionFileDelete = makeAction(this, "ActionFileDelete", QStringLiteral("Remove"));
    ActionFileClearAll = makeAction(this, "ActionFileClearAll", QStringLiteral("ClearAll"));
    ActionFileMoveUp = makeAction(this, "ActionFileMoveUp", QStringLiteral("MoveUp"));
    ActionFileMoveDown = makeAction(this, "ActionFileMoveDown", QStringLiteral("MoveDown"));
    ActionConvertNow = makeAction(this, "ActionConvertNow", QStringLiteral("ActionConvertNow"));
    ActionExit = makeAction(this, "ActionExit", QStringLiteral("ActionExit"));
    ActionSetDirectory = makeAction(this, "ActionSetDirectory",
                                    QStringLiteral("ActionSetDirectory"));

    BindButtonToAction(buttonAdd, ActionFileAdd);
    BindButtonToAction(buttonDelete, ActionFileDelete);
    BindButtonToAction(buttonClearAll, ActionFileClearAll);
    BindButtonToAction(buttonMoveUp, ActionFileMoveUp);
    BindButtonToAction(buttonMoveDown, ActionFileMoveDown);
    BindButtonToAction(buttonConvert, ActionConvertNow);
    BindButtonToAction(BitBtnOutput, ActionSetDirectory);
}

void TfrmMain::createMenus()
{
    auto *bar = menuBar();
    const auto menu = [](QWidget *parent, const char *name, const QString &caption) {
        auto *m = new QMenu(caption, parent);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    N_1 = menu(bar, "N_1", QStringLiteral("文件"));
    N_1->addAction(ActionFileAdd);
    N_1->addAction(ActionFileBatchAdd);
    N_1->addAction(ActionFileDelete);
    N_1->addAction(ActionFileClearAll);
    N_1->addSeparator();
    N_1->addAction(ActionFileMoveUp);
    N_1->addAction(ActionFileMoveDown);
    N_1->addSeparator();
    N_1->addAction(ActionConvertNow);
    N_1->addSeparator();
    N_1->addAction(ActionExit);
    bar->addMenu(N_1);

    N_Skin = menu(bar, "N_Skin", QStringLiteral("皮肤"));
    for (int i = 1; i <= 18; ++i) {
        auto *item = makeAction(N_Skin, "", QStringLiteral("Skin%1").arg(i));
        item->setObjectName(QStringLiteral("N_Skin%1").arg(i));
        N_Skin->addAction(item);
        N_SkinItems.append(item);
    }
    bar->addMenu(N_Skin);

    N_Tools = menu(bar, "N_Tools", QStringLiteral("工具"));
    N_OtherProducts = menu(N_Tools, "N_OtherProducts", QStringLiteral("其它产品"));
    for (int i = 1; i <= 7; ++i) {
        auto *item = makeAction(N_OtherProducts, "", QString());
        item->setObjectName(QStringLiteral("N_Product%1").arg(i));
        N_OtherProducts->addAction(item);
        N_ProductItems.append(item);
    }
    N_Tools->addMenu(N_OtherProducts);
    bar->addMenu(N_Tools);

    N_Help = menu(bar, "N_Help", QStringLiteral("帮助"));
    N_LocalHelp = makeAction(N_Help, "N_LocalHelp", QStringLiteral("联机帮组"));
    N_HomePage = makeAction(N_Help, "N_HomePage", QStringLiteral("网站主页"));
    N_Support = makeAction(N_Help, "N_Support", QStringLiteral("技术支持"));
    N_FeedBack = makeAction(N_Help, "N_FeedBack", QStringLiteral("意见反馈"));
    N_Update = makeAction(N_Help, "N_Update", QStringLiteral("在线升级"));
    N_Help->addActions({N_LocalHelp, N_HomePage, N_Support, N_FeedBack, N_Update});
    bar->addMenu(N_Help);

    popupMenuFiles = menu(this, "popupMenuFiles", QString());
    popupMenuFiles->addAction(ActionFileAdd);
    popupMenuFiles->addAction(ActionFileBatchAdd);
    popupMenuFiles->addAction(ActionFileDelete);
    popupMenuFiles->addAction(ActionFileClearAll);
    popupMenuFiles->addSeparator();
    popupMenuFiles->addAction(ActionFileMoveUp);
    popupMenuFiles->addAction(ActionFileMoveDown);
    connect(listViewFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        popupMenuFiles->popup(listViewFiles->viewport()->mapToGlobal(pos));
    });
}
