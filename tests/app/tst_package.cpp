// The Debian package: made by CPack from the build, checked by lintian,
// installed with apt-get, used by an ordinary user (the window and a batch)
// without a write into the installed files, and removed without a trace.
// Installing needs root; the test leaves a machine's own taviro package alone.
#include "installsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// This name goes to dpkg-query and to purge, while the install takes the path of the built .deb.
const QString kPackage = QStringLiteral("taviro");

QProcessEnvironment AptEnvironment()
{
    // The system's environment is the base, so PATH and the like stay. With the noninteractive
    // frontend a package's setup asks no questions, which nobody here could answer.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DEBIAN_FRONTEND", "noninteractive");
    return env;
}

// apt-get waits a while for a lock that another install holds, rather than fail.
Finished Apt(const QStringList &arguments)
{
    // The fixed options come first: Apt({"purge", kPackage}) runs apt-get -y -q -o
    // DPkg::Lock::Timeout=120 purge taviro. The lock wait of 120 seconds fits inside the 300
    // seconds given to the whole run.
    return RunProgram(QStringLiteral("apt-get"), QStringList{"-y", "-q", "-o", "DPkg::Lock::Timeout=120"} + arguments,
                      AptEnvironment(), 300000);
}

// Returns an empty string when the package is not fully installed, so the test uses it both to
// look for a package and to prove that one is gone.
QString InstalledVersion()
{
    const Finished query = RunProgram(QStringLiteral("dpkg-query"),
                                      {"-W", "-f", "${Status} ${Version}", kPackage});
    // The status itself is three words, so "install ok installed 1.2" puts the state at index 2
    // and the version at index 3. A package removed but for its settings reads "deinstall ok
    // config-files 1.2" and counts as not installed.
    const QList<QByteArray> words = query.out.trimmed().split(' ');
    if (query.exitCode != 0 || words.size() < 4 || words[2] != "installed")
        return {};
    return QString::fromLatin1(words[3]);
}

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT
private slots:
    void installsRunsAndIsRemoved();
};

void TestPackage::installsRunsAndIsRemoved()
{
    if (::geteuid() != 0)
        QSKIP("installing a package needs root");
    // This has to come before the install: the guard set further down purges the package by name,
    // and that would take the machine's own copy with it.
    if (!InstalledVersion().isEmpty())
        QSKIP("a taviro package is installed on this machine; the test does not replace it");
    OrdinaryUser person;
    if (!person.made())
        QSKIP("no user could be made to run the program as");

    QTemporaryDir stage;
    // A temporary folder is open to its owner alone, here root. The ordinary user is given this
    // path later and must be able to enter and read it.
    QVERIFY(QFile::setPermissions(stage.path(), QFile::permissions(stage.path()) | QFile::ReadOther
                                                    | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    const Finished packed = RunProgram(CPACK_PROGRAM, {"--config", BUILD_DIR "/CPackConfig.cmake", "-B", stage.path()},
                                       QProcessEnvironment::systemEnvironment(), 300000);
    QVERIFY2(packed.exitCode == 0, packed.out.constData());
    const QStringList made = QDir(stage.path()).entryList({"taviro_*.deb"}, QDir::Files);
    QCOMPARE(made.size(), 1);
    // The underscore after the version matters: without it 1.2 would also accept a file made for
    // 1.20.
    QVERIFY2(made.first().startsWith(QStringLiteral("taviro_" TAVIRO_VERSION "_")), qPrintable(made.first()));
    const QString deb = stage.filePath(made.first());

    // lintian's errors fail the test; its warnings show in the log.
    const Finished checked = RunProgram(QStringLiteral("lintian"), {deb});
    // Exit code 1 is let through because the findings are judged from the output, line by line,
    // below.
    QVERIFY2(checked.exitCode == 0 || checked.exitCode == 1, checked.out.constData());
    qInfo().noquote() << "lintian:" << (checked.out.trimmed().isEmpty() ? QByteArray("nothing to say") : checked.out);
    for (const QByteArray &line : checked.out.split('\n'))
        QVERIFY2(!line.startsWith("E: "), checked.out.constData());

    const Finished installed = Apt({"install", deb});
    // Set before the install's result is checked, so that a half-done install is purged too,
    // whichever check returns early.
    const auto remove = qScopeGuard([] { Apt({"purge", kPackage}); });
    QVERIFY2(installed.exitCode == 0, installed.out.constData());
    QCOMPARE(InstalledVersion(), QStringLiteral(TAVIRO_VERSION));
    for (const char *file : {"/usr/bin/taviro", "/usr/libexec/taviro/libm9s.exe", "/usr/share/taviro/config.ini",
                                "/usr/share/applications/io.taviro.Taviro.desktop",
                                "/usr/share/man/man1/taviro.1.gz", "/usr/share/bash-completion/completions/taviro",
                                "/usr/share/doc/taviro/copyright", "/usr/lib/systemd/user/taviro-watch@.service"})
        QVERIFY2(QFileInfo::exists(file), file);

    const QStringList before = TreeState("/usr/share/taviro") + TreeState("/usr/libexec/taviro");
    UseAsPerson(person, QStringLiteral("/usr/bin/taviro"), stage.path());
    // A failed check inside UseAsPerson returns only from that function, so this one has to stop
    // by itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(TreeState("/usr/share/taviro") + TreeState("/usr/libexec/taviro"), before);
    QVERIFY(!QFileInfo::exists("/usr/bin/config.ini"));

    // The guard ignores how its purge went, so the removal is run here where its result can be
    // checked.
    const Finished purged = Apt({"purge", kPackage});
    QVERIFY2(purged.exitCode == 0, purged.out.constData());
    QVERIFY(InstalledVersion().isEmpty());
    for (const char *left : {"/usr/bin/taviro", "/usr/libexec/taviro", "/usr/share/taviro"})
        QVERIFY2(!QFileInfo::exists(left), left);
}

QTEST_MAIN(TestPackage)
#include "tst_package.moc"
