// The Help and Tools menus, the updater and the welcome dialog.
#include "app/tfrmcommon.h"
#include "app/tfrmhelpdialog.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "support/testsupport.h"
#include "support/urlrecorder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {
// The Other Products menu's entries, N_Product1 .. N_Product7.
QList<QAction *> productEntries(const TfrmMain &window)
{
    QList<QAction *> entries;
    // Counting upwards makes the index in the list one less than the number in the name: at(1) is
    // N_Product2 and at(4) is N_Product5.
    for (int number = 1; number <= 7; ++number)
        entries << FindControl<QAction>(&window, QStringLiteral("N_Product%1").arg(number));
    return entries;
}
} // namespace

class TestHelpLinks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void helpMenuOpensLinks_data();
    void helpMenuOpensLinks();
    void productEntriesFollowTheirPages();
    void manualCoversEveryCommand_data();
    void manualCoversEveryCommand();

    void welcomeCheckBoxWritesAtEveryChange_data();
    void welcomeCheckBoxWritesAtEveryChange();
    void welcomeButtonsAndCloseBoxHide();
    void welcomeWriteErrorKeepsDialogOpen();
    void welcomeTurnedOffStaysOff();

    void updaterMissingStillCloses();
    void updaterStartedWithoutShell();
    void updaterEndsTheProgram();

private:
    using Started = StartedMainWindow;
    Started start(const TempAppFolder &app);
    // Messages that reached the error sink since init(), in order; many tests end by checking that
    // there are none.
    QStringList errors_;
    // The addresses the program asked the desktop to open, in order. One recorder serves all the
    // tests.
    UrlRecorder recorder_;
};

void TestHelpLinks::init()
{
    // One test object runs every test and data row, so both records must be emptied here.
    // Otherwise the count of 5 in helpMenuOpensLinks() would include the links of earlier rows.
    errors_.clear();
    recorder_.opened.clear();
    SetErrorSink([this](const QString &text) { errors_ << text; });
}

void TestHelpLinks::cleanup()
{
    // The sink captures this object, so it is taken back after each test, even a failed one.
    SetErrorSink({});
}

TestHelpLinks::Started TestHelpLinks::start(const TempAppFolder &app)
{
    return StartMainWindow(app);
}

void TestHelpLinks::helpMenuOpensLinks_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("manual");
    QTest::newRow("English") << QByteArray("[common]\nlanguage=2\n") << "Taviro.html";
    QTest::newRow("Chinese") << QByteArray("[common]\nlanguage=1\n") << "Taviro_gb.html";
    // A value that is neither 1 nor 2 must lead to the English manual, not to none.
    QTest::newRow("other language value") << QByteArray("[common]\nlanguage=7\n") << "Taviro.html";
}

void TestHelpLinks::helpMenuOpensLinks()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, manual);
    TempAppFolder app;
    // Only the row's own manual is copied, so the file check further down fails if the program
    // picks the other language's manual.
    app.copyFromBuild(manual);
    // The row's config ends in a line break, so [setting] starts on a line of its own.
    app.writeConfig(config + "[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    TfrmMain &m = *s.main;
    const TfrmCommon &c = *s.common;
    // The order here is the order of the expected list: manual, home page, support mail, feedback
    // page.
    for (QAction *item : {FindControl<QAction>(&m, "N_LocalHelp"), FindControl<QAction>(&m, "N_HomePage"), FindControl<QAction>(&m, "N_Support"), FindControl<QAction>(&m, "N_FeedBack")})
        item->trigger();
    QCOMPARE(recorder_.opened,
             (QList<QUrl>{QUrl::fromLocalFile(app.file(manual)), QUrl(c.HomePage()),
                          QUrl(c.SupportMail()), QUrl(c.FeedbackPage())}));
    // The comparison above takes its addresses from the program itself and would accept any text
    // there. This makes sure that the support entry starts a mail rather than a web page.
    QCOMPARE(recorder_.opened.at(2).scheme(), QStringLiteral("mailto"));
    QVERIFY(QFile::exists(recorder_.opened.at(0).toLocalFile()));
    // A missing manual is the desktop's business: no message from the program.
    QFile::remove(app.file(manual));
    FindControl<QAction>(&m, "N_LocalHelp")->trigger();
    // Four links from the loop and this one make 5: the address is handed to the desktop although
    // the file is gone.
    QCOMPARE(recorder_.opened.size(), 5);
    QVERIFY(errors_.isEmpty());
}

void TestHelpLinks::productEntriesFollowTheirPages()
{
    {
        TempAppFolder app;
        // Three cases in one file: a key in its usual spelling, one in lower case that must be
        // found all the same, and one with an empty value, which counts as no page.
        app.writeConfig("[setting]\ndisplayHelpDialog=0\n"
                        "[web]\nProduct2Page=https://taviro.example/dvd.html\n"
                        "product5page=https://taviro.example/recorder.html\nProduct7Page=\n");
        auto s = start(app);
        TfrmMain &m = *s.main;
        QList<bool> visible;
        for (QAction *item : productEntries(m))
            visible << item->isVisible();
        // Only entries 2 and 5 have a page, so only the indexes 1 and 4 are true.
        QCOMPARE(visible, (QList<bool>{false, true, false, false, true, false, false}));
        // Whether a menu is offered shows in its menuAction(); isVisible() of the QMenu itself
        // tells only whether it is popped up just now.
        QVERIFY(FindControl<QMenu>(&m, "N_Tools")->menuAction()->isVisible());
        QVERIFY(FindControl<QMenu>(&m, "N_OtherProducts")->menuAction()->isVisible());
        QCOMPARE(productEntries(m).at(1)->text(), QStringLiteral("Taviro DVD Ripper"));
        productEntries(m).at(1)->trigger();
        productEntries(m).at(4)->trigger();
        QCOMPARE(recorder_.opened, (QList<QUrl>{QUrl("https://taviro.example/dvd.html"),
                                                QUrl("https://taviro.example/recorder.html")}));
    }
    {
        // No product has a page (the default): no empty menus either.
        TempAppFolder app;
        app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
        auto s = start(app);
        for (QAction *item : productEntries(*s.main))
            QVERIFY(!item->isVisible());
        // With all seven entries hidden the Tools menu goes too, while Help, which has entries of
        // its own, stays.
        QVERIFY(!FindControl<QMenu>(s.main, "N_Tools")->menuAction()->isVisible());
        QVERIFY(FindControl<QMenu>(s.main, "N_Help")->menuAction()->isVisible());
    }
}

void TestHelpLinks::manualCoversEveryCommand_data()
{
    QTest::addColumn<QString>("languageFile");
    QTest::addColumn<QString>("manual");
    QTest::newRow("English") << "en.ini" << "Taviro.html";
    QTest::newRow("Chinese") << "gb.ini" << "Taviro_gb.html";
}

void TestHelpLinks::manualCoversEveryCommand()
{
    QFETCH(QString, languageFile);
    QFETCH(QString, manual);
    // The captions come from the source tree and the manual from the build, so the test compares
    // the manual as built with the texts the program shows.
    const IniDocument texts = IniDocument::fromFile(SourceDir() + "/data/language/" + languageFile);
    const QString html = QString::fromUtf8(ReadFileBytes(BuiltAppDir() + QLatin1Char('/') + manual));
    // This has to come first: the two checks for outside content below would pass on an empty
    // text.
    QVERIFY(html.startsWith("<!DOCTYPE html>"));
    // Self-contained: nothing fetched from elsewhere.
    QVERIFY(!html.contains("src=") && !html.contains("<link"));
    // The keys are listed by hand, so a new command is covered only once its key is added here.
    QStringList keys = {"ActionFileAdd", "ActionFileBatchAdd", "ActionConvertNow", "ActionFileDelete",
                        "ActionFileClearAll", "ActionFileMoveUp", "ActionFileMoveDown", "ActionExit",
                        "ActionSetDirectory", "StringStopCaption", "N_OtherProducts", "N_LocalHelp",
                        "N_HomePage", "N_Support", "N_FeedBack", "N_Update", "ButtonEditItemOK",
                        "N_WhenDone", "N_WhenDoneNothing", "N_WhenDoneQuit", "N_WhenDoneSuspend",
                        "N_WhenDonePowerOff", "N_WhenDoneEvenAfterFailures"};
    for (int i = 1; i <= 18; ++i)
        keys << QStringLiteral("N_Skin%1").arg(i);
    QList<std::pair<QString, QString>> captions;
    for (const QString &key : keys)
        captions.append({QStringLiteral("frmMain"), key});
    for (const char *key : {"buttonOverWrite", "buttonIgnore", "buttonAutoName", "checkBoxNotice"})
        captions.append({QStringLiteral("frmOverWrite"), QString::fromLatin1(key)});
    captions.append({QStringLiteral("frmBatchAdd"), QStringLiteral("checkBoxIsSubDirectorie")});
    captions.append({QStringLiteral("frmUnSupportFormat"), QStringLiteral("ButtonSendErrorReport")});
    captions.append({QStringLiteral("frmHelpDialog"), QStringLiteral("checkBoxDontDisplay")});
    for (const auto &[section, key] : captions) {
        // Mnemonics come in two forms. "(&F)" behind a caption goes as a whole; in "Co&nverted"
        // only the & goes. The bracketed form must be removed first, or "(F)" would be left in the
        // text.
        QString caption = texts.readString(section, key);
        // What the user reads: no mnemonic marks.
        caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(QLatin1Char('&'));
        // Every text contains the empty string, so an empty caption would pass the search below
        // unnoticed.
        QVERIFY2(!caption.isEmpty(), qPrintable(key));
        // The manual is searched as HTML source, where a character such as < is written as an
        // entity, so the caption is escaped in the same way.
        QVERIFY2(html.contains(caption.toHtmlEscaped()), qPrintable(key + ": " + caption));
    }
}

void TestHelpLinks::welcomeCheckBoxWritesAtEveryChange_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse") << "mouse";
    QTest::newRow("space key") << "space";
    // What a screen reader does: no click reaches the box.
    QTest::newRow("accessibility toggle") << "toggle";
    QTest::newRow("accessibility press") << "press";
}

void TestHelpLinks::welcomeCheckBoxWritesAtEveryChange()
{
    QFETCH(QString, how);
    TempAppFolder app;
    // No setting is written beforehand: the dialog must come up by default.
    auto s = start(app);
    TfrmHelpDialog *d = FindControl<TfrmHelpDialog>(s.main, "frmHelpDialog");
    QVERIFY(d->isVisible());
    QCheckBox *box = FindControl<QCheckBox>(d, "CheckBoxDontDisplay");
    QVERIFY(!box->isChecked());
    // Reads the file afresh at each call, so it tells what is on the disk, not what the program
    // holds in memory. The default "none" tells a missing key from a stored "0" or "1".
    const auto stored = [&] { return IniFile(app.file("config.ini")).ReadString(u"setting", u"displayHelpDialog", "none"); };
    // Setting the box up at the start wrote nothing.
    QCOMPARE(stored(), QStringLiteral("none"));

    const auto change = [&] {
        if (how == "mouse") {
            QTest::mouseClick(box, Qt::LeftButton);
        } else if (how == "space") {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
        } else {
            QAccessibleInterface *access = QAccessible::queryAccessibleInterface(box);
            // A failed check leaves only this lambda, not the test; the box then stays as it was
            // and the waiting checks after change() fail.
            QVERIFY(access && access->actionInterface());
            QAccessibleActionInterface *actions = access->actionInterface();
            const QString action = how == "toggle" ? actions->toggleAction() : actions->pressAction();
            actions->doAction(action);
        }
    };
    change();
    QTRY_VERIFY(box->isChecked());
    // The box says "don't display" and the setting says "display", so they are opposites: ticked
    // stores 0, cleared stores 1. The checks wait because an accessibility action may take effect
    // a moment later.
    QTRY_COMPARE(stored(), QStringLiteral("0"));
    QVERIFY(!s.common->settings().value(kDisplayHelpDialog));
    // Clearing the box must write a 1, not merely leave the earlier 0 or drop the key.
    change();
    QTRY_VERIFY(!box->isChecked());
    QTRY_COMPARE(stored(), QStringLiteral("1"));
    QVERIFY(s.common->settings().value(kDisplayHelpDialog));
    QVERIFY(d->isVisible());
    QVERIFY(errors_.isEmpty());
}

void TestHelpLinks::welcomeButtonsAndCloseBoxHide()
{
    TempAppFolder app;
    auto s = start(app);
    TfrmHelpDialog *d = FindControl<TfrmHelpDialog>(s.main, "frmHelpDialog");
    QVERIFY(d->isVisible());
    QCOMPARE(d->windowTitle(), QStringLiteral("Welcome to Taviro"));
    QCOMPARE(d->size(), QSize(363, 206));

    QTest::mouseClick(FindControl<QPushButton>(d, "ButtonYes"), Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QCOMPARE(recorder_.opened, QList<QUrl>{QUrl(s.common->OnlineHelpPage())});
    QVERIFY(s.main->isVisible());

    // The dialog is hidden, not destroyed, so the same pointer serves to show it again for each
    // way of closing.
    d->show();
    QTest::mouseClick(FindControl<QPushButton>(d, "ButtonNo"), Qt::LeftButton);
    QVERIFY(!d->isVisible());
    d->show();
    d->close(); // the close box
    QVERIFY(!d->isVisible());
    d->show();
    QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(!d->isVisible());
    // Still the one link from ButtonYes: ButtonNo, the close box and Escape open nothing.
    QCOMPARE(recorder_.opened.size(), 1);
    // None of them touched the setting.
    QCOMPARE(app.config().contains("displayHelpDialog"), false);
    QVERIFY(errors_.isEmpty());
}

void TestHelpLinks::welcomeWriteErrorKeepsDialogOpen()
{
    TempAppFolder app;
    // The window starts with its settings file still in order, so that the later write is what
    // fails.
    auto s = start(app);
    TfrmHelpDialog *d = FindControl<TfrmHelpDialog>(s.main, "frmHelpDialog");
    // A folder in the place of config.ini cannot be replaced.
    QFile::remove(app.file("config.ini"));
    QDir().mkpath(app.file("config.ini"));
    // The comparison below is exact, so only messages caused by the click may be in the list.
    errors_.clear();
    QCheckBox *box = FindControl<QCheckBox>(d, "CheckBoxDontDisplay");
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(errors_, QStringList{"Unable to write to " + s.common->ConfigFile()});
    QVERIFY(d->isVisible());
    // The tick stays as the person set it, although it could not be stored.
    QVERIFY(box->isChecked());
}

void TestHelpLinks::welcomeTurnedOffStaysOff()
{
    // The folder outlives the first window, so the second start reads the config.ini that the
    // first one wrote.
    TempAppFolder app;
    {
        auto s = start(app);
        TfrmHelpDialog *d = FindControl<TfrmHelpDialog>(s.main, "frmHelpDialog");
        QTest::mouseClick(FindControl<QCheckBox>(d, "CheckBoxDontDisplay"), Qt::LeftButton);
        QTest::mouseClick(FindControl<QPushButton>(d, "ButtonNo"), Qt::LeftButton);
    }
    auto again = start(app);
    QVERIFY(!FindControl<TfrmHelpDialog>(again.main, "frmHelpDialog")->isVisible());
    // The box starts clear at every start; the setting decides.
    QVERIFY(!FindControl<QCheckBox>(FindControl<TfrmHelpDialog>(again.main, "frmHelpDialog"),
                                    "CheckBoxDontDisplay")
                 ->isChecked());
}

void TestHelpLinks::updaterMissingStillCloses()
{
    TempAppFolder app;
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    QVERIFY(!QFile::exists(app.file("update.EXE")));
    FindControl<QAction>(s.main, "N_Update")->trigger();
    QVERIFY(!s.main->isVisible());
    QVERIFY(errors_.isEmpty());
}

void TestHelpLinks::updaterStartedWithoutShell()
{
#ifdef Q_OS_WIN
    QSKIP("the stand-in updater is a shell script");
#endif
    // A program folder whose name a shell would split and expand: the updater
    // must be started directly, by its path, with no arguments.
    QTemporaryDir root;
    const QString folder = root.filePath("odd; $(touch bad) 'name'");
    QVERIFY(QDir().mkpath(folder));
    const QString updater = folder + "/update.EXE";
    // The script writes its argument count and the path it was started by into a file beside
    // itself, so a direct start without arguments leaves "0|" and the full path.
    WriteFileBytes(updater, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$0\" > \"$0.ran\"\n");
    QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TfrmCommon common(folder);
    common.RunUpdater();
    QTRY_VERIFY(QFile::exists(updater + ".ran"));
    // Waits again, because the shell creates the .ran file before printf fills it; right after the
    // check above it may still be empty.
    QTRY_COMPARE(ReadFileBytes(updater + ".ran"), ("0|" + common.AppFile("update.EXE")).toUtf8());
    // Had a shell expanded the folder's name, touch would have left a file called bad, most likely
    // in the current folder.
    QVERIFY(!QFile::exists(root.filePath("bad")) && !QFile::exists("bad"));
}

void TestHelpLinks::updaterEndsTheProgram()
{
    TempAppFolder app;
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    // Another window stays open, so it is the updater command, not the last
    // window closing, that ends the program.
    QWidget other;
    other.show();
    // Set by the ten-second timer below, so that a program that does not end fails the test rather
    // than hanging it.
    bool timedOut = false;
    // Triggered from inside the event loop: a quit asked for before exec() runs would have no
    // effect.
    QTimer::singleShot(0, s.main.get(), [&] { FindControl<QAction>(s.main, "N_Update")->trigger(); });
    QTimer::singleShot(10000, qApp, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    const int code = QCoreApplication::exec();
    QVERIFY(!timedOut);
    QCOMPARE(code, 0);
    QVERIFY(!s.main->isVisible());
    // Ending the program takes down the window that was left open, too.
    QVERIFY(!other.isVisible());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestHelpLinks test;
    // The result is the number of failed tests, so the process ends with 0 only if all passed.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_helplinks.moc"
