/*
 * Checks what the application reads from its folder at the start: language, paths, switches, skin
 * number, web links and Qt's own translations. Most tests write a config.ini into a temporary
 * folder, build a TfrmCommon on it and compare its answers. The extraction tests need no
 * TfrmCommon: they build a carrier file with carrier(), let ExtractAppendedFile() cut the engine
 * out of its end and look at what lies on disk afterwards.
 */
#include "app/tfrmcommon.h"
#include "base/appendedfile.h"
#include "support/testsupport.h"
#include "support/urlrecorder.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <sys/stat.h>

class TestTfrmCommon : public QObject
{
    Q_OBJECT
private slots:
    void languageChoosesEveryFileAtOnce_data();
    void languageChoosesEveryFileAtOnce();
    void pathsEndWithSeparator();
    void switches_data();
    void switches();
    void skinIndex();
    void productNameReadAfresh();
    void webLinksOverridable();
    void openInShell();
    void extraction_data();
    void extraction();
    void extractedEngineRuns();
    void missingCarrier();
    void qtTranslationsFollowTheInterface_data();
    void qtTranslationsFollowTheInterface();

private:
    // Builds a file for the extraction tests from leading bytes, the engine and a trailing count,
    // which may be wrong on purpose.
    static QByteArray carrier(const QByteArray &front, const QByteArray &engine, qint32 count);
};

void TestTfrmCommon::languageChoosesEveryFileAtOnce_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("1") << QByteArray("[common]\nlanguage=1\n") << true;
    // Numbers may be written in hexadecimal, so 0x1 is the same as 1.
    QTest::newRow("hex 1") << QByteArray("[common]\nlanguage=0x1\n") << true;
    QTest::newRow("2") << QByteArray("[common]\nlanguage=2\n") << false;
    QTest::newRow("0") << QByteArray("[common]\nlanguage=0\n") << false;
    // Chinese needs exactly 1; other numbers, words and missing entries all lead to the English
    // files.
    QTest::newRow("3") << QByteArray("[common]\nlanguage=3\n") << false;
    QTest::newRow("word") << QByteArray("[common]\nlanguage=chinese\n") << false;
    QTest::newRow("missing key") << QByteArray("[common]\n") << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void TestTfrmCommon::languageChoosesEveryFileAtOnce()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, chinese);
    TempAppFolder app;
    app.writeConfig(config);
    TfrmCommon common(app.path());
    // All the files and links below must follow from this one choice, so that no mix of languages
    // can arise.
    QCOMPARE(common.LanguageIndex() == 1, chinese);
    const QString sep = QDir::separator();
    QCOMPARE(common.LanguageFile(),
             common.AppPath() + (chinese ? "language" + sep + "gb.ini" : "language" + sep + "en.ini"));
    QCOMPARE(common.HelpFile(), common.AppPath() + (chinese ? "Taviro_gb.html" : "Taviro.html"));
    QCOMPARE(common.SplashFile(), common.AppPath() + (chinese ? "splash-gb.bmp" : "splash-en.bmp"));
    const WebLinks expected = DefaultWebLinks(chinese);
    QCOMPARE(common.HomePage(), expected.HomePage);
    QCOMPARE(common.SupportMail(), expected.SupportMail);
    QVERIFY(common.SupportMail().startsWith("mailto:"));
    QCOMPARE(common.FeedbackPage(), expected.FeedbackPage);
    QCOMPARE(common.OnlineHelpPage(), expected.OnlineHelpPage);
    QVERIFY(common.CodecsPage().endsWith("codecs.php"));
    QVERIFY(common.ErrorReportUrl().endsWith("bug_report_submit.php"));
    QVERIFY(DefaultWebLinks(true).HomePage != DefaultWebLinks(false).HomePage);

    // A change while running takes effect only at the next start.
    app.writeConfig(chinese ? "[common]\nlanguage=2\n" : "[common]\nlanguage=1\n");
    // The same object is asked again after the file has changed and must keep its first answer, or
    // files of both languages could be used in one run.
    QCOMPARE(common.LanguageIndex() == 1, chinese);
}

void TestTfrmCommon::pathsEndWithSeparator()
{
    TempAppFolder app;
    // The path given has no separator at its end and contains "..", so the ending must be added by
    // TfrmCommon.
    TfrmCommon common(app.path() + "profile/..");
    QVERIFY(common.AppPath().endsWith(QDir::separator()));
    // canonicalPath() resolves the ".." on both sides, so the folders are compared and not their
    // spelling.
    QCOMPARE(QDir(common.AppPath()).canonicalPath(), QDir(app.path()).canonicalPath());
    QCOMPARE(common.ConfigFile(), common.AppPath() + "config.ini");
}

void TestTfrmCommon::switches_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("welcome");
    QTest::addColumn<bool>("log");
    QTest::newRow("missing file") << QByteArray() << true << false;
    // Only 1 switches the welcome on, so 2 counts as off; the default of on applies when the entry
    // is missing.
    QTest::newRow("welcome 2 shows nothing") << QByteArray("[setting]\ndisplayHelpDialog=2\n") << false << false;
    QTest::newRow("welcome 0") << QByteArray("[setting]\ndisplayHelpDialog=0\n") << false << false;
    QTest::newRow("log hex") << QByteArray("[setting]\nlogfile=0x1\n") << true << true;
    // A word is not a number, so the log stays off as by default.
    QTest::newRow("log word") << QByteArray("[setting]\nlogfile=on\n") << true << false;
    // Section and key names are found whatever their case.
    QTest::newRow("capitals") << QByteArray("[SETTING]\nLOGFILE=1\nDISPLAYHELPDIALOG=1\n") << true << true;
}

void TestTfrmCommon::switches()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, welcome);
    QFETCH(bool, log);
    TempAppFolder app;
    // An empty config here means no file at all, unlike the language test, where it writes an
    // empty file.
    if (config.isEmpty())
        QFile::remove(app.file("config.ini"));
    else
        app.writeConfig(config);
    TfrmCommon common(app.path());
    QCOMPARE(common.settings().value(kDisplayHelpDialog), welcome);
    QCOMPARE(common.IsLogEnabled(), log);
}

void TestTfrmCommon::skinIndex()
{
    TempAppFolder app;
    app.writeConfig("; keep me\n[common]\nlanguage=2\n");
    TfrmCommon common(app.path());
    // 10 is the value given when the file has no skin entry.
    QCOMPARE(common.settings().value(kSkinIndex), 10);
    common.settings().setValue(kSkinIndex, 7);
    QCOMPARE(common.settings().value(kSkinIndex), 7);
    // The new value is on disk as soon as it is set. The comment and the other section stay as
    // they were, and the new section follows after a blank line.
    QCOMPARE(app.config(), QByteArray("; keep me\n[common]\nlanguage=2\n\n[skin]\nskin=7\n"));
}

void TestTfrmCommon::productNameReadAfresh()
{
    TempAppFolder app;
    TfrmCommon common(app.path());
    QCOMPARE(common.ReadProductName(), QStringLiteral("Taviro Video Converter"));
    WriteFileBytes(common.LanguageFile(), "[FRMMAIN]\nCAPTION=Other\n");
    // The language file is read at each call, so the same object returns the new caption.
    QCOMPARE(common.ReadProductName(), QStringLiteral("Other"));
    QFile::remove(common.LanguageFile());
    // Without the file the name is empty; the one read before is not kept.
    QCOMPARE(common.ReadProductName(), QString());
}

void TestTfrmCommon::webLinksOverridable()
{
    TempAppFolder app;
    app.writeConfig("[web]\nErrorReportUrl=http://127.0.0.1:1234/bug_report_submit.php\n"
                    "codecspage=http://127.0.0.1/codecs.php\n");
    TfrmCommon common(app.path());
    QCOMPARE(common.ErrorReportUrl(), QStringLiteral("http://127.0.0.1:1234/bug_report_submit.php"));
    QCOMPARE(common.CodecsPage(), QStringLiteral("http://127.0.0.1/codecs.php"));
    // A link that is not overridden keeps its default, here the English one.
    QCOMPARE(common.HomePage(), DefaultWebLinks(false).HomePage);
}

void TestTfrmCommon::openInShell()
{
    // Made before the first call so that the addresses land in its list, in the order they were
    // opened.
    UrlRecorder recorder;
    TempAppFolder app;
    TfrmCommon common(app.path());
    common.OpenInShell(common.HomePage());
    common.OpenInShell(common.SupportMail());
    common.OpenInShell(app.path() + "out dir/");
    QCOMPARE(recorder.opened.size(), 3);
    QCOMPARE(recorder.opened.at(0), QUrl(common.HomePage()));
    QCOMPARE(recorder.opened.at(1).scheme(), QStringLiteral("mailto"));
    // A plain path must become a file URL, with its space and its trailing slash kept.
    QCOMPARE(recorder.opened.at(2), QUrl::fromLocalFile(app.path() + "out dir/"));
}

QByteArray TestTfrmCommon::carrier(const QByteArray &front, const QByteArray &engine, qint32 count)
{
    char countBytes[4];
    // The count is stored in little-endian order whatever the machine, and a correct one includes
    // its own 4 bytes.
    qToLittleEndian<qint32>(count, countBytes);
    return front + engine + QByteArray(countBytes, 4);
}

void TestTfrmCommon::extraction_data()
{
    QTest::addColumn<QByteArray>("carrierBytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("engine");
    const QByteArray engine("#!/bin/sh\necho engine\n");
    // The engine has 22 bytes, so the count is 26 and the file 776 + 22 + 4 = 802 bytes long. The
    // engine starts at 802 - 26 = 776, right after the front.
    QTest::newRow("good") << carrier(QByteArray(776, 'M'), engine, engine.size() + 4) << true << engine;
    // Without a front the count equals the file size and the engine starts at offset 0, which is
    // still valid.
    QTest::newRow("whole file") << carrier({}, engine, engine.size() + 4) << true << engine;
    // A count of 4 covers only itself and leaves an engine of no bytes, which is refused.
    QTest::newRow("count 4") << carrier("abc", {}, 4) << false << QByteArray();
    QTest::newRow("count 0") << carrier("abc", {}, 0) << false << QByteArray();
    QTest::newRow("negative") << carrier("abc", {}, -8) << false << QByteArray();
    // The file has 7 bytes, so a count of 100 would put the start of the engine before the file.
    QTest::newRow("count larger than file") << carrier("abc", {}, 100) << false << QByteArray();
    // Two bytes cannot even hold the count.
    QTest::newRow("short file") << QByteArray("ab") << false << QByteArray();
    QTest::newRow("empty file") << QByteArray() << false << QByteArray();
}

void TestTfrmCommon::extraction()
{
    QFETCH(QByteArray, carrierBytes);
    QFETCH(bool, ok);
    QFETCH(QByteArray, engine);
    QTemporaryDir dir;
    const QString source = dir.filePath("plug.exe");
    const QString target = dir.filePath("libm9s.exe");
    WriteFileBytes(source, carrierBytes);
    QCOMPARE(ExtractAppendedFile(source, target), ok);
    // A refused carrier must not leave a target behind, not even an empty one.
    QCOMPARE(QFile::exists(target), ok);
    if (ok) {
        QCOMPARE(ReadFileBytes(target), engine);
        // The engine is started as a program, so its owner needs the right to execute it.
        QVERIFY(QFile::permissions(target) & QFileDevice::ExeOwner);
    }
    // Nothing else was left behind (no half-written temporary file).
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), ok ? 2 : 1);
}

void TestTfrmCommon::extractedEngineRuns()
{
    QTemporaryDir dir;
    const QByteArray engine("#!/bin/sh\necho extracted \"$1\"\n");
    WriteFileBytes(dir.filePath("plug.exe"), carrier(QByteArray(1000, '\0'), engine, engine.size() + 4));
    // Running the result proves more than comparing bytes: the system starts the script only if
    // "#!" are its very first bytes, so not one zero byte of the front may slip in.
    QVERIFY(ExtractAppendedFile(dir.filePath("plug.exe"), dir.filePath("libm9s.exe")));
    QProcess p;
    p.start(dir.filePath("libm9s.exe"), {"ok"});
    // Also false when the program could not be started at all.
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.readAllStandardOutput(), QByteArray("extracted ok\n"));
}

void TestTfrmCommon::missingCarrier()
{
    QTemporaryDir dir;
    QVERIFY(!ExtractAppendedFile(dir.filePath("plug.exe"), dir.filePath("libm9s.exe")));
    QVERIFY(!QFile::exists(dir.filePath("libm9s.exe")));
    // A target that cannot be written fails too.
    WriteFileBytes(dir.filePath("plug.exe"), carrier({}, "x", 5));
    // The carrier is valid, 1 byte of engine plus 4 for the count, so only the missing target
    // folder can cause the failure.
    QVERIFY(!ExtractAppendedFile(dir.filePath("plug.exe"), dir.filePath("no/such/folder/libm9s.exe")));
    // A FIFO as the carrier fails at once instead of blocking the start.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo.exe")).constData(), 0600), 0);
    QVERIFY(!ExtractAppendedFile(dir.filePath("fifo.exe"), dir.filePath("libm9s.exe")));
    QVERIFY(!QFile::exists(dir.filePath("libm9s.exe")));
}

void TestTfrmCommon::qtTranslationsFollowTheInterface_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QStringList>("buttons"); // OK, Cancel, Yes, No
    QTest::addColumn<QString>("open");        // the file dialog's accept button
    // The ampersand marks the letter of the keyboard shortcut and is part of the button's text.
    QTest::newRow("Chinese") << 1 << true << QStringList{"确定", "取消", "是(&Y)", "否(&N)"} << "打开(&O)";
    QTest::newRow("English") << 2 << false << QStringList{"OK", "Cancel", "&Yes", "&No"} << "&Open";
}

void TestTfrmCommon::qtTranslationsFollowTheInterface()
{
    QFETCH(int, language);
    QFETCH(bool, loaded);
    QFETCH(QStringList, buttons);
    QFETCH(QString, open);
    const QString system = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Checked before the language is looked at, so without the translations the English row is
    // skipped as well.
    if (!QFile::exists(system + "/qtbase_zh_CN.qm"))
        QSKIP("Qt's translations are not installed (package qt6-translations-l10n; scripts/setup.sh installs it)");

    TempAppFolder app;
    app.writeConfig(QStringLiteral("[common]\nlanguage=%1\n").arg(language).toUtf8());
    TfrmCommon common(app.path());
    // Must come before the dialogs are made, as their buttons take their texts when they are
    // created. English loads nothing, since Qt's built-in texts are English already. That row runs
    // after the Chinese one in the same process, so it also fails if the earlier translations
    // still apply.
    QCOMPARE(common.LoadQtTranslations(), loaded);

    QMessageBox box(QMessageBox::NoIcon, "title", "text",
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    QCOMPARE((QStringList{box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Cancel)->text(),
                          box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text()}),
             buttons);
    QFileDialog dialog;
    // A native dialog would have no Qt button box for findChild() to find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QDialogButtonBox *dialogButtons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(dialogButtons);
    // A new file dialog is in open mode, so its accept button is the Open button.
    QCOMPARE(dialogButtons->button(QDialogButtonBox::Open)->text(), open);
}

QTEST_MAIN(TestTfrmCommon)
#include "tst_tfrmcommon.moc"
