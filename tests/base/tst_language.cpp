#include "app/tfrmcommon.h"
#include "app/tfrmhelpdialog.h"
#include "app/tfrmmain.h"
#include "base/apptitle.h"
#include "base/formattext.h"
#include "conversion/tfrmunsupportformat.h"
#include "support/testsupport.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    void shippedFilesDefineEveryKey_data();
    void shippedFilesDefineEveryKey();
    void loaderReadsEverySectionInOrder();
    void missingFileEmptiesEveryCaption();
    void titleOnlyFile();
    void keysInOtherCapitals();
    void filesMadeInWindowsCodePages_data();
    void filesMadeInWindowsCodePages();
    void formats_data();
    void formats();
};

void TestLanguage::shippedFilesDefineEveryKey_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("en") << "en.ini";
    QTest::newRow("gb") << "gb.ini";
}

void TestLanguage::shippedFilesDefineEveryKey()
{
    QFETCH(QString, file);
    TempAppFolder app;
    TfrmCommon common(app.path());
    TfrmMain main(common);
    main.CreateDialogs();
    const IniDocument doc = IniDocument::fromFile(SourceDir() + "/data/language/" + file);
    QStringList missing;
    for (const LanguageBinding &b : main.AllLanguageBindings()) {
        if (doc.readString(b.section, b.key).trimmed().isEmpty())
            missing << b.section + "/" + b.key;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));

    // Formats hold exactly one "%s".
    for (const auto &[section, key] : {std::pair{"frmMain", "msgStatusRun"},
                                       std::pair{"frmUnSupportFormat", "msgUnSupportFormat"},
                                       std::pair{"frmMain", "msgOutputNames"},
                                       std::pair{"frmOutputNames", "msgExample"},
                                       std::pair{"frmOutputNames", "msgRefused"},
                                       std::pair{"frmMain", "msgJobStartedOver"},
                                       std::pair{"frmMain", "msgResumeAsk"}}) {
        const QString format = doc.readString(QString::fromLatin1(section), QString::fromLatin1(key));
        QCOMPARE(format.count("%s"), 1);
    }
}

void TestLanguage::loaderReadsEverySectionInOrder()
{
    TempAppFolder app;
    TfrmCommon common(app.path());
    TfrmMain main(common);
    main.CreateDialogs();
    QStringList sections;
    int mainKeys = 0;
    for (const LanguageBinding &b : main.AllLanguageBindings()) {
        if (sections.isEmpty() || sections.last() != b.section)
            sections << b.section;
        if (b.section == "frmMain")
            ++mainKeys;
    }
    QCOMPARE(sections, (QStringList{"App", "frmMain", "RunNotifier", "WhenDone", "frmDirectory",
                                    "frmBatchAdd", "frmOverWrite", "frmUnSupportFormat",
                                    "frmHelpDialog", "frmWhenDone", "frmOutputNames"}));
    // The 79 texts of the main window and 85 of our own: an incomplete time
    // in the edit panel, the status line without any profile, while one and
    // while several jobs run (and when one of them is left) and while paused,
    // the Simultaneous conversions menu with its nine entries, the When done
    // menu with its four choices and the failures' tick, the Pause
    // command, its text and its Resume caption, the Remove converted command,
    // the row's Open, Show in Folder and Retry, the state column's title, the
    // nine job states, the paused row, the four words of a stopped job and
    // where a job's output went, the five words of a job's reason, the meanings of
    // the engine's six own statuses, the two words on a skipped job's file,
    // the three of the time left and its three units, the media column's
    // title and its six words, the list's name for screen readers, the empty
    // list's words, the word for "auto", the boxes' words for a copied
    // stream, the Add dialog's title and three filter words, the refusal of
    // a typed output folder, and the Names button with the two texts of its
    // tooltip, the row's Resume, the words of a job that started over and the
    // question before a run whether stopped jobs go on. Three captions
    // are read twice: as the accessible names of the status line, the bar and
    // the format list.
    QCOMPARE(mainKeys, 167);
}

void TestLanguage::missingFileEmptiesEveryCaption()
{
    TempAppFolder app;
    TfrmCommon common(app.path());
    TfrmMain main(common);
    main.CreateDialogs();
    SetAppTitle("before");
    main.LoadLanguage(app.file("language/none.ini"));
    QCOMPARE(AppTitle(), QString());
    QCOMPARE(main.windowTitle(), QString());
    QCOMPARE(FindControl<QAction>(&main, "ActionFileAdd")->text(), QString());
    QCOMPARE(FindControl<QPushButton>(&main, "buttonAdd")->text(), QString());
    QCOMPARE(FindControl<QGroupBox>(&main, "groupBoxSettings")->title(), QString());
    QCOMPARE(FindControl<QMenu>(&main, "N_Help")->title(), QString());
    QCOMPARE(FindControl<QLabel>(&main, "labelCurrentInfo")->text(), QString());
    QCOMPARE(main.texts().msgStatusRun, QString());
    QCOMPARE(FindControl<QPushButton>(FindControl<TfrmHelpDialog>(&main, "frmHelpDialog"), "ButtonYes")->text(), QString());
    QCOMPARE(FindControl<TfrmUnSupportFormat>(&main, "frmUnSupportFormat")->texts().messageTemplate, QString());
}

void TestLanguage::titleOnlyFile()
{
    TempAppFolder app;
    WriteFileBytes(app.file("language/t.ini"), "[App]\nTitle=Only Title\n");
    TfrmCommon common(app.path());
    TfrmMain main(common);
    main.CreateDialogs();
    main.LoadLanguage(app.file("language/t.ini"));
    QCOMPARE(AppTitle(), QStringLiteral("Only Title"));
    QCOMPARE(FindControl<QLabel>(&main, "labelOutput")->text(), QString());
}

void TestLanguage::keysInOtherCapitals()
{
    TempAppFolder app;
    WriteFileBytes(app.file("language/c.ini"),
                   "[FRMMAIN]\nmsgstatusready=Idle\ncaption=Main\nn_skin7=Seven\n"
                   "[frmhelpdialog]\nBUTTONYES=Sure\n");
    TfrmCommon common(app.path());
    TfrmMain main(common);
    main.CreateDialogs();
    main.LoadLanguage(app.file("language/c.ini"));
    QCOMPARE(main.windowTitle(), QStringLiteral("Main"));
    QCOMPARE(FindControl<QLabel>(&main, "labelCurrentInfo")->text(), QStringLiteral("Idle"));
    QCOMPARE(FindControl<QLabel>(&main, "labelCurrentInfo")->toolTip(), QStringLiteral("Idle"));
    QCOMPARE(main.texts().msgStatusReady, QStringLiteral("Idle"));
    QCOMPARE(FindControl<QAction>(&main, "N_Skin7")->text(), QStringLiteral("Seven"));
    QCOMPARE(FindControl<QPushButton>(FindControl<TfrmHelpDialog>(&main, "frmHelpDialog"), "ButtonYes")->text(), QStringLiteral("Sure"));
}

void TestLanguage::filesMadeInWindowsCodePages_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::newRow("English, Windows-1252")
        << 2 << QByteArray("[App]\r\nTitle=Vid\xE9o \x93Pro\x94\r\n[frmMain]\r\nCaption=Caf\xE9\r\n")
        << u"Café"_qs << u"Vidéo “Pro”"_qs;
    QTest::newRow("Chinese, GBK")
        << 1 << QByteArray("[App]\r\nTitle=\xCA\xD3\xC6\xB5\r\n[frmMain]\r\nCaption=\xC9\xE8\xD6\xC3\r\n")
        << u"设置"_qs << u"视频"_qs;
    QTest::newRow("Chinese, UTF-8 with a byte order mark")
        << 1 << QByteArray("\xEF\xBB\xBF[App]\nTitle=\xE8\xA7\x86\xE9\xA2\x91\n[frmMain]\nCaption=\xE8\xAE\xBE\xE7\xBD\xAE\n")
        << u"设置"_qs << u"视频"_qs;
}

void TestLanguage::filesMadeInWindowsCodePages()
{
    QFETCH(int, language);
    QFETCH(QByteArray, file);
    QFETCH(QString, caption);
    QFETCH(QString, title);
    TempAppFolder app;
    app.writeConfig(QStringLiteral("[common]\nlanguage=%1\n").arg(language).toUtf8());
    TfrmCommon common(app.path());
    WriteFileBytes(common.LanguageFile(), file);
    TfrmMain main(common);
    main.CreateDialogs();
    main.LoadLanguage(common.LanguageFile());
    QCOMPARE(main.windowTitle(), caption);
    QCOMPARE(AppTitle(), title);
    QCOMPARE(common.ReadProductName(), caption);
}

void TestLanguage::formats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    QTest::newRow("placeholder") << "Converting %s" << "1/2" << "Converting 1/2";
    QTest::newRow("percent") << "%s done 100%%" << "x" << "x done 100%";
    QTest::newRow("no placeholder") << "No list" << ".avi" << "No list";
    QTest::newRow("empty argument") << "[%s]" << "" << "[]";
    QTest::newRow("lone percent kept") << "50% %d" << "x" << "50% %d";
    QTest::newRow("trailing percent") << "a%" << "x" << "a%";
}

void TestLanguage::formats()
{
    QFETCH(QString, format);
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QCOMPARE(FormatText(format, argument), expected);
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
