/*
 * Builds the main window on a temporary app folder and checks its layout, menus, captions, stored
 * settings and the errors it shows. Files and settings that matter to a test must lie in that
 * folder before start(), which takes the window through its whole start-up. Tests then work the
 * controls by object name and compare the window, config.ini on disk and the messages caught in
 * errors_. Several tests put a folder or a FIFO in the place of a data file, to see that the
 * window reports the failure and goes on.
 */
#include "app/tfrmcommon.h"
#include "app/tfrmhelpdialog.h"
#include "app/tfrmmain.h"
#include "base/apptitle.h"
#include "base/errorhandler.h"
#include "base/errors.h"
#include "jobs/tfrmbatchadd.h"
#include "protocol/enginefiles.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QtEndian>
#include <memory>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The app folder and the window are locals of each test, so errors_ is all that tests share.
// init() empties it before each test and each data row.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void frame();
    void menus();
    void firstShowLoadsLanguageAndFolder();
    void outputFolderStoredWhenEditingEnds_data();
    void outputFolderStoredWhenEditingEnds();
    void chineseCaptions();
    void storedFolderEqualToBuiltInWritesNothing();
    void engineExtractedAtShowOnlyWhenMissing();
    void welcomeAtFirstPaint_data();
    void welcomeAtFirstPaint();
    void unwritableSettingsShowErrorAndGoOn();
    void fifosInPlaceOfDataFiles_data();
    void fifosInPlaceOfDataFiles();
    void errorsInHandlersAreShown();
    void failingWindowSlotsShowTheirError_data();
    void failingWindowSlotsShowTheirError();
    void exitClosesAndRemovesTemporaryScript();
    void addFolderTellsNamesThatAreNotUtf8();

private:
    using Started = StartedMainWindow;
    Started start(const TempAppFolder &app);
    QStringList errors_;
};

// The sink has to be in place before a test calls start(), as several tests count the messages
// that come from start-up itself.
void TestMainWindow::init()
{
    errors_.clear();
    SetErrorSink([this](const QString &text) { errors_ << text; });
}

// The sink captures this object, so it is not left set between tests. A test's window is a local
// and is gone by now, so its last messages were still caught.
void TestMainWindow::cleanup() { SetErrorSink({}); }

// The folder must outlive the returned window, which goes on reading and writing there. Tests
// therefore declare the TempAppFolder first, and so it is destroyed last.
TestMainWindow::Started TestMainWindow::start(const TempAppFolder &app)
{
    return StartMainWindow(app);
}

namespace {

// Ends an edit of a line field as a person does, with the Return key.
void EndEditing(QLineEdit *edit)
{
    // setText() alone does not end an edit; Return makes the line edit emit editingFinished.
    QTest::keyClick(edit, Qt::Key_Return);
}

// Reads the file rather than the window, so it tells what has really been stored. "none" comes
// back when the key is absent, which keeps that case apart from an empty value.
QString StoredOutputFolder(const TempAppFolder &app)
{
    return IniFile(app.file("config.ini")).ReadString(u"setting", u"outputFolder", "none");
}

} // namespace

// The sizes and places are exact numbers on purpose: a change to the layout has to be made here as
// well.
void TestMainWindow::frame()
{
    TempAppFolder app;
    auto s = start(app);
    TfrmMain &m = *s.main;
    // Its default size is its least; it may grow.
    QCOMPARE(m.centralWidget()->size(), QSize(472, 495));
    QCOMPARE(m.centralWidget()->minimumSize(), QSize(472, 495));
    // At the start the window is exactly as high as it may get at the least, so it can be made
    // larger but not smaller.
    QCOMPARE(m.minimumSize().height(), m.height());
    QVERIFY(m.maximumSize().width() > m.width());
    QVERIFY(m.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(m.windowFlags() & Qt::WindowMinimizeButtonHint);
    // Each area where it lies in the client area, whatever frame holds it.
    const QList<std::pair<QString, QRect>> areas = {
        {"listViewFiles", {2, 2, 463, 137}},     {"groupBoxButtons", {2, 140, 463, 38}},
        {"groupBoxStatus", {2, 179, 463, 57}},   {"GroupBoxFormat", {3, 240, 462, 41}},
        {"groupBoxSettings", {2, 283, 463, 134}}, {"groupBoxOutput", {2, 417, 463, 39}},
        {"buttonConvert", {183, 459, 105, 33}},
    };
    for (const auto &[name, rect] : areas) {
        // The areas may have different parents, so each top left corner is mapped to the central
        // widget before comparing. The lowest, buttonConvert, ends at 459 + 33 = 492, within the
        // height of 495.
        const QWidget *widget = FindControl(&m, name);
        QCOMPARE(QRect(widget->mapTo(m.centralWidget(), QPoint()), widget->size()), rect);
    }
    QWidget *editPanel = FindControl(&m, "GroupBoxEditItem");
    QVERIFY(!editPanel->isVisible());
    // The edit panel is hidden at first, but its size is set already.
    QCOMPARE(editPanel->size(), QSize(453, 65));
    // Every child stays inside its parent: nothing clipped at the fixed size.
    for (QWidget *w : m.centralWidget()->findChildren<QWidget *>()) {
        // Windows of their own are not bound to a parent's area, and the edit panel was checked
        // above.
        if (w->isWindow() || !w->parentWidget() || w == editPanel)
            continue;
        // A child that is itself hidden may lie outside. isVisibleTo() asks whether it would show
        // if the main window did, so the result does not hang on the window being on screen.
        QVERIFY2(w->parentWidget()->rect().contains(w->geometry()) || !w->isVisibleTo(&m),
                 qPrintable(w->objectName()));
    }
    QCOMPARE(FindControl<QLineEdit>(&m, "editOutputFolder")->isReadOnly(), false);
    QCOMPARE(FindControl<QComboBox>(&m, "ComboBoxAspect")->count(), 3);
    QCOMPARE(FindControl<QComboBox>(&m, "ComboBoxAspect")->currentText(), QStringLiteral("auto"));
    // The codec can only be picked from the list, while a bitrate may also be typed.
    QVERIFY(!FindControl<QComboBox>(&m, "ComboBoxVideoCodec")->isEditable());
    QVERIFY(FindControl<QComboBox>(&m, "comboBoxVideoBitrate")->isEditable());
}

void TestMainWindow::menus()
{
    TempAppFolder app;
    auto s = start(app);
    TfrmMain &m = *s.main;
    // Turns a menu into a list of object names, with "-" for a separator and the submenu's own
    // name for an entry that opens one. Names do not change with the language, so one comparison
    // covers both content and order.
    const auto texts = [](QMenu *menu) {
        QStringList out;
        for (QAction *a : menu->actions())
            out << (a->isSeparator() ? "-" : a->menu() ? a->menu()->objectName() : a->objectName());
        return out;
    };
    const auto menu = [&](const char *name) { return FindControl<QMenu>(&m, name); };
    QCOMPARE(texts(menu("N_1")), (QStringList{"ActionFileAdd", "ActionFileBatchAdd", "ActionFileDelete",
                                              "ActionFileClearAll", "ActionRemoveConverted", "-",
                                              "ActionFileMoveUp",
                                              "ActionFileMoveDown", "-", "ActionConvertNow",
                                              "ActionPause", "N_SimultaneousJobs", "N_WhenDone", "-",
                                              "ActionExit"}));
    QCOMPARE(texts(menu("N_WhenDone")),
             (QStringList{"N_WhenDoneNothing", "N_WhenDoneQuit", "N_WhenDoneSuspend",
                          "N_WhenDonePowerOff", "-", "N_WhenDoneEvenAfterFailures"}));
    QCOMPARE(texts(menu("popupMenuFiles")),
             (QStringList{"ActionFileAdd", "ActionFileBatchAdd", "ActionFileDelete",
                          "ActionFileClearAll", "ActionRemoveConverted", "-", "ActionFileMoveUp",
                          "ActionFileMoveDown", "-", "ActionPause", "-", "ActionOpenOutput",
                          "ActionShowInFolder", "ActionResumeJob", "ActionRetryJob"}));
    // Index 6 is the seventh entry, so this checks the number of skins and also one place in their
    // order.
    QCOMPARE(menu("N_Skin")->actions().size(), 18);
    QCOMPARE(menu("N_Skin")->actions().at(6)->text(), QStringLiteral("MP10"));
    QCOMPARE(texts(menu("N_Help")), (QStringList{"N_LocalHelp", "N_HomePage", "N_Support", "N_FeedBack",
                                                 "N_Update"}));
    QStringList bar;
    for (QAction *a : m.menuBar()->actions())
        bar << a->menu()->objectName();
    QCOMPARE(bar, (QStringList{"N_1", "N_Skin", "N_Tools", "N_Help"}));
    // Buttons show their action's caption and run it.
    auto *addButton = FindControl<QPushButton>(&m, "buttonAdd");
    QCOMPARE(addButton->text(), FindControl<QAction>(&m, "ActionFileAdd")->text());
    QCOMPARE(addButton->text(), QStringLiteral("&Add"));
    auto *moveDown = FindControl<QAction>(&m, "ActionFileMoveDown");
    auto *moveDownButton = FindControl<QPushButton>(&m, "buttonMoveDown");
    int triggered = 0;
    // Counts how often the action runs, to show that one click on the button triggers it exactly
    // once.
    connect(moveDown, &QAction::triggered, this, [&] { ++triggered; });
    // The list is empty in this test, so the action is switched on by hand; a disabled one would
    // ignore the click.
    moveDown->setEnabled(true);
    QTest::mouseClick(moveDownButton, Qt::LeftButton);
    QCOMPARE(triggered, 1);
    // The button has to follow its action's state, as nothing here disables the button itself.
    moveDown->setEnabled(false);
    QVERIFY(!moveDownButton->isEnabled());
}

// Follows the output folder from a config without one, through the default chosen at the first
// show, to a folder the user enters.
void TestMainWindow::firstShowLoadsLanguageAndFolder()
{
    TempAppFolder app;
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    TfrmMain &m = *s.main;
    QCOMPARE(m.windowTitle(), QStringLiteral("Taviro Video Converter"));
    QCOMPARE(AppTitle(), QStringLiteral("Taviro"));
    QCOMPARE(FindControl<QLabel>(&m, "labelCurrentInfo")->text(), QStringLiteral("Ready"));
    QCOMPARE(FindControl<TFrmBatchAdd>(&m, "FrmBatchAdd")->windowTitle(), QStringLiteral("Add Folder"));
    // No stored folder: the default is shown and written at once.
    const QString shown = FindControl<QLineEdit>(&m, "editOutputFolder")->text();
    // The default has to be a real choice, neither empty nor the built-in "C:\".
    QVERIFY(!shown.isEmpty() && shown != QStringLiteral("C:\\"));
    QCOMPARE(IniFile(app.file("config.ini")).ReadString(u"setting", u"outputFolder", {}), shown);
    // Writing the folder must leave the lines already in the file as they were and add its own
    // after them.
    QVERIFY(app.config().startsWith("[setting]\ndisplayHelpDialog=0\n"));
    // A later change is written once its edit ends.
    const QString typed = app.file("out put");
    // The folder is made first, since one that does not exist would be refused and not stored.
    QDir().mkpath(typed);
    FindControl<QLineEdit>(&m, "editOutputFolder")->setText(typed);
    EndEditing(FindControl<QLineEdit>(&m, "editOutputFolder"));
    QCOMPARE(IniFile(app.file("config.ini")).ReadString(u"setting", u"outputFolder", {}), typed);
    // Showing again does not reload or rewrite.
    m.hide();
    m.show();
    // A second show must not run the first-show work again, which could put another folder over
    // the typed one.
    QCOMPARE(FindControl<QLineEdit>(&m, "editOutputFolder")->text(), typed);
    QVERIFY(errors_.isEmpty());
}

void TestMainWindow::outputFolderStoredWhenEditingEnds_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("Return key") << "return";
    QTest::newRow("focus moves on") << "focus";
    QTest::newRow("Convert pressed") << "convert";
}

// Each way of finishing the edit must store the folder, and nothing may be stored before that.
void TestMainWindow::outputFolderStoredWhenEditingEnds()
{
    QFETCH(QString, end);
    TempAppFolder app;
    const QString before = app.file("before"), after = app.file("after");
    QDir().mkpath(before);
    QDir().mkpath(after);
    app.writeConfig("[setting]\ndisplayHelpDialog=0\noutputFolder=" + before.toUtf8() + "\n");
    auto s = start(app);
    auto *edit = FindControl<QLineEdit>(s.main, "editOutputFolder");
    QCOMPARE(edit->text(), before);
    // Focus moves between controls only in the active window, and the "focus" row depends on such
    // a move.
    s.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.main.get()));
    // Nothing is stored while the edit goes on.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, after);
    QCOMPARE(edit->text(), after);
    // All characters are typed by now, yet the file still holds the old folder. Storing at each
    // key would write half-typed paths.
    QCOMPARE(StoredOutputFolder(app), before);

    if (end == "return") {
        EndEditing(edit);
    } else if (end == "focus") {
        FindControl<QPushButton>(s.main, "buttonConvert")->setFocus();
        QTRY_VERIFY(!edit->hasFocus());
    } else {
        // The run takes the folder the field shows, and the file holds it.
        WriteFileBytes(app.file("clip.avi"), "not a video");
        // In this row neither Return nor a change of focus ends the edit, so starting the run has
        // to store the folder by itself. The job gives the run something to work on.
        s.main->AddJobFile(app.file("clip.avi"));
        FindControl<QAction>(s.main, "ActionConvertNow")->trigger();
    }
    QCOMPARE(StoredOutputFolder(app), after);
    // The clip of the "convert" row is not a video, so its run may report an error. Only the other
    // two rows must stay silent.
    if (end != "convert")
        QVERIFY(errors_.isEmpty());
}

void TestMainWindow::chineseCaptions()
{
    TempAppFolder app;
    app.writeConfig("[common]\nlanguage=1\n[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    QCOMPARE(s.main->windowTitle(), QStringLiteral("Taviro 视频转换器"));
    QCOMPARE(FindControl<QLabel>(s.main, "labelCurrentInfo")->text(), QStringLiteral("准备就绪"));
    QCOMPARE(FindControl<QMenu>(s.main, "N_Help")->title(), QStringLiteral("帮助(&H)"));
}

// The stored folder equals the built-in value but is still a stored one. It must be shown as it
// is, and the file must stay the same byte for byte, unlike a config that lacks the key.
void TestMainWindow::storedFolderEqualToBuiltInWritesNothing()
{
    TempAppFolder app;
    const QByteArray config("[setting]\noutputFolder=C:\\\ndisplayHelpDialog=0\n");
    app.writeConfig(config);
    auto s = start(app);
    QCOMPARE(FindControl<QLineEdit>(s.main, "editOutputFolder")->text(), QStringLiteral("C:\\"));
    QCOMPARE(app.config(), config);
}

void TestMainWindow::engineExtractedAtShowOnlyWhenMissing()
{
    const QByteArray engine("engine bytes");
    char count[4];
    // The carrier ends with a little-endian count that covers the engine and the count's own four
    // bytes. Here that is 12 + 4 = 16, so in a file of 4 + 12 + 4 = 20 bytes the engine starts at
    // offset 4, right after "head".
    qToLittleEndian<qint32>(engine.size() + 4, count);
    {
        TempAppFolder app;
        // The length 4 has to be given, because the count contains zero bytes and has no
        // terminator.
        WriteFileBytes(app.file(kCarrierFileName), "head" + engine + QByteArray(count, 4));
        auto s = start(app);
        QCOMPARE(ReadFileBytes(app.file(kEngineFileName)), engine);
    }
    {
        TempAppFolder app;
        WriteFileBytes(app.file(kCarrierFileName), "head" + engine + QByteArray(count, 4));
        // An engine file that is already there must keep its content, even with a carrier beside
        // it.
        WriteFileBytes(app.file(kEngineFileName), "present");
        auto s = start(app);
        QCOMPARE(ReadFileBytes(app.file(kEngineFileName)), QByteArray("present"));
    }
    {
        TempAppFolder app; // neither file: start-up completes silently
        auto s = start(app);
        QVERIFY(!QFile::exists(app.file(kEngineFileName)));
        QVERIFY(errors_.isEmpty());
    }
}

// With nothing stored the dialog is shown; both 0 and 2 keep it closed.
void TestMainWindow::welcomeAtFirstPaint_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("shown");
    QTest::newRow("default") << QByteArray() << true;
    QTest::newRow("off") << QByteArray("[setting]\ndisplayHelpDialog=0\n") << false;
    QTest::newRow("2") << QByteArray("[setting]\ndisplayHelpDialog=2\n") << false;
}

void TestMainWindow::welcomeAtFirstPaint()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, shown);
    TempAppFolder app;
    app.writeConfig(config);
    auto s = start(app);
    // The dialog exists as a child of the window in every row, so the test asks whether it is
    // visible, not whether it can be found.
    QCOMPARE(FindControl<TfrmHelpDialog>(s.main, "frmHelpDialog")->isVisible(), shown);
    if (shown)
        QVERIFY(!FindControl<TfrmHelpDialog>(s.main, "frmHelpDialog")->isModal());
}

void TestMainWindow::unwritableSettingsShowErrorAndGoOn()
{
    TempAppFolder app;
    // A folder in the place of config.ini can be neither read nor replaced.
    QFile::remove(app.file("config.ini"));
    QDir().mkpath(app.file("config.ini"));
    auto s = start(app);
    QCOMPARE(errors_.size(), 1);
    // The message names the settings file in the form that ConfigFile() returns.
    QCOMPARE(errors_.first(), QStringLiteral("Unable to write to %1").arg(s.common->ConfigFile()));
    // The write error ended that step only; later changes try again.
    QTemporaryDir elsewhere;
    // The new folder really exists, so the field accepts it and the second message can come only
    // from the failed write.
    FindControl<QLineEdit>(s.main, "editOutputFolder")->setText(elsewhere.path());
    EndEditing(FindControl<QLineEdit>(s.main, "editOutputFolder"));
    QCOMPARE(errors_.size(), 2);
    // The folder stays in the field although it could not be stored.
    QCOMPARE(FindControl<QLineEdit>(s.main, "editOutputFolder")->text(), elsewhere.path());
}

// An empty error column means that start-up must say nothing about the file. Otherwise exactly one
// message is expected.
void TestMainWindow::fifosInPlaceOfDataFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error"); // %1: the file's path
    // The settings file reads as missing, and is not replaced by a write.
    QTest::newRow("settings file") << "config.ini" << "Unable to write to %1";
    // A language file that cannot be read is like a missing one.
    QTest::newRow("language file") << "language/en.ini" << "";
    QTest::newRow("skin file") << "skins/Silver.ssk" << "Unable to read %1";
}

void TestMainWindow::fifosInPlaceOfDataFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, error);
    TempAppFolder app;
    const QString path = app.file(file);
    // The FIFO's parent folder may not exist yet, and mkfifo() makes only the last part of a path.
    // An existing file of that name has to go as well, or the call would fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    // Would block for ever in the open of the FIFO.
    auto s = start(app);
    QVERIFY(s.main->FirstPaintDone());
    QCOMPARE(errors_, error.isEmpty() ? QStringList() : QStringList{error.arg(QDir::toNativeSeparators(path))});
    QVERIFY(!FindControl<QLineEdit>(s.main, "editOutputFolder")->text().isEmpty());
    // The rest of start-up must still be done: the format list has one entry for each .pf file in
    // the profile folder.
    QCOMPARE(FindControl<QComboBox>(s.main, "ComboBoxFormatSelect")->count(), QDir(app.file("profile")).entryList({"*.pf"}).size());
    // The captions come from the language file, so without one the title stays empty.
    if (file.startsWith("language"))
        QCOMPARE(s.main->windowTitle(), QString());
    // The settings in memory hold usable values even when config.ini could not be read, and an
    // unreadable skin does not change the chosen index.
    QCOMPARE(s.common->settings().value(kSkinIndex), 10);
    QVERIFY(s.common->settings().value(kDisplayHelpDialog));
    // Nothing took its place.
    QVERIFY(!QFileInfo(path).isFile() && QFileInfo::exists(path));
}

void TestMainWindow::errorsInHandlersAreShown()
{
    TempAppFolder app;
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    // A slot connected as the window connects its own: the error is shown,
    // with the signal's arguments handed on as far as the slot takes them.
    QAction probe(s.main.get());
    // Triggering a checkable action flips it from off to on, so the signal carries true and the
    // second slot throws "on".
    probe.setCheckable(true);
    connectGuarded(&probe, &QAction::triggered, this, [] { throw TaviroError("boom"); });
    connectGuarded(&probe, &QAction::triggered, this,
                   [](bool checked) { throw TaviroError(checked ? "on" : "off"); });
    probe.trigger();
    // Both slots have run, in the order they were connected: each error is caught for its own
    // slot, so the first throw does not keep the second from being called.
    QCOMPARE(errors_, (QStringList{"boom", "on"}));
    QVERIFY(s.main->isVisible());
}

// The three rows are different kinds of control, a line edit, a menu action and a button, each
// with a handler that stores a setting.
void TestMainWindow::failingWindowSlotsShowTheirError_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("output folder field") << "editOutputFolder";
    QTest::newRow("skin menu entry") << "N_Skin3";
    QTest::newRow("welcome dialog's check box") << "CheckBoxDontDisplay";
}

void TestMainWindow::failingWindowSlotsShowTheirError()
{
    QFETCH(QString, control);
    TempAppFolder app;
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    // From now on no setting can be written: a folder stands in the file's place.
    QFile::remove(app.file("config.ini"));
    QDir().mkpath(app.file("config.ini"));
    // Each control reaches its handler through the window's own connection.
    QObject *target = s.main->findChild<QObject *>(control);
    QVERIFY(target);
    QTemporaryDir elsewhere;
    if (auto *edit = qobject_cast<QLineEdit *>(target)) {
        edit->setText(elsewhere.path());
        EndEditing(edit);
    } else if (auto *action = qobject_cast<QAction *>(target))
        action->trigger();
    else
        qobject_cast<QAbstractButton *>(target)->click();
    // Comparing the whole list shows that a failed write is told once and not repeated.
    QCOMPARE(errors_, QStringList{"Unable to write to " + s.common->ConfigFile()});
    // The handler's work ended there; the program goes on.
    QVERIFY(s.main->isVisible());
}

void TestMainWindow::exitClosesAndRemovesTemporaryScript()
{
    TempAppFolder app;
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    // The script lies in the system's temporary folder, not in the app folder, so the test puts
    // one there itself. Its content does not matter, only that it is gone after Exit.
    const QString script = QDir(QDir::tempPath()).filePath("v9o.avs");
    WriteFileBytes(script, "x");
    auto s = start(app);
    FindControl<QAction>(s.main, "ActionExit")->trigger();
    QVERIFY(!s.main->isVisible());
    QVERIFY(!QFile::exists(script));
}

// The files of a folder whose names are not UTF-8 cannot be listed (Qt cannot
// name them); Add Folder lists the others and names these in one message.
void TestMainWindow::addFolderTellsNamesThatAreNotUtf8()
{
    TempAppFolder app;
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    QTemporaryDir folder;
    // The names are put together as raw bytes and opened with the POSIX call, since a QString
    // could not carry them to the disk unchanged.
    const QByteArray root = QFile::encodeName(folder.path()) + '/';
    // In UTF-8 the byte E9 must be followed by continuation bytes, which "." is not, and FF never
    // occurs at all. Only a.avi has a name that can be listed.
    for (const QByteArray &name : {QByteArray("a.avi"), QByteArray("caf\xE9.avi"), QByteArray("\xFF.mp4")}) {
        const int fd = ::open((root + name).constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    auto s = start(app);
    // Sends the signal the Add Folder dialog would send, so the window's own handler runs without
    // the dialog being opened.
    emit FindControl<TFrmBatchAdd>(s.main, "FrmBatchAdd")->AddFolderRequested(folder.path(), true, "*");
    QTRY_COMPARE(errors_.size(), 1);
    QCOMPARE(s.main->jobList()->count(), 1);
    QCOMPARE(s.main->jobList()->row(0).path, folder.filePath("a.avi"));
    // The bytes that cannot be shown must appear in the message as a backslash, an x and two
    // capital hex digits.
    for (const QString &shown : {folder.path() + "/caf\\xE9.avi", folder.path() + "/\\xFF.mp4"})
        QVERIFY2(errors_.first().contains(shown), qPrintable(errors_.first()));
    // Lets the calls already queued run before counting again, so a second message that comes late
    // would still be seen.
    const auto settled = AfterQueuedCalls();
    QTRY_VERIFY(*settled);
    QCOMPARE(errors_.size(), 1);
}

// The application object is made first and destroyed last, because widgets need one for as long as
// they live.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
