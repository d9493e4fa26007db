// The manual page, the bash completion and --help are made from the option
// table the parser reads: each names every option, and the version is the
// build's, as --version and the welcome box show it.
#include "app/batchoptions.h"
#include "app/tfrmmain.h"
#include "support/testsupport.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

class TestCliDoc : public QObject
{
    Q_OBJECT
private slots:
    void everyOptionIsNamed();
    void everyOptionIsParsed();
    void completion_data();
    void completion();
    void version();
    void welcomeBoxShowsVersion();
};

namespace {

QStringList OptionNames()
{
    QStringList names;
    for (const CommandLineOption &option : CommandLineOptions()) {
        names << QString::fromLatin1(option.name);
        if (option.shortName)
            names << QString::fromLatin1(option.shortName);
    }
    return names;
}

// The program in the built app folder, run to its end: its standard output.
QString RunProgram(const QString &program, const QStringList &arguments, int *status = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000))
        return {};
    if (status)
        *status = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

void TestCliDoc::everyOptionIsNamed()
{
    const QString page = QString::fromUtf8(ReadFileBytes(QStringLiteral(TAVIRO_MAN_PAGE)));
    const QString completion = QString::fromUtf8(ReadFileBytes(QStringLiteral(TAVIRO_COMPLETION)));
    const QString help = BatchHelp();
    QVERIFY(!page.isEmpty());
    QVERIFY(!completion.isEmpty());
    for (const QString &name : OptionNames()) {
        // roff writes a hyphen as \-.
        QVERIFY2(page.contains(QStringLiteral("\\fB") + QString(name).replace(u'-', QStringLiteral("\\-"))
                               + QStringLiteral("\\fR")),
                 qPrintable(name));
        QVERIFY2(completion.contains(QRegularExpression(QStringLiteral("compgen -W \"[^\"]*") + name
                                                        + QStringLiteral("[ \"]"))),
                 qPrintable(name));
        QVERIFY2(help.contains(QRegularExpression(QStringLiteral("\n  (-., )?") + name + QStringLiteral("\\b"))),
                 qPrintable(name));
    }
    QVERIFY(page.contains(QStringLiteral("\"taviro %1\"").arg(QStringLiteral(TAVIRO_VERSION))));
}

void TestCliDoc::everyOptionIsParsed()
{
    // An option in the table that the parser does not act on would be
    // offered by --help and the completion and then refused.
    for (const CommandLineOption &option : CommandLineOptions()) {
        QStringList arguments = {QStringLiteral("--batch"), QString::fromLatin1(option.name)};
        if (option.value)
            arguments << (option.words ? QString::fromLatin1(option.words).section(u' ', 0, 0)
                                       : QStringLiteral("00:00:10"));
        arguments << QStringLiteral("clip.avi");
        const BatchParse parsed = ParseBatchArguments(arguments);
        QVERIFY2(!parsed.error.contains(QStringLiteral("unknown option")), qPrintable(parsed.error));
    }
}

void TestCliDoc::completion_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("contains");
    QTest::newRow("an option") << QStringList{"--over"} << "--overwrite" << true;
    QTest::newRow("a short option") << QStringList{"-"} << "-r" << true;
    QTest::newRow("a value from words") << QStringList{"--overwrite", "re"} << "rename" << true;
    QTest::newRow("not an option for a value") << QStringList{"--overwrite", ""} << "--batch" << false;
    // The profiles the program lists.
    QTest::newRow("a profile") << QStringList{"--profile", ""} << "@firstprofile" << true;
}

void TestCliDoc::completion()
{
    QFETCH(QStringList, words);
    QFETCH(QString, expected);
    QFETCH(bool, contains);
    const QString program = QDir(qEnvironmentVariable("TAVIRO_APP_DIR")).filePath(QStringLiteral("taviro"));
    if (expected == u"@firstprofile") {
        const QString listed = RunProgram(program, {QStringLiteral("--list-profiles")});
        expected = listed.section(u'\n', 0, 0).section(u'\t', 0, 0);
        QVERIFY(!expected.isEmpty());
    }
    // What bash offers: the completion function with the words typed so far.
    QString script = QStringLiteral("source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
                                    "_taviro; printf '%s\\n' \"${COMPREPLY[@]}\"");
    const QString offered = RunProgram(QStringLiteral("bash"),
                                       QStringList{QStringLiteral("-c"), script, QStringLiteral("bash"),
                                                   QStringLiteral(TAVIRO_COMPLETION), program}
                                           + words);
    QCOMPARE(offered.split(u'\n', Qt::SkipEmptyParts).contains(expected), contains);
}

void TestCliDoc::version()
{
    int status = -1;
    const QString program = QDir(qEnvironmentVariable("TAVIRO_APP_DIR")).filePath(QStringLiteral("taviro"));
    QCOMPARE(RunProgram(program, {QStringLiteral("--version")}, &status),
             QStringLiteral("taviro %1\n").arg(QStringLiteral(TAVIRO_VERSION)));
    QCOMPARE(status, 0);
}

void TestCliDoc::welcomeBoxShowsVersion()
{
    TempAppFolder app;
    StartedMainWindow started = StartMainWindow(app);
    auto *dialog = FindControl<QDialog>(started.main, QStringLiteral("frmHelpDialog"));
    // In any language: the loaded language file has no text of its own for it.
    QCOMPARE(FindControl<QLabel>(dialog, QStringLiteral("labelVersion"))->text(),
             QStringLiteral("Taviro %1").arg(QStringLiteral(TAVIRO_VERSION)));
}

QTEST_MAIN(TestCliDoc)
#include "tst_clidoc.moc"
