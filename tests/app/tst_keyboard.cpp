// The main window with the keyboard alone (Delete, Ctrl+O, F2 and Return on
// the list, Return and Escape in the edit panel, mnemonics), the ticked skin,
// and the loose ends a newcomer meets: the empty list's words, the Add
// dialog's folder and words, the typed output folder, Browse's New Folder.
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/inifile.h"
#include "jobs/joblistmodel.h"
#include "jobs/joblistview.h"
#include "jobs/tfrmdirectory.h"
#include "support/testsupport.h"

#include <QAction>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

// Every test has a temporary app folder and a main window of its own. init() makes the folder, and
// the test calls start() itself, because the config, and in the skin test the skin files, must be
// in place before the window is built.
class TestKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void deleteRemovesTheSelectedJobOnlyFromTheList();
    void ctrlOOpensTheAddDialog();
    void editPanelByKeyboard_data();
    void editPanelByKeyboard();
    void mnemonicsAreUniqueAndShowNoStrayAmpersand_data();
    void mnemonicsAreUniqueAndShowNoStrayAmpersand();
    void skinMenuTicksTheStoredSkin();
    void emptyListSaysHowToAddFiles();
    void addDialogStartsInTheLastFolderAndSpeaksChinese();
    void typedOutputFolder_data();
    void typedOutputFolder();
    void browseStartsAtTheFieldAndMakesNewFolders();

private:
    // Text passed as config lands behind the [setting] section that start() writes, so anything
    // for another section has to begin with its own header, as in "[skin]\nskin=3\n".
    void start(const QByteArray &config = {});
    void activate();
    QString addJob(const QString &name);
    QTreeView *list() const { return FindControl<QTreeView>(main_, "listViewFiles"); }
    JobListView *listView() const { return FindControl<JobListView>(main_, "jobListView"); }

    // The order of these three matters: members are destroyed from the last to the first, so the
    // window goes before the common object and both before the folder they run on. cleanup() keeps
    // the same order.
    std::unique_ptr<TempAppFolder> app_;
    std::unique_ptr<TfrmCommon> common_;
    std::unique_ptr<TfrmMain> main_;
    // Messages the error sink has caught in the current test. Tests compare it with an empty list
    // or an exact count, so an unexpected message fails them too.
    QStringList errors_;
};

// Runs before each test and before each data row. The sink is set before there is a window, so
// errors from start-up are caught as well.
void TestKeyboard::init()
{
    errors_.clear();
    SetErrorSink([this](const QString &text) { errors_ << text; });
    app_ = std::make_unique<TempAppFolder>();
    // start() names this folder as the stored output folder, so it has to exist by then.
    QDir().mkpath(app_->file("out"));
}

// The sink goes last: it captures this object, and until it is taken off it still collects what
// the window reports while it is destroyed.
void TestKeyboard::cleanup()
{
    main_.reset();
    common_.reset();
    app_.reset();
    SetErrorSink({});
}

// Writes config.ini and only then builds the window, which reads its settings as it comes up.
// displayHelpDialog=0 keeps the welcome dialog closed, so that it cannot take the focus from the
// control under test.
void TestKeyboard::start(const QByteArray &config)
{
    app_->writeConfig("[setting]\ndisplayHelpDialog=0\noutputFolder=" + app_->file("out").toUtf8() + "\n"
                      + config);
    StartedMainWindow started = StartMainWindow(*app_);
    common_ = std::move(started.common);
    main_ = std::move(started.main);
    QVERIFY(main_->FirstPaintDone());
}

// Shortcuts answer in the active window only.
void TestKeyboard::activate()
{
    main_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));
}

// The content is no real media, since these tests need a row in the list and never convert it. The
// returned path is what row(n).path is compared with.
QString TestKeyboard::addJob(const QString &name)
{
    const QString path = app_->file(name);
    WriteFileBytes(path, "not a clip");
    main_->AddJobFile(path);
    return path;
}

void TestKeyboard::deleteRemovesTheSelectedJobOnlyFromTheList()
{
    start();
    activate();
    addJob("a.avi");
    const QString b = addJob("b.avi");
    listView()->SelectRow(0);
    // In a text field Delete deletes text, not a job.
    auto *folder = FindControl<QLineEdit>(main_, "editOutputFolder");
    // With the cursor at 0, Delete takes the character to its right, so the field must then show
    // the text from its second character on, while both jobs stay.
    folder->setFocus();
    folder->setCursorPosition(0);
    const QString text = folder->text();
    QTest::keyClick(folder, Qt::Key_Delete);
    QCOMPARE(folder->text(), text.mid(1));
    QCOMPARE(main_->jobList()->count(), 2);
    // The full path goes back in before the focus moves to the list, because leaving the field
    // ends its edit. Without its first character the path would be judged as a new folder, and an
    // error could spoil the check at the end.
    folder->setText(text);

    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Delete);
    // a.avi was row 0. Once it is gone b.avi moves up, so row 0 must now hold the path kept in b.
    QCOMPARE(main_->jobList()->count(), 1);
    QCOMPARE(main_->jobList()->row(0).path, b);
    // Nothing selected: nothing goes.
    QTest::keyClick(list(), Qt::Key_Delete);
    QCOMPARE(main_->jobList()->count(), 1);
    QVERIFY(errors_.isEmpty());
}

// keyClick() returns while the dialog is still open, so the dialog must not block its caller; the
// test can then find it, look at it and reject it from the same thread.
void TestKeyboard::ctrlOOpensTheAddDialog()
{
    start();
    activate();
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_O, Qt::ControlModifier);
    auto *dialog = main_->findChild<QFileDialog *>("JobFileDialog");
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    dialog->reject();
    // The dialog need not be gone the moment reject() returns, so this waits with the event loop
    // running.
    QTRY_VERIFY(!main_->findChild<QFileDialog *>("JobFileDialog"));
}

// Both keys must do the same, so the whole test runs once for each. The key is stored as a plain
// int and cast back to Qt::Key where it is pressed.
void TestKeyboard::editPanelByKeyboard_data()
{
    QTest::addColumn<int>("openKey");
    QTest::newRow("F2") << int(Qt::Key_F2);
    QTest::newRow("Return") << int(Qt::Key_Return);
}

// Two jobs are needed to prove that the panel opens the current row, not simply the first, and
// that storing changes that row alone.
void TestKeyboard::editPanelByKeyboard()
{
    QFETCH(int, openKey);
    start();
    activate();
    addJob("a.avi");
    const QString b = addJob("b.avi");
    auto *panel = FindControl<QGroupBox>(main_, "GroupBoxEditItem");
    auto *startField = FindControl<QLineEdit>(main_, "MaskEditFileStartTime");
    list()->setFocus();
    // The arrow keys move the current row; the key opens that row.
    QTest::keyClick(list(), Qt::Key_Down);
    // Two presses end on row 1, the last of the two rows, whether the first press lands on row 0
    // or already goes past it.
    QTest::keyClick(list(), Qt::Key_Down);
    QCOMPARE(listView()->SelectedRow(), 1);
    QTest::keyClick(list(), Qt::Key(openKey));
    QVERIFY(panel->isVisible());
    QCOMPARE(FindControl<QLabel>(main_, "LabelEditItemFileName")->text(), b);
    // The start time has the focus as soon as the panel opens, so typing can begin without the
    // mouse.
    QVERIFY(startField->hasFocus());

    // Escape with nothing changed closes the panel and keeps the job.
    QTest::keyClick(startField, Qt::Key_Escape);
    QVERIFY(!panel->isVisible());
    // The focus has to return to the list, or the next F2 or Return of a real user would go
    // nowhere useful.
    QVERIFY(list()->hasFocus());
    QCOMPARE(main_->jobList()->row(1).start, QStringLiteral("00:00:00"));

    // Return stores what was typed.
    QTest::keyClick(list(), Qt::Key(openKey));
    QVERIFY(startField->hasFocus());
    startField->setCursorPosition(0);
    // The hour is typed with one digit over the "00:00:00" already there, from position 0. The job
    // must still end up with the two-digit form "00:01:05".
    QTest::keyClicks(startField, "0:01:05");
    QTest::keyClick(startField, Qt::Key_Return);
    QVERIFY(!panel->isVisible());
    QCOMPARE(main_->jobList()->row(1).start, QStringLiteral("00:01:05"));
    QCOMPARE(main_->jobList()->row(0).start, QStringLiteral("00:00:00"));
    QVERIFY(list()->hasFocus());
    QVERIFY(errors_.isEmpty());
}

// The captions, and so their letters, differ by language; a clash may exist in one and not in the
// other. In config.ini 2 selects English and 1 Chinese.
void TestKeyboard::mnemonicsAreUniqueAndShowNoStrayAmpersand_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::newRow("English") << QByteArray("2");
    QTest::newRow("Chinese") << QByteArray("1");
}

void TestKeyboard::mnemonicsAreUniqueAndShowNoStrayAmpersand()
{
    QFETCH(QByteArray, language);
    start("[common]\nlanguage=" + language + "\n");
    // The letter after the one "&" of a caption; none when there is none.
    const auto mnemonic = [](const QString &caption) -> QChar {
        const qsizetype at = caption.indexOf(u'&');
        // Three kinds of caption give a null letter: no "&", an "&" at the very end, and more than
        // one "&". For "帮助(&H)" the mark is at index 3 and the result is H.
        if (at < 0 || at + 1 >= caption.size() || caption.indexOf(u'&', at + 1) >= 0)
            return {};
        // Upper case makes "&a" and "&A" count as the same letter, as they are the same key with
        // Alt.
        return caption.at(at + 1).toUpper();
    };
    // A caption without a usable letter fails just as a repeated letter does. The message names
    // the place and the caption, since one call checks many of them.
    const auto uniqueLetters = [&](const QStringList &captions, const QString &where) {
        QSet<QChar> seen;
        for (const QString &caption : captions) {
            const QChar letter = mnemonic(caption);
            QVERIFY2(!letter.isNull(), qPrintable(where + ": " + caption));
            QVERIFY2(!seen.contains(letter), qPrintable(where + ": " + caption));
            seen.insert(letter);
        }
    };
    // The menu bar with the main window's buttons (Alt+letter reaches both),
    // then each menu of its own.
    QStringList top;
    for (QAction *menu : main_->menuBar()->actions())
        top << menu->text();
    for (const char *button : {"buttonAdd", "buttonDelete", "buttonClearAll", "buttonMoveUp",
                               "buttonMoveDown", "buttonConvert", "BitBtnOutput"})
        top << FindControl<QPushButton>(main_, button)->text();
    uniqueLetters(top, "menu bar and buttons");
    // Each menu starts with an empty list, as a letter has to be unique only among the entries
    // that are open together. Separators have no caption and are left out.
    for (const char *name : {"N_1", "N_Help", "N_SimultaneousJobs", "N_WhenDone"}) {
        QStringList entries;
        for (QAction *action : FindControl<QMenu>(main_, name)->actions()) {
            if (!action->isSeparator())
                entries << action->text();
        }
        uniqueLetters(entries, name);
    }
    // Titles and messages carry no "&": the window's, the dialogs', the list's words.
    QStringList shown{main_->windowTitle(), listView()->placeholderText(),
                      FindControl<QLabel>(main_, "labelCurrentInfo")->text()};
    // Dialogs that are already children of the window are checked without being opened, because
    // their titles can be read while they are hidden.
    for (QDialog *dialog : main_->findChildren<QDialog *>())
        shown << dialog->windowTitle();
    for (const QString &text : shown)
        QVERIFY2(!text.contains(u'&'), qPrintable(text));
    QVERIFY(errors_.isEmpty());
}

// The skin files must be in the app folder before the window starts with stored skin 3. Choosing
// another skin has to move the tick, not add a second one.
void TestKeyboard::skinMenuTicksTheStoredSkin()
{
    CopyTree(SourceDir() + "/data/skins", app_->file("skins"));
    start("[skin]\nskin=3\n");
    // Returns the names of all ticked entries rather than the first, so that no tick and two ticks
    // both fail the comparison.
    const auto ticked = [this] {
        QStringList names;
        for (QAction *item : FindControl<QMenu>(main_, "N_Skin")->actions()) {
            if (item->isChecked())
                names << item->objectName();
        }
        return names;
    };
    QCOMPARE(ticked(), QStringList{"N_Skin3"});
    FindControl<QAction>(main_, "N_Skin7")->trigger();
    QCOMPARE(ticked(), QStringList{"N_Skin7"});
    QVERIFY(errors_.isEmpty());
}

// Asks the view whether its words are shown and also looks at the painted pixels, so a flag that
// is right while nothing is drawn would be noticed.
void TestKeyboard::emptyListSaysHowToAddFiles()
{
    start();
    QWidget *viewport = list()->viewport();
    // The words stand in the middle of the view; rows start at its top.
    const auto middleHasInk = [viewport] {
        const QImage image = viewport->grab().toImage();
        const QRect middle(0, image.height() / 3, image.width(), image.height() / 3);
        // A pixel near the lower left corner stands for the bare background; any pixel in the
        // middle that differs from it counts as ink.
        const QRgb base = image.pixel(2, image.height() - 3);
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            for (int x = middle.left(); x <= middle.right(); ++x) {
                if (image.pixel(x, y) != base)
                    return true;
            }
        }
        return false;
    };
    QCOMPARE(listView()->placeholderText(),
             QStringLiteral("Drop video or audio files here, or click Add (Ctrl+O) to choose them."));
    QVERIFY(listView()->IsPlaceholderShown());
    QVERIFY(middleHasInk());
    addJob("a.avi");
    QVERIFY(!listView()->IsPlaceholderShown());
    QVERIFY(!middleHasInk());
    // Emptying the list must bring the words back in the same window, not only at the next start.
    main_->jobList()->ClearJobs();
    QVERIFY(listView()->IsPlaceholderShown());
    QVERIFY(middleHasInk());
}

void TestKeyboard::addDialogStartsInTheLastFolderAndSpeaksChinese()
{
    start("[common]\nlanguage=1\n");
    QCOMPARE(listView()->placeholderText(),
             QStringLiteral("把视频或音频文件拖放到这里，或点击“添加”（Ctrl+O）选择文件。"));
    QTemporaryDir sources;
    WriteFileBytes(sources.filePath("a.avi"), "x");
    FindControl<QAction>(main_, "ActionFileAdd")->trigger();
    auto *dialog = FindControl<QFileDialog>(main_, "JobFileDialog");
    QCOMPARE(dialog->windowTitle(), QStringLiteral("打开视频文件"));
    const QStringList filters = dialog->nameFilters();
    // The exact count guards against an entry being lost or doubled. The checks after it cover
    // translated entries and one, "CD Audio", that stays English in the Chinese list too.
    QCOMPARE(filters.size(), 41);
    QVERIFY(filters.first().startsWith(QStringLiteral("支持的文件 (*.3gp ")));
    QVERIFY(filters.contains(QStringLiteral("AVI 文件 (*.avi)")));
    QVERIFY(filters.contains(QStringLiteral("所有文件 (*)")));
    QVERIFY(filters.contains(QStringLiteral("CD Audio (*.cda)")));
    dialog->setDirectory(sources.path());
    dialog->selectFile(sources.filePath("a.avi"));
    // QFileDialog makes accept() protected, while in QDialog it is public. The call through the
    // base class is virtual, so it still runs the file dialog's own accept().
    static_cast<QDialog *>(dialog)->accept();
    QCOMPARE(main_->jobList()->count(), 1);
    // Read from the file on disk with a fresh IniFile, so a folder remembered only in memory would
    // not pass. It is stored with native separators.
    QCOMPARE(IniFile(app_->file("config.ini")).ReadString(u"setting", u"addFilesFolder", {}),
             QDir::toNativeSeparators(sources.path()));
    QTRY_VERIFY(!main_->findChild<QFileDialog *>("JobFileDialog"));

    // The next Add starts there, also after a restart.
    main_.reset();
    common_.reset();
    // start() must not be used for this second run: it writes config.ini anew, and the folder just
    // remembered would be lost with the old content.
    StartedMainWindow started = StartMainWindow(*app_);
    common_ = std::move(started.common);
    main_ = std::move(started.main);
    FindControl<QAction>(main_, "ActionFileAdd")->trigger();
    dialog = FindControl<QFileDialog>(main_, "JobFileDialog");
    QCOMPARE(dialog->directory().absolutePath(), QDir(sources.path()).absolutePath());
    dialog->reject();
    QVERIFY(errors_.isEmpty());
}

void TestKeyboard::typedOutputFolder_data()
{
    QTest::addColumn<QString>("typed"); // relative to the app folder unless absolute
    QTest::addColumn<bool>("taken");
    QTest::newRow("existing folder") << "made" << true;
    QTest::newRow("blanks around it") << " made " << true;
    QTest::newRow("missing folder") << "missing" << false;
    QTest::newRow("missing parent") << "missing/deeper" << false;
    QTest::newRow("a file") << "file.txt" << false;
    // The "=" is not typed. It tells the test to enter "made" as it stands, which is refused
    // although a folder of that name lies in the app folder.
    QTest::newRow("relative path") << "=made" << false;
}

// A folder that is taken shows in the field and in config.ini without the blanks around it. A
// refused one gives a single message, puts the folder in use back into the field and leaves
// config.ini unchanged byte for byte.
void TestKeyboard::typedOutputFolder()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    start();
    QDir().mkpath(app_->file("made"));
    WriteFileBytes(app_->file("file.txt"), "x");
    const QString inUse = app_->file("out");
    const QByteArray config = app_->config();
    // "made" becomes the app folder's path plus "/made", " made " becomes that same path with a
    // blank on each side, and "=made" becomes the bare word "made".
    const QString path = typed.startsWith(u'=') ? typed.mid(1)
        : typed.startsWith(u' ')            ? u' ' + app_->file(typed.trimmed()) + u' '
                                            : app_->file(typed);
    auto *field = FindControl<QLineEdit>(main_, "editOutputFolder");
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, path);
    QTest::keyClick(field, Qt::Key_Return);
    if (taken) {
        QCOMPARE(field->text(), path.trimmed());
        QCOMPARE(IniFile(app_->file("config.ini")).ReadString(u"setting", u"outputFolder", {}),
                 path.trimmed());
        QVERIFY(errors_.isEmpty());
    } else {
        QCOMPARE(errors_.size(), 1);
        // The message must quote the path just as it was typed, so the user can see which entry
        // was refused.
        QVERIFY2(errors_.first().contains(u'"' + path + u'"'), qPrintable(errors_.first()));
        QCOMPARE(field->text(), inUse);
        QCOMPARE(app_->config(), config);
        // Leaving the field afterwards tells nothing more.
        FindControl<QPushButton>(main_, "buttonAdd")->setFocus();
        QCOMPARE(errors_.size(), 1);
    }
}

void TestKeyboard::browseStartsAtTheFieldAndMakesNewFolders()
{
    start();
    QTemporaryDir target;
    const QString folder = QDir::toNativeSeparators(target.path());
    auto *field = FindControl<QLineEdit>(main_, "editOutputFolder");
    field->setText(folder);
    // Return ends the edit, so the folder is in use before Browse opens and the dialog can start
    // at it.
    QTest::keyClick(field, Qt::Key_Return);
    FindControl<QAction>(main_, "ActionSetDirectory")->trigger();
    auto *dialog = FindControl<TFrmDirectory>(main_, "FrmDirectory");
    QCOMPARE(dialog->SelectedFolder(), folder);

    // Makes a folder in the selected one and selects it.
    const auto makeFolder = [&](const QString &name) {
        FindControl<QPushButton>(dialog, "ButtonNewFolder")->click();
        auto *ask = FindControl<QInputDialog>(dialog, "NewFolderDialog");
        QVERIFY(ask->isVisible());
        ask->setTextValue(name);
        ask->accept();
        // Waiting until the name dialog is gone keeps the next call from finding the old one under
        // the same name.
        QTRY_VERIFY(!dialog->findChild<QInputDialog *>("NewFolderDialog"));
    };
    makeFolder("new one");
    const QString made = QDir(target.path()).filePath("new one");
    QVERIFY(QFileInfo(made).isDir());
    QCOMPARE(dialog->SelectedFolder(), QDir::toNativeSeparators(made));
    QVERIFY(errors_.isEmpty());

    // The same name again, and a name that is not one folder: each told, naming it.
    QVERIFY(dialog->SelectFolder(folder));
    // The first run left "new one" selected, so the parent had to be selected again. Otherwise
    // this folder would be made inside the first one and no names would clash.
    makeFolder("new one");
    QCOMPARE(errors_, QStringList{"There is already a file or folder \"" + QDir::toNativeSeparators(made) + "\"."});
    // "a/b" would be two folders, one in the other. It must be refused as a whole, so not even "a"
    // may be left behind, and the selection stays where it was.
    makeFolder("a/b");
    QCOMPARE(errors_.size(), 2);
    QVERIFY(errors_.last().startsWith("The folder \"" + QDir::toNativeSeparators(target.filePath("a/b")) + "\" could not be made"));
    QVERIFY(!QFileInfo::exists(target.filePath("a")));
    QCOMPARE(dialog->SelectedFolder(), folder);

    QVERIFY(dialog->SelectFolder(made));
    // OK hands the selected folder to the output field of the main window, in native form.
    dialog->ButtonOKClick();
    QCOMPARE(field->text(), QDir::toNativeSeparators(made));
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
