/*
 * Checks how typed settings are read from and written to an INI file, including the defaults that
 * stand in for missing or unusable values. Data rows name a setting by its key; Table() turns the
 * key into an Entry, whose two functions call Settings with the typed setting behind it. One table
 * test goes from file bytes to a value, the other from a value to the exact bytes and back. The
 * last two tests use the typed settings directly and change the disk between reads. The
 * environment set up in initTestCase() must be in place before any default output folder is asked
 * for.
 */
#include "base/settings.h"
#include "support/testsupport.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <functional>

namespace {

// A setting of the table reached by its key, its value handled as a QVariant
// so that the rows below can hold settings of every type.
struct Entry {
    // The file is passed in at the call, so one entry serves the separate config file of each row.
    std::function<QVariant(const Settings &)> value;
    std::function<void(const Settings &, const QVariant &)> setValue;
};

// The lambdas keep a reference to the setting, so it must outlive the table; a temporary passed
// here would leave them dangling.
template <typename T>
Entry EntryOf(const Setting<T> &setting)
{
    return {[&setting](const Settings &file) { return QVariant::fromValue(file.value(setting)); },
            [&setting](const Settings &file, const QVariant &value) {
                // value<T>() gives a default-made T when the variant can't be converted, without
                // an error, so a row must hold a value of a fitting type.
                file.setValue(setting, value.value<T>());
            }};
}

// A key that isn't listed yields an Entry with empty functions, and calling one throws
// std::bad_function_call. A new row for another setting therefore needs its line here first. The
// product keys count from 1 and the array from 0: Product7Page is element 6.
const QHash<QString, Entry> &Table()
{
    static const QHash<QString, Entry> table = {
        {"language", EntryOf(kLanguage)},
        {"displayHelpDialog", EntryOf(kDisplayHelpDialog)},
        {"logfile", EntryOf(kLogFile)},
        {"simultaneousJobs", EntryOf(kSimultaneousJobs)},
        {"outputFolder", EntryOf(kOutputFolder)},
        {"skin", EntryOf(kSkinIndex)},
        {"passphrase", EntryOf(kProfilePassphrase)},
        {"HomePage", EntryOf(kWebHomePage)},
        {"SupportMail", EntryOf(kWebSupportMail)},
        {"FeedbackPage", EntryOf(kWebFeedbackPage)},
        {"OnlineHelpPage", EntryOf(kWebOnlineHelpPage)},
        {"CodecsPage", EntryOf(kWebCodecsPage)},
        {"ErrorReportUrl", EntryOf(kWebErrorReportUrl)},
        {"Product1Page", EntryOf(kWebProductPages[0])},
        {"Product7Page", EntryOf(kWebProductPages[6])},
    };
    return table;
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reads_data();
    void reads();
    void writesAsEarlierVersionsRead_data();
    void writesAsEarlierVersionsRead();
    void outputFolderDefault();
    void everyReadSeesTheFileAsItIsNow();

private:
    QTemporaryDir home_;
};

void TestSettings::initTestCase()
{
    // The output folder's default comes from the user's folders: a home of
    // the test's own, with no videos folder until a test makes one.
    qputenv("HOME", QFile::encodeName(home_.path()));
    // On freedesktop systems the config folder holds user-dirs.dirs, which can name a videos
    // folder. Left alone, the variable could lead to the real user's choice.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(".config")));
    qunsetenv("XDG_VIDEOS_DIR");
}

void TestSettings::reads_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QVariant>("expected");

    // Qt Test runs initTestCase() before the data functions, so the environment already points at
    // this folder.
    const QVariant home = QDir::toNativeSeparators(home_.path());
    const QVariant none = QString();

    // Every key: the default of a missing key, of a value of the wrong type,
    // and a stored value as earlier versions wrote it (other letter case,
    // blanks, quotes, hexadecimal: the rules of the profile functions).
    QTest::newRow("language missing") << "language" << QByteArray() << QVariant(2);
    QTest::newRow("language word") << "language" << QByteArray("[common]\nlanguage=gb\n") << QVariant(2);
    QTest::newRow("language 1") << "language" << QByteArray("[COMMON]\nLanguage = 1\n") << QVariant(1);
    QTest::newRow("language hex") << "language" << QByteArray("[common]\nlanguage=$1\n") << QVariant(1);

    QTest::newRow("welcome missing") << "displayHelpDialog" << QByteArray() << QVariant(true);
    QTest::newRow("welcome word") << "displayHelpDialog" << QByteArray("[setting]\ndisplayHelpDialog=off\n") << QVariant(true);
    QTest::newRow("welcome 0") << "displayHelpDialog" << QByteArray("[setting]\ndisplayHelpDialog=0\n") << QVariant(false);
    // Of the numbers tried just 1 means on. A 2 is a valid number and turns the dialog off, while
    // a word such as "off" is no number and gives the default, on.
    QTest::newRow("welcome 2 is off") << "displayHelpDialog" << QByteArray("[setting]\ndisplayHelpDialog=2\n") << QVariant(false);
    QTest::newRow("welcome quoted 1") << "displayHelpDialog" << QByteArray("[setting]\ndisplayhelpdialog=\"1\"\n") << QVariant(true);

    QTest::newRow("log missing") << "logfile" << QByteArray() << QVariant(false);
    QTest::newRow("log word") << "logfile" << QByteArray("[setting]\nlogfile=on\n") << QVariant(false);
    QTest::newRow("log 0x1") << "logfile" << QByteArray("[setting]\nlogfile=0x1\n") << QVariant(true);
    // The key counts in its own section alone: the same name under [skin] is ignored and the
    // default false is returned.
    QTest::newRow("log in another section") << "logfile" << QByteArray("[skin]\nlogfile=1\n") << QVariant(false);

    QTest::newRow("jobs missing") << "simultaneousJobs" << QByteArray() << QVariant(1);
    QTest::newRow("jobs word") << "simultaneousJobs" << QByteArray("[setting]\nsimultaneousJobs=all\n") << QVariant(1);
    QTest::newRow("jobs empty") << "simultaneousJobs" << QByteArray("[setting]\nsimultaneousJobs=\n") << QVariant(1);
    // Unlike the other numbers, this one has always been decimal only.
    QTest::newRow("jobs hex") << "simultaneousJobs" << QByteArray("[setting]\nsimultaneousJobs=0x2\n") << QVariant(1);
    // The accepted range is 0 to 8. Values outside it aren't clamped: 9 doesn't become 8 and -1
    // doesn't become 0, both give the default 1.
    QTest::newRow("jobs above 8") << "simultaneousJobs" << QByteArray("[setting]\nsimultaneousJobs=9\n") << QVariant(1);
    QTest::newRow("jobs below 0") << "simultaneousJobs" << QByteArray("[setting]\nsimultaneousJobs=-1\n") << QVariant(1);
    QTest::newRow("jobs automatic") << "simultaneousJobs" << QByteArray("[setting]\nsimultaneousJobs=0\n") << QVariant(0);
    QTest::newRow("jobs 8") << "simultaneousJobs" << QByteArray("[SETTING]\nSIMULTANEOUSJOBS= 8 \n") << QVariant(8);

    QTest::newRow("folder missing") << "outputFolder" << QByteArray() << home;
    QTest::newRow("folder key elsewhere") << "outputFolder" << QByteArray("[common]\noutputFolder=/no\n") << home;
    // A key with nothing after "=" is a stored empty text, so the home folder doesn't step in. For
    // the number of jobs an empty value does fall back to the default.
    QTest::newRow("folder empty") << "outputFolder" << QByteArray("[setting]\noutputFolder=\n") << QVariant(QString(""));
    // Quotes are removed but protect the blanks inside them. Unquoted outer blanks are dropped, as
    // the passphrase row shows.
    QTest::newRow("folder quoted") << "outputFolder" << QByteArray("[setting]\noutputFolder=\" /a b \"\n") << QVariant(" /a b ");
    QTest::newRow("folder Windows") << "outputFolder" << QByteArray("[setting]\noutputFolder=C:\\\n") << QVariant("C:\\");

    QTest::newRow("skin missing") << "skin" << QByteArray() << QVariant(10);
    QTest::newRow("skin word") << "skin" << QByteArray("[skin]\nskin=Silver\n") << QVariant(10);
    // Too big for a 32-bit int, whose maximum is 2147483647; the result is the default and not a
    // wrapped number.
    QTest::newRow("skin too large") << "skin" << QByteArray("[skin]\nskin=99999999999\n") << QVariant(10);
    QTest::newRow("skin 7") << "skin" << QByteArray("[Skin]\nSKIN=7\n") << QVariant(7);
    // Out of the menu's range, but a number: the skin table decides.
    QTest::newRow("skin 0") << "skin" << QByteArray("[skin]\nskin=0\n") << QVariant(0);

    QTest::newRow("passphrase missing") << "passphrase" << QByteArray() << none;
    QTest::newRow("passphrase") << "passphrase" << QByteArray("[Profile]\npassphrase = another one\n") << QVariant("another one");

    // These keys share the section [web] and an empty default. The stored row writes the key in
    // small letters, so "homepage" in the file must be found as HomePage.
    for (const char *key : {"HomePage", "SupportMail", "FeedbackPage", "OnlineHelpPage", "CodecsPage",
                            "ErrorReportUrl", "Product1Page", "Product7Page"}) {
        QTest::addRow("%s missing", key) << key << QByteArray() << none;
        QTest::addRow("%s", key) << key << "[web]\n" + QByteArray(key).toLower() + "=https://a.example/\n"
                                 << QVariant("https://a.example/");
    }
}

void TestSettings::reads()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, file);
    QFETCH(QVariant, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    // A row with empty bytes leaves the file uncreated, so the "missing" rows read from a path
    // where no file exists.
    if (!file.isEmpty())
        WriteFileBytes(path, file);
    QCOMPARE(Table().value(key).value(Settings(IniFile(path))), expected);
}

// The expected bytes fix the section, the spelling and capitals of the key, the lack of blanks
// around "=" and the closing line feed.
void TestSettings::writesAsEarlierVersionsRead_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("stored"); // the whole file, written into an empty one

    QTest::newRow("language") << "language" << QVariant(1) << QByteArray("[common]\nlanguage=1\n");
    QTest::newRow("welcome off") << "displayHelpDialog" << QVariant(false) << QByteArray("[setting]\ndisplayHelpDialog=0\n");
    QTest::newRow("welcome on") << "displayHelpDialog" << QVariant(true) << QByteArray("[setting]\ndisplayHelpDialog=1\n");
    QTest::newRow("log on") << "logfile" << QVariant(true) << QByteArray("[setting]\nlogfile=1\n");
    QTest::newRow("jobs automatic") << "simultaneousJobs" << QVariant(0) << QByteArray("[setting]\nsimultaneousJobs=0\n");
    QTest::newRow("jobs 8") << "simultaneousJobs" << QVariant(8) << QByteArray("[setting]\nsimultaneousJobs=8\n");
    // A blank inside the path needs no quotes, and the text goes into the file as UTF-8.
    QTest::newRow("folder") << "outputFolder" << QVariant("/home/a b/视频") << QByteArray("[setting]\noutputFolder=/home/a b/视频\n");
    QTest::newRow("skin") << "skin" << QVariant(18) << QByteArray("[skin]\nskin=18\n");
    QTest::newRow("passphrase") << "passphrase" << QVariant("tulp") << QByteArray("[profile]\npassphrase=tulp\n");
    QTest::newRow("web") << "CodecsPage" << QVariant("https://a.example/c") << QByteArray("[web]\nCodecsPage=https://a.example/c\n");
    // Storing an empty text keeps the key with nothing after "="; it doesn't remove the line.
    QTest::newRow("product") << "Product7Page" << QVariant("") << QByteArray("[web]\nProduct7Page=\n");
}

void TestSettings::writesAsEarlierVersionsRead()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, stored);
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    // The braces matter: with round brackets this line would declare a function taking an IniFile
    // named path.
    const Settings settings{IniFile(path)};
    Table().value(key).setValue(settings, value);
    QCOMPARE(ReadFileBytes(path), stored);
    QCOMPARE(Table().value(key).value(settings), value);
}

void TestSettings::outputFolderDefault()
{
    // This file is never created, so both reads below have to work out the default.
    const Settings settings{IniFile(QDir(home_.path()).filePath("missing.ini"))};
    QCOMPARE(settings.value(kOutputFolder), QDir::toNativeSeparators(home_.path()));
    QVERIFY(QDir(home_.path()).mkdir("Videos"));
    // The same Settings object now answers with the new folder: the default is found at the time
    // of the read and isn't kept from the first one.
    QCOMPARE(settings.value(kOutputFolder), QDir::toNativeSeparators(home_.filePath("Videos")));
    // home_ is shared, and the rows of reads() expect it to have no videos folder.
    QVERIFY(QDir(home_.filePath("Videos")).removeRecursively());
}

void TestSettings::everyReadSeesTheFileAsItIsNow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    const Settings settings{IniFile(path)};
    QCOMPARE(settings.value(kSkinIndex), 10);
    // stored() tells what value() hides: whether the file holds a usable value. It is empty for a
    // missing file and also for "three" below, where value() returns 10 in both cases.
    QCOMPARE(settings.stored(kSkinIndex), std::nullopt);
    WriteFileBytes(path, "[skin]\nskin=3\n");
    QCOMPARE(settings.value(kSkinIndex), 3);
    QCOMPARE(settings.stored(kSkinIndex), std::optional<int>(3));
    WriteFileBytes(path, "[skin]\nskin=three\n");
    QCOMPARE(settings.stored(kSkinIndex), std::nullopt);
    QCOMPARE(settings.value(kSkinIndex), 10);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
