// Portable or installed: the one rule by which the program finds its files
// and where it keeps the user's; the installed tree, staged with
// "cmake --install" and made read-only, run as an ordinary user (the window
// and the batch) with nothing written into it.
#include "enginesupport.h"
#include "app/tfrmcommon.h"
#include "base/applayout.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

QString Folder(const QString &path)
{
    return QDir::cleanPath(path) + QLatin1Char('/');
}

// Every file and folder under root with its size and time: what would show
// anything written there.
QStringList TreeState(const QString &root)
{
    QStringList state;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        state << QStringLiteral("%1 %2 %3")
                     .arg(info.filePath().mid(root.size()))
                     .arg(info.isDir() ? -1 : info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch());
    }
    state.sort();
    return state;
}

struct Finished {
    int exitCode = -1;
    QByteArray err;
};

Finished RunProgram(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &env, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    Finished finished;
    finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.err = process.readAllStandardError() + process.readAllStandardOutput();
    return finished;
}

bool Run(const QString &program, const QStringList &arguments)
{
    return RunProgram(program, arguments, QProcessEnvironment::systemEnvironment()).exitCode == 0;
}

// A user of the system made for one test when the test runs as root (where
// modes stop no write), removed with it.
class OrdinaryUser
{
public:
    OrdinaryUser()
    {
        if (::geteuid() != 0)
            return;
        const QString candidate = QStringLiteral("taviro-t%1").arg(QCoreApplication::applicationPid());
        if (!Run(QStringLiteral("useradd"), {"-M", "-N", "-s", "/usr/sbin/nologin", candidate}))
            return;
        name_ = candidate;
        const auto id = [this](const char *which) {
            QProcess process;
            process.start(QStringLiteral("id"), {QString::fromLatin1(which), name_});
            process.waitForFinished();
            return QString::fromLatin1(process.readAllStandardOutput().trimmed());
        };
        uid_ = id("-u");
        gid_ = id("-g");
    }
    ~OrdinaryUser()
    {
        if (!name_.isEmpty())
            Run(QStringLiteral("userdel"), {name_});
    }
    bool made() const { return !name_.isEmpty(); }
    const QString &name() const { return name_; }
    // The command that runs program as this user, or as the test's own user
    // when there is none; env then hands the preloaded module to the program alone.
    QStringList command(const QString &program, const QString &preload) const
    {
        QStringList line;
        if (made())
            line << QStringLiteral("setpriv") << QStringLiteral("--reuid=") + uid_
                 << QStringLiteral("--regid=") + gid_ << QStringLiteral("--clear-groups")
                 << QStringLiteral("--");
        line << QStringLiteral("env");
        if (!preload.isEmpty())
            line << QStringLiteral("LD_PRELOAD=") + preload;
        line << program;
        return line;
    }

private:
    QString name_;
    QString uid_;
    QString gid_;
};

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
    QVERIFY2(install.exitCode == 0, install.err.constData());
    const QString tree = stage.filePath("usr");
    const QString program = tree + "/bin/taviro";
    for (const QString &file : {program, tree + "/libexec/taviro/libm9s.exe", tree + "/libexec/taviro/plug.exe",
                                tree + "/share/taviro/config.ini", tree + "/share/taviro/Taviro.html",
                                tree + "/share/taviro/splash-en.bmp", tree + "/share/taviro/language/gb.ini",
                                tree + "/share/taviro/skins/Silver.ssk"})
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QVERIFY(!QFileInfo::exists(tree + "/bin/config.ini"));
    const QString preload = stage.filePath("typeoutputfolder.so");
    QVERIFY(QFile::copy(TYPE_OUTPUT_FOLDER_LIBRARY, preload));
    QVERIFY(Run("chmod", {"-R", "a-w", tree}));
    const QStringList installed = TreeState(tree);
    // Writable again at the end, so that the stage can be removed.
    const auto restore = qScopeGuard([&] { Run("chmod", {"-R", "u+w", tree}); });

    // The person's home, clip and output folder, theirs alone.
    const QString home = stage.filePath("home");
    const QString out = home + "/out";
    QVERIFY(QDir().mkpath(out));
    const QString clip = home + "/clip.avi";
    const QString made = MakeAvClip(clip, 1);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    if (ordinary.made())
        QVERIFY(Run("chown", {"-R", ordinary.name(), home}));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TAVIRO_TEST_OUTPUT", out);
    env.remove("XDG_RUNTIME_DIR");
    const QString userConfig = home + "/.config/taviro/config.ini";

    // The window: the output folder typed in is kept in the user's settings.
    QStringList window = ordinary.command(program, preload);
    const Finished shown = RunProgram(window.takeFirst(), window, env);
    QVERIFY2(shown.exitCode == 0, shown.err.constData());
    const QByteArray settings = ReadFileBytes(userConfig);
    QVERIFY2(settings.contains("passphrase=tulp"), settings.constData());
    QVERIFY2(settings.contains(QFile::encodeName("outputFolder=" + out)), settings.constData());

    // The batch, with the log that the user turned on: the output where the
    // user asked, the log among the user's data.
    Settings(IniFile(userConfig)).setValue(kLogFile, true);
    if (ordinary.made())
        QVERIFY(Run("chown", {ordinary.name(), userConfig}));
    QStringList batch = ordinary.command(program, QString());
    const Finished converted = RunProgram(batch.takeFirst(), batch + QStringList{"--batch", "--output", out, clip}, env);
    QVERIFY2(converted.exitCode == 0, converted.err.constData());
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 1);
    QVERIFY(QFileInfo(home + "/.local/share/taviro/logFile.txt").size() > 0);

    QCOMPARE(TreeState(tree), installed);
}

QTEST_MAIN(TestInstalled)
#include "tst_installed.moc"
