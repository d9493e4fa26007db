// Portable or installed: the one rule by which the program finds its files
// and where it keeps the user's; the installed tree, staged with
// "cmake --install" and made read-only, run as an ordinary user (the window
// and the batch) with nothing written into it.
#include "installsupport.h"
#include "app/tfrmcommon.h"
#include "base/applayout.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

QString Folder(const QString &path)
{
    return QDir::cleanPath(path) + QLatin1Char('/');
}

} // namespace

class TestInstalled : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void rule_data();
    void rule();
    void firstSettingsFromShipped();
    void installedTreeRuns();

private:
    QString user(const char *kind) const { return Folder(home_.path() + "/" + kind + "/taviro"); }

    QTemporaryDir home_;
};

void TestInstalled::initTestCase()
{
    QVERIFY(home_.isValid());
    // Before anything asks QStandardPaths: the user's folders of this test.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path() + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home_.path() + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home_.path() + "/cache"));
}

void TestInstalled::init()
{
    for (const char *kind : {"config", "data", "cache"})
        QDir(home_.path() + "/" + kind).removeRecursively();
}

void TestInstalled::rule_data()
{
    QTest::addColumn<QString>("beside"); // config.ini beside the executable: none, writable, read-only, folder
    QTest::addColumn<bool>("installedTree"); // share/taviro and the engine's folder exist
    QTest::addColumn<bool>("portable");
    QTest::addColumn<QString>("data");   // "bin", "share"
    QTest::addColumn<QString>("engine"); // "bin", "libexec"

    QTest::newRow("writable settings beside: portable") << "writable" << true << true << "bin" << "bin";
    // Something else under that name is the person's portable folder: its
    // writes fail there and say so, rather than go elsewhere unseen.
    QTest::newRow("a folder in its place: portable") << "folder" << true << true << "bin" << "bin";
    QTest::newRow("none beside, installed tree") << "none" << true << false << "share" << "libexec";
    QTest::newRow("read-only settings beside") << "read-only" << true << false << "share" << "libexec";
    // A folder of its own whose settings cannot be written keeps its data and
    // engine beside the executable, and the user's settings elsewhere.
    QTest::newRow("read-only settings, no tree") << "read-only" << false << false << "bin" << "bin";
    QTest::newRow("none beside, no tree") << "none" << false << false << "bin" << "bin";
}

void TestInstalled::rule()
{
    QFETCH(QString, beside);
    QFETCH(bool, installedTree);
    QFETCH(bool, portable);
    QFETCH(QString, data);
    QFETCH(QString, engine);
    if (beside == u"read-only" && ::geteuid() == 0)
        QSKIP("root writes a read-only file");

    QTemporaryDir prefix;
    const QString bin = Folder(prefix.filePath(INSTALL_BINDIR));
    QVERIFY(QDir().mkpath(bin));
    const QString share = Folder(QDir(bin).filePath(DATA_FROM_BIN));
    const QString libexec = Folder(QDir(bin).filePath(ENGINE_FROM_BIN));
    if (installedTree) {
        QVERIFY(QDir().mkpath(share));
        QVERIFY(QDir().mkpath(libexec));
    }
    if (beside == u"folder") {
        QVERIFY(QDir().mkpath(bin + "config.ini"));
    } else if (beside != u"none") {
        WriteFileBytes(bin + "config.ini", "[setting]\nlogfile=1\n");
        if (beside == u"read-only")
            QVERIFY(QFile::setPermissions(bin + "config.ini", QFile::ReadOwner | QFile::ReadOther));
    }

    const AppLayout layout = AppLayout::ForProgram(bin);
    const QHash<QString, QString> folders{{"bin", bin}, {"share", share}, {"libexec", libexec}};
    QCOMPARE(layout.portable, portable);
    QCOMPARE(Folder(layout.programFolder), bin);
    QCOMPARE(Folder(layout.dataFolder), folders[data]);
    QCOMPARE(Folder(layout.engineFolder), folders[engine]);
    if (portable) {
        QCOMPARE(layout.configFile, bin + "config.ini");
        QCOMPARE(Folder(layout.userDataFolder), bin);
        QCOMPARE(Folder(layout.cacheFolder), bin + "cache/");
    } else {
        QCOMPARE(layout.configFile, user("config") + "config.ini");
        QCOMPARE(layout.defaultConfigFile, folders[data] + "config.ini");
        QCOMPARE(Folder(layout.userDataFolder), user("data"));
        QCOMPARE(Folder(layout.cacheFolder), user("cache"));
    }
}

void TestInstalled::firstSettingsFromShipped()
{
    // An installed tree with read-only shipped settings: the user's own are
    // made from them once, changes go there only, and a second start keeps them.
    QTemporaryDir prefix;
    const QString bin = Folder(prefix.filePath(INSTALL_BINDIR));
    const QString share = Folder(QDir(bin).filePath(DATA_FROM_BIN));
    const QString libexec = Folder(QDir(bin).filePath(ENGINE_FROM_BIN));
    for (const QString &folder : {bin, share, libexec})
        QVERIFY(QDir().mkpath(folder));
    const QByteArray shipped = "[profile]\npassphrase=tulp\n[setting]\nlogfile=1\n";
    WriteFileBytes(share + "config.ini", shipped);
    QVERIFY(QFile::setPermissions(share + "config.ini", QFile::ReadOwner | QFile::ReadOther));
    const QStringList before = TreeState(prefix.path());

    {
        TfrmCommon common(bin);
        QVERIFY(!common.Layout().portable);
        QCOMPARE(common.ConfigFile(), user("config") + "config.ini");
        QCOMPARE(ReadFileBytes(common.ConfigFile()), shipped);
        QVERIFY(QFileInfo(common.ConfigFile()).permissions() & QFile::WriteOwner);
        QVERIFY(common.IsLogEnabled());
        QCOMPARE(common.ProgramFolder(), libexec);
        QCOMPARE(common.AppFile("profile"), share + "profile");
        QCOMPARE(common.ConversionLogFile(), user("data") + "logFile.txt");
        QCOMPARE(common.JobListFile(), user("data") + "joblist.json");
        QVERIFY(QFileInfo(user("data")).isDir());
        common.settings().setValue(kOutputFolder, QStringLiteral("/somewhere/out"));
        common.settings().setValue(kLogFile, false);
    }
    TfrmCommon again(bin);
    QCOMPARE(again.settings().value(kOutputFolder), QStringLiteral("/somewhere/out"));
    QVERIFY(!again.IsLogEnabled());
    QCOMPARE(ReadFileBytes(share + "config.ini"), shipped);
    QCOMPARE(TreeState(prefix.path()), before);
}

void TestInstalled::installedTreeRuns()
{
    OrdinaryUser ordinary;
    if (::geteuid() == 0 && !ordinary.made())
        QSKIP("running as root, and no user could be made to run the program as");

    // Staged as a package would stage it, into a folder that everyone may read.
    QTemporaryDir stage;
    QVERIFY(QFile::setPermissions(stage.path(), QFile::permissions(stage.path()) | QFile::ReadOther
                                                    | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    QProcessEnvironment installEnv = QProcessEnvironment::systemEnvironment();
    installEnv.insert("DESTDIR", stage.path());
    const Finished install = RunProgram(CMAKE_PROGRAM, {"--install", BUILD_DIR, "--prefix", "/usr"}, installEnv);
    QVERIFY2(install.exitCode == 0, install.out.constData());
    const QString tree = stage.filePath("usr");
    const QString program = tree + "/bin/taviro";
    for (const QString &file : {program, tree + "/libexec/taviro/libm9s.exe", tree + "/libexec/taviro/plug.exe",
                                tree + "/libexec/taviro/taviro-probe",
                                tree + "/share/taviro/config.ini", tree + "/share/taviro/Taviro.html",
                                tree + "/share/taviro/splash-en.bmp", tree + "/share/taviro/language/gb.ini",
                                tree + "/share/taviro/skins/Silver.ssk"})
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QVERIFY(!QFileInfo::exists(tree + "/bin/config.ini"));
    // The watch's user service starts the program where the install put it,
    // with no shell in between.
    const QByteArray unit = ReadFileBytes(tree + "/lib/systemd/user/taviro-watch@.service");
    QVERIFY2(unit.contains("\nExecStart=/usr/bin/taviro --watch ${FOLDER} --output ${OUTPUT} $OPTIONS\n"),
             unit.constData());
    QVERIFY(Run("chmod", {"-R", "a-w", tree}));
    const QStringList installed = TreeState(tree);
    // Writable again at the end, so that the stage can be removed.
    const auto restore = qScopeGuard([&] { Run("chmod", {"-R", "u+w", tree}); });

    UseAsPerson(ordinary, program, stage.path());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(TreeState(tree), installed);
}

QTEST_MAIN(TestInstalled)
#include "tst_installed.moc"
