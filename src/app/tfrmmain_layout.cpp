// The main window's frame: controls at their places, actions and menus.
#include "tfrmmain.h"
#include "tfrmmain_ui.h"

#include "elidedlabel.h"
#include "tfrmcommon.h"
#include "base/actionbinding.h"
#include "base/dialogframe.h"
#include "conversion/conversionsession.h"
#include "jobs/joblistmodel.h"
#include "jobs/joblistview.h"
#include "jobs/settingspanel.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include <functional>

namespace {

// The client area's default size, also its least.
constexpr QSize kClientSize{472, 495};

// What a control takes of the client area's growth beyond its default size.
enum Follows {
    // Apart from this zero, each value is a bit of its own, so they can be combined: kMovesDown |
    // kWidens is 3, and layoutClientArea tests each bit separately. A new value must be the next
    // free power of two, 64.
    kStays = 0,
    kMovesDown = 1,     // the whole growth in height
    kWidens = 2,        // the whole growth in width
    // Takes the whole growth in height. The controls below such a widget need kMovesDown, or the
    // taller widget would cover them.
    kHeightens = 4,
    kMovesRight = 8,    // keeps its distance to its parent's right edge
    // Also used for the right-hand one of two neighbours that share the width, which must make
    // room for the left one's half.
    kMovesHalfRight = 16, // stays centred under the groups that widen
    kWidensHalf = 32,   // shares the growth in width with a neighbour
};

// Calls back after each resize of the watched widget.
class ResizeWatcher : public QObject
{
public:
    // The watched widget becomes the parent, so the watcher is deleted with it and nobody has to
    // keep the pointer.
    ResizeWatcher(QWidget *watched, std::function<void()> resized)
        : QObject(watched), resized_(std::move(resized))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt sends the resize event after the widget has taken its new size, so the callback can
        // read that size from the widget.
        if (event->type() == QEvent::Resize)
            resized_();
        // False lets the event go on to the widget, which still has to handle its own resize.
        return false;
    }

private:
    std::function<void()> resized_;
};

QGroupBox *makeGroup(QWidget *parent, const char *name, QRect geometry, const QString &title)
{
    auto *box = PlaceControl<QGroupBox>(parent, name, geometry, title);
    return box;
}

QLabel *makeLabel(QWidget *parent, const char *name, QRect geometry, const QString &text)
{
    return PlaceControl<QLabel>(parent, name, geometry, text);
}

// The object name matters beyond debugging: captions from the language file are matched by it, so
// a renamed action would lose its translated text. The caption given here stands until a language
// is loaded.
QAction *makeAction(QObject *parent, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

// Creates the controls at fixed places for the default client size, then records those places as
// the base for resizing. It must run before createActions and createMenus, which use the list and
// the buttons made here.
void TfrmMain::createControls()
{
    Ui &ui = *ui_;
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    // The least size equals the default size, so the layout only ever has to spread the controls
    // out, not squeeze them.
    client->setMinimumSize(kClientSize);
    client->resize(kClientSize);
    setCentralWidget(client);

    // Job list and the edit panel that lies over it.
    ui.fileList = PlaceControl<QTreeView>(client, "listViewFiles", {2, 2, 463, 137});
    ui.fileList->setRootIsDecorated(false);
    // Lets the view measure one row and use its height for all, which keeps long lists quick but
    // requires rows of equal height.
    ui.fileList->setUniformRowHeights(true);
    ui.fileList->setAllColumnsShowFocus(true);
    ui.fileList->setSelectionMode(QAbstractItemView::SingleSelection);
    ui.fileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui.fileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy the view emits customContextMenuRequested instead of showing a menu itself;
    // createMenus connects the signal to the pop-up menu.
    ui.fileList->setContextMenuPolicy(Qt::CustomContextMenu);
    ui.fileList->setMouseTracking(true);

    ui.editItemBox = makeGroup(client, "GroupBoxEditItem", {7, 20, 453, 65}, QString());
    ui.editItemFileLabel =
        makeLabel(ui.editItemBox, "LabelEditItemFile", {8, 12, 40, 18}, QStringLiteral("File"));
    ui.editItemFileNameLabel =
        makeLabel(ui.editItemBox, "LabelEditItemFileName", {50, 12, 395, 18}, QString());
    ui.startTimeLabel = makeLabel(ui.editItemBox, "LabelFileStartTime", {8, 37, 66, 18},
                                  QStringLiteral("Start Time:"));
    ui.startTimeEdit =
        PlaceControl<QLineEdit>(ui.editItemBox, "MaskEditFileStartTime", {74, 35, 66, 22});
    ui.durationLabel = makeLabel(ui.editItemBox, "LabelFileDuration", {146, 37, 58, 18},
                                 QStringLiteral("Duration:"));
    ui.durationEdit =
        PlaceControl<QLineEdit>(ui.editItemBox, "MaskEditItemFileDuration", {204, 35, 66, 22});
    ui.minutesLabel = makeLabel(ui.editItemBox, "LabelEditItemMinutes", {274, 37, 56, 18},
                                QStringLiteral("(Second)"));
    ui.editItemOkButton = PlaceControl<QPushButton>(ui.editItemBox, "ButtonEditItemOK",
                                                    {332, 34, 56, 24}, QStringLiteral("OK"));
    ui.editItemCancelButton = PlaceControl<QPushButton>(
        ui.editItemBox, "ButtonEditItemCancel", {391, 34, 56, 24}, QStringLiteral("Cancel"));
    // A field's label names it to a screen reader.
    ui.startTimeLabel->setBuddy(ui.startTimeEdit);
    ui.durationLabel->setBuddy(ui.durationEdit);
    // The panel lies over the job list, so it has to paint its own background or the rows would
    // show through. Being created after the list, it is also stacked above it.
    ui.editItemBox->setAutoFillBackground(true);
    ui.editItemBox->hide();

    // The five list commands.
    ui.listButtonsBox = makeGroup(client, "groupBoxButtons", {2, 140, 463, 38}, QString());
    // Each button starts 90 after the one before: 8, 98, 188, 278 and 368. The last ends at 455,
    // which leaves the same margin of 8 in the 463 wide box as on the left.
    const int buttonWidth = 87, buttonGap = 3, firstButton = 8;
    const char *buttonNames[] = {"buttonAdd", "buttonDelete", "buttonClearAll", "buttonMoveUp",
                                 "buttonMoveDown"};
    QPushButton *buttons[5];
    for (int i = 0; i < 5; ++i)
        buttons[i] = PlaceControl<QPushButton>(
            ui.listButtonsBox, buttonNames[i],
            {firstButton + i * (buttonWidth + buttonGap), 7, buttonWidth, 25});
    // The order of buttonNames decides which button lands in which field, so the names and these
    // lines must change together.
    ui.addButton = buttons[0];
    ui.deleteButton = buttons[1];
    ui.clearAllButton = buttons[2];
    ui.moveUpButton = buttons[3];
    ui.moveDownButton = buttons[4];

    // Progress of the current job.
    ui.statusBox = makeGroup(client, "groupBoxStatus", {2, 179, 463, 57}, QString());
    ui.currentDescriptionLabel = makeLabel(ui.statusBox, "labelCurrentDecrption", {8, 14, 96, 17},
                                           QStringLiteral("当前操作描述"));
    // A long path is cut in the middle; the whole text is in the tooltip.
    ui.currentInfoLabel = PlaceControl<ElidedLabel>(ui.statusBox, "labelCurrentInfo",
                                                    {106, 14, 349, 17}, QStringLiteral("准备就绪"));
    // File names may contain characters such as < and &. Plain text shows them as they are, where
    // automatic detection could take them for markup.
    ui.currentInfoLabel->setTextFormat(Qt::PlainText);
    ui.currentProgressLabel = makeLabel(ui.statusBox, "labelCurrentProgress", {8, 34, 96, 17},
                                        QStringLiteral("当前文件进度"));
    // Tall enough for its text (the percentage, the time left, a pause) in
    // either language.
    ui.progressBar =
        PlaceControl<QProgressBar>(ui.statusBox, "progressBarCurrent", {106, 33, 349, 18});
    ui.progressBar->setRange(0, 100);
    ui.progressBar->setValue(0);
    ui.progressBar->setTextVisible(true);
    ui.progressBar->setAlignment(Qt::AlignCenter);

    // Output format and its settings, at 2,240 of the client area.
    ui.settingsPanel =
        new SettingsPanel(ProfileLibrary{common_.AppFile(QStringLiteral("profile")),
                                         common_.ConfigFile(), common_.FileCodePage()},
                          client);
    ui.settingsPanel->move(2, 240);

    // Output folder.
    ui.outputBox = makeGroup(client, "groupBoxOutput", {2, 417, 463, 39}, QStringLiteral("输出"));
    ui.outputLabel =
        makeLabel(ui.outputBox, "labelOutput", {8, 15, 78, 18}, QStringLiteral("输出目录"));
    ui.outputFolderEdit =
        PlaceControl<QLineEdit>(ui.outputBox, "editOutputFolder", {88, 13, 210, 21});
    ui.outputLabel->setBuddy(ui.outputFolderEdit);
    ui.outputFolderEdit->setText(QStringLiteral("C:\\"));
    ui.outputFolderButton =
        PlaceControl<QPushButton>(ui.outputBox, "BitBtnOutput", {377, 12, 79, 23});
    // The folder edit ends at 298, this button runs from 302 to 373 and the next one starts at
    // 377, so the gaps are 4. They stay so when the window widens, because the edit grows by the
    // same amount as both buttons move.
    ui.outputNamesButton =
        PlaceControl<QPushButton>(ui.outputBox, "BitBtnOutputNames", {302, 12, 71, 23},
                                  QStringLiteral("命名..."));

    ui.convertButton = PlaceControl<QPushButton>(client, "buttonConvert", {183, 459, 105, 33});
    ui.pauseButton = PlaceControl<QPushButton>(client, "buttonPause", {294, 459, 90, 33});

    // The empty braces are the home rectangles, filled in by the loop below. Places are relative
    // to the parent, so a control inside a widening box needs its own entry to widen with it. The
    // five list buttons have none and keep their places.
    ui.anchors = {
        {ui.fileList, {}, kWidens | kHeightens},
        {ui.listButtonsBox, {}, kMovesDown | kWidens},
        {ui.statusBox, {}, kMovesDown | kWidens},
        {ui.currentInfoLabel, {}, kWidens},
        {ui.progressBar, {}, kWidens},
        {ui.settingsPanel, {}, kMovesDown | kWidens},
        {ui.outputBox, {}, kMovesDown | kWidens},
        {ui.outputFolderEdit, {}, kWidens},
        {ui.outputFolderButton, {}, kMovesRight},
        {ui.outputNamesButton, {}, kMovesRight},
        {ui.convertButton, {}, kMovesDown | kMovesHalfRight},
        {ui.pauseButton, {}, kMovesDown | kMovesHalfRight},
    };
    // In the settings panel the format list widens; the video and audio
    // frames share the width, their boxes widening with them.
    const auto panelPart = [&](const char *name) {
        // Finds a part of the panel by object name. The names must match those the panel gives its
        // controls, because the loops below use the results without testing for null.
        return ui.settingsPanel->findChild<QWidget *>(QString::fromLatin1(name));
    };
    // The halves add up to the frame's growth: with 100 more in width, the video frame widens by
    // 50, and the audio frame moves right by 50 and widens by 50, so the gap between them is
    // unchanged.
    ui.anchors += {
        {panelPart("GroupBoxFormat"), {}, kWidens},
        {panelPart("ComboBoxFormatSelect"), {}, kWidens},
        {panelPart("groupBoxSettings"), {}, kWidens},
        {panelPart("GroupBoxSettingsVideo"), {}, kWidensHalf},
        {panelPart("GroupBoxSettingsAudio"), {}, kMovesHalfRight | kWidensHalf},
    };
    for (const char *frame : {"GroupBoxSettingsVideo", "GroupBoxSettingsAudio"}) {
        // Only boxes lying directly in the frame are taken. Their places are relative to that
        // frame, so widening by half the growth matches what the frame itself gains.
        for (QComboBox *box : panelPart(frame)->findChildren<QComboBox *>(Qt::FindDirectChildrenOnly))
            ui.anchors.append({box, {}, kWidensHalf});
    }
    // The homes have to be read while the client area still has its default size, since
    // layoutClientArea adds the growth beyond that size to them. A control appended to the anchors
    // after this loop would have no home.
    for (Ui::Anchor &anchor : ui.anchors)
        anchor.home = anchor.widget->geometry();
    // Installed last, so that no resize can run the layout before the homes are known. The client
    // area owns the watcher.
    new ResizeWatcher(client, [this] { layoutClientArea(); });
}

// Places every anchored control from its home rectangle and the present growth, not from where it
// is now. Repeated resizing therefore piles up no rounding errors, and returning to the default
// size restores the original places exactly.
void TfrmMain::layoutClientArea()
{
    // Negative growth counts as none. A client area of 672 by 595 gives a width growth of 200 and
    // a height growth of 100: the list becomes 663 by 237, and the Convert button moves from
    // 183,459 to 283,559.
    const QSize growth = (centralWidget()->size() - kClientSize).expandedTo(QSize(0, 0));
    const int dw = growth.width(), dh = growth.height();
    for (const Ui::Anchor &anchor : std::as_const(ui_->anchors)) {
        QRect place = anchor.home;
        if (anchor.follows & kMovesDown)
            place.translate(0, dh);
        if (anchor.follows & kMovesRight)
            place.translate(dw, 0);
        if (anchor.follows & kMovesHalfRight)
            place.translate(dw / 2, 0);
        // Changing the width keeps the left edge, so moving and widening can be combined in one
        // anchor without disturbing each other.
        if (anchor.follows & kWidens)
            place.setWidth(place.width() + dw);
        if (anchor.follows & kWidensHalf)
            place.setWidth(place.width() + dw / 2);
        if (anchor.follows & kHeightens)
            place.setHeight(place.height() + dh);
        anchor.widget->setGeometry(place);
    }
    // Until a base width for the state column has been set, the column is left alone. After that
    // it takes a third of the growth, so 200 more in width gives it 66.
    if (ui_->stateColumnWidth > 0)
        ui_->fileList->setColumnWidth(JobListModel::kStateColumn, ui_->stateColumnWidth + dw / 3);
}

// The window's height is the client area plus the menu bar. The size hint is used since the bar
// may not have its real height before the window is first shown.
void TfrmMain::resizeClientArea(QSize client)
{
    resize(client.width(), client.height() + menuBar()->sizeHint().height());
}

// Sets the window to the stored client size, kept within the screen and the least size. Without a
// primary screen only the least size is enforced.
void TfrmMain::restoreWindowSize()
{
    const Settings settings = common_.settings();
    QSize client(settings.value(kWindowWidth), settings.value(kWindowHeight));
    // A size kept from a larger screen fits this one; below the least, the
    // controls would not fit.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        client = client.boundedTo(screen->availableSize()
                                  - QSize(0, menuBar()->sizeHint().height()));
    // The least size is applied after the screen's limit, so it wins if the two conflict. A stored
    // 300 by 200 comes back as 472 by 495.
    resizeClientArea(client.expandedTo(kClientSize));
}

// Stores the size of the client area, without the menu bar, which is what restoreWindowSize
// expects to read. The normal geometry includes the bar, so its height is taken off in the
// maximised and full-screen case.
void TfrmMain::saveWindowSize()
{
    // A maximised window keeps the size it had before.
    const QSize client = isMaximized() || isFullScreen()
                             ? normalGeometry().size() - QSize(0, menuBar()->height())
                             : centralWidget()->size();
    const Settings settings = common_.settings();
    // Nothing is written for a size the file already tells.
    if (client != QSize(settings.value(kWindowWidth), settings.value(kWindowHeight))) {
        // Width and height are written together even if only one has changed, so the stored pair
        // belongs to one window size.
        settings.setValue(kWindowWidth, client.width());
        settings.setValue(kWindowHeight, client.height());
    }
}

// Creates the actions and binds the buttons to them. It needs the list and buttons from
// createControls, and has to run before createMenus, which puts the same actions into the menus.
void TfrmMain::createActions()
{
    Ui &ui = *ui_;
    ui.fileAddAction = makeAction(this, "ActionFileAdd", QStringLiteral("Add"));
    ui.fileBatchAddAction =
        makeAction(this, "ActionFileBatchAdd", QStringLiteral("ActionFileBatchAdd"));
    ui.fileDeleteAction = makeAction(this, "ActionFileDelete", QStringLiteral("Remove"));
    ui.fileClearAllAction = makeAction(this, "ActionFileClearAll", QStringLiteral("ClearAll"));
    ui.removeConvertedAction =
        makeAction(this, "ActionRemoveConverted", QStringLiteral("ActionRemoveConverted"));
    ui.fileMoveUpAction = makeAction(this, "ActionFileMoveUp", QStringLiteral("MoveUp"));
    ui.fileMoveDownAction = makeAction(this, "ActionFileMoveDown", QStringLiteral("MoveDown"));
    ui.convertNowAction = makeAction(this, "ActionConvertNow", QStringLiteral("ActionConvertNow"));
    ui.pauseAction = makeAction(this, "ActionPause", QStringLiteral("Pause"));
    // Pause is a state that stays on until it is switched off, hence checkable. It starts
    // disabled, as no conversion is running yet.
    ui.pauseAction->setCheckable(true);
    ui.pauseAction->setEnabled(false);
    ui.pauseAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::Key_Pause)});
    ui.exitAction = makeAction(this, "ActionExit", QStringLiteral("ActionExit"));
    ui.setDirectoryAction =
        makeAction(this, "ActionSetDirectory", QStringLiteral("ActionSetDirectory"));
    ui.fileAddAction->setShortcut(QKeySequence::Open);
    // Delete belongs to the list: in a text field it deletes text.
    ui.fileDeleteAction->setShortcut(QKeySequence::Delete);
    ui.fileDeleteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut with this context works while the focus is in a widget that holds the action, so
    // the action must be added to the list itself for Delete to work there.
    ui.fileList->addAction(ui.fileDeleteAction);
    // These four concern a single job. The pop-up menu's handler stores the row in their data and
    // sets whether they are enabled each time the menu opens.
    ui.openOutputAction = makeAction(this, "ActionOpenOutput", QStringLiteral("Open"));
    ui.showInFolderAction = makeAction(this, "ActionShowInFolder", QStringLiteral("Show in Folder"));
    ui.retryJobAction = makeAction(this, "ActionRetryJob", QStringLiteral("Retry"));
    ui.resumeJobAction = makeAction(this, "ActionResumeJob", QStringLiteral("Resume"));

    BindButtonToAction(ui.addButton, ui.fileAddAction);
    BindButtonToAction(ui.deleteButton, ui.fileDeleteAction);
    BindButtonToAction(ui.clearAllButton, ui.fileClearAllAction);
    BindButtonToAction(ui.moveUpButton, ui.fileMoveUpAction);
    BindButtonToAction(ui.moveDownButton, ui.fileMoveDownAction);
    BindButtonToAction(ui.convertButton, ui.convertNowAction);
    BindButtonToAction(ui.pauseButton, ui.pauseAction);
    BindButtonToAction(ui.outputFolderButton, ui.setDirectoryAction);
}

// Builds the menu bar and the list's pop-up menu. Both use the same action objects, so a change of
// caption, tick or enabled state shows in both. Runs after createControls and createActions, whose
// pointers it uses.
void TfrmMain::createMenus()
{
    Ui &ui = *ui_;
    auto *bar = menuBar();
    // The parent given here only owns the menu. It appears in the bar or in another menu through a
    // separate addMenu call.
    const auto menu = [](QWidget *parent, const char *name, const QString &caption) {
        auto *m = new QMenu(caption, parent);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    ui.fileMenu = menu(bar, "N_1", QStringLiteral("文件"));
    ui.fileMenu->addAction(ui.fileAddAction);
    ui.fileMenu->addAction(ui.fileBatchAddAction);
    ui.fileMenu->addAction(ui.fileDeleteAction);
    ui.fileMenu->addAction(ui.fileClearAllAction);
    ui.fileMenu->addAction(ui.removeConvertedAction);
    ui.fileMenu->addSeparator();
    ui.fileMenu->addAction(ui.fileMoveUpAction);
    ui.fileMenu->addAction(ui.fileMoveDownAction);
    ui.fileMenu->addSeparator();
    ui.fileMenu->addAction(ui.convertNowAction);
    ui.fileMenu->addAction(ui.pauseAction);
    ui.fileMenu->addSeparator();
    ui.fileMenu->addAction(ui.exitAction);
    bar->addMenu(ui.fileMenu);

    ui.skinMenu = menu(bar, "N_Skin", QStringLiteral("皮肤"));
    // The skin in use is ticked (see applySkin).
    auto *skinGroup = new QActionGroup(ui.skinMenu);
    // Ticking one skin clears the tick of the one before, so at most one is ticked.
    skinGroup->setExclusive(true);
    for (int i = 1; i <= 18; ++i) {
        // The name is left empty since makeAction takes a fixed one; the numbered name follows on
        // the next line. Skin numbers start at 1 and the list at 0, so N_Skin1 is skinActions[0].
        auto *item = makeAction(ui.skinMenu, "", QStringLiteral("Skin%1").arg(i));
        item->setObjectName(QStringLiteral("N_Skin%1").arg(i));
        item->setCheckable(true);
        skinGroup->addAction(item);
        ui.skinMenu->addAction(item);
        ui.skinActions.append(item);
    }
    bar->addMenu(ui.skinMenu);

    ui.toolsMenu = menu(bar, "N_Tools", QStringLiteral("工具"));
    ui.otherProductsMenu = menu(ui.toolsMenu, "N_OtherProducts", QStringLiteral("其它产品"));
    for (int i = 1; i <= 7; ++i) {
        // These entries start without a caption. As with the skins, N_Product1 is at index 0 of
        // productActions.
        auto *item = makeAction(ui.otherProductsMenu, "", QString());
        item->setObjectName(QStringLiteral("N_Product%1").arg(i));
        ui.otherProductsMenu->addAction(item);
        ui.productActions.append(item);
    }
    ui.toolsMenu->addMenu(ui.otherProductsMenu);
    bar->addMenu(ui.toolsMenu);

    ui.helpMenu = menu(bar, "N_Help", QStringLiteral("帮助"));
    ui.localHelpAction = makeAction(ui.helpMenu, "N_LocalHelp", QStringLiteral("联机帮组"));
    ui.homePageAction = makeAction(ui.helpMenu, "N_HomePage", QStringLiteral("网站主页"));
    ui.supportAction = makeAction(ui.helpMenu, "N_Support", QStringLiteral("技术支持"));
    ui.feedBackAction = makeAction(ui.helpMenu, "N_FeedBack", QStringLiteral("意见反馈"));
    ui.updateAction = makeAction(ui.helpMenu, "N_Update", QStringLiteral("在线升级"));
    ui.helpMenu->addActions({ui.localHelpAction, ui.homePageAction, ui.supportAction,
                             ui.feedBackAction, ui.updateAction});
    bar->addMenu(ui.helpMenu);

    // Belongs to the window and is not added to the bar; the handler below opens it. It has no
    // caption, which is why languageBindings leaves its name out.
    ui.filesPopupMenu = menu(this, "popupMenuFiles", QString());
    ui.filesPopupMenu->addAction(ui.fileAddAction);
    ui.filesPopupMenu->addAction(ui.fileBatchAddAction);
    ui.filesPopupMenu->addAction(ui.fileDeleteAction);
    ui.filesPopupMenu->addAction(ui.fileClearAllAction);
    ui.filesPopupMenu->addAction(ui.removeConvertedAction);
    ui.filesPopupMenu->addSeparator();
    ui.filesPopupMenu->addAction(ui.fileMoveUpAction);
    ui.filesPopupMenu->addAction(ui.fileMoveDownAction);
    ui.filesPopupMenu->addSeparator();
    ui.filesPopupMenu->addAction(ui.pauseAction);
    ui.filesPopupMenu->addSeparator();
    ui.filesPopupMenu->addActions(
        {ui.openOutputAction, ui.showInFolderAction, ui.resumeJobAction, ui.retryJobAction});
    connect(ui.fileList, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The row's own entries apply to the row clicked on, as it stands
        // now; opened from the keyboard, to the selected row.
        const QModelIndex clicked = ui_->fileList->indexAt(pos);
        // A click on the empty space below the rows finds no index either, so it too falls back to
        // the selected row.
        const int row = clicked.isValid() ? clicked.row() : jobListView_->SelectedRow();
        // Retry and Resume start a conversion, so they are offered only when no run is active and
        // the convert command itself is enabled.
        const bool canRun = !session_->IsRunActive() && ui_->convertNowAction->isEnabled();
        for (QAction *action :
             {ui_->openOutputAction, ui_->showInFolderAction, ui_->resumeJobAction, ui_->retryJobAction})
            action->setData(row);
        ui_->openOutputAction->setEnabled(jobList_->CanOpenOutput(row));
        ui_->showInFolderAction->setEnabled(jobList_->CanShowOutputFolder(row));
        ui_->retryJobAction->setEnabled(canRun && jobList_->CanRetry(row));
        // Resume asks for everything Retry does and more: the session must be able to continue
        // this row with the settings now chosen. The session is asked only if the cheaper tests
        // pass.
        ui_->resumeJobAction->setEnabled(canRun && jobList_->CanRetry(row)
                                         && session_->CanResumeJob(row, ui_->settingsPanel->chosenSettings()));
        // The position is relative to the viewport, so it is mapped from there. The popup call
        // returns at once, before an entry is chosen, which is why the row has to be stored in the
        // actions beforehand.
        ui_->filesPopupMenu->popup(ui_->fileList->viewport()->mapToGlobal(pos));
    });
}
