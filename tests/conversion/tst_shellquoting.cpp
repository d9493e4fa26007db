#include "conversion/shellquoting.h"

#include <QtTest>

// The export's lines are run by a shell on another machine: every argument
// must reach the program there byte for byte, whatever it holds.
namespace {

// The export writes UTF-8; bytes that are not UTF-8 go in one character per
// byte, which the quoting treats as any other character beyond ASCII.
QString Text(const QByteArray &raw)
{
    const QString utf8 = QString::fromUtf8(raw);
    return utf8.toUtf8() == raw ? utf8 : QString::fromLatin1(raw);
}

QByteArray Bytes(const QString &text, const QByteArray &raw)
{
    return QString::fromUtf8(raw).toUtf8() == raw ? text.toUtf8() : text.toLatin1();
}

QList<QPair<QByteArray, QByteArray>> Arguments()
{
    return {
        {"plain path", "/home/mira/Videos/clip_1-final.v2.avi"},
        {"empty", ""},
        {"blanks", "two  words\tand a tab"},
        {"dollar", "$HOME ${PATH} $(id) $1"},
        {"backquote", "`id` and ``"},
        {"double quotes", "say \"hi\""},
        {"single quotes", "it's 'quoted' '' '"},
        {"backslashes", "a\\b\\\\c\\"},
        {"line breaks", "first\nsecond\r\n"},
        {"leading dash", "-y"},
        {"globs and braces", "*.avi ?[a-z] {a,b} ~user #note !x"},
        {"separators", "a;b&c|d<e>f(g)"},
        {"UTF-8", "/tmp/视频 片段/Ünïcode.mp4"},
        {"invalid UTF-8", "\xff\xfe name \xc3\x28 '\x80'"},
    };
}

// The standard output of shell running script from a file, as a runner runs
// an exported line; else what went wrong.
QByteArray RunScript(const QString &shell, const QByteArray &script)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("job.sh")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return "cannot write the script";
    file.close();
    QProcess sh;
    sh.start(shell, {file.fileName()});
    if (!sh.waitForFinished(10000) || sh.exitStatus() != QProcess::NormalExit || sh.exitCode() != 0)
        return "the shell failed: " + sh.readAllStandardError();
    return sh.readAllStandardOutput();
}

QStringList Shells()
{
    QStringList shells{QStringLiteral("/bin/sh")};
    if (const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash")); !bash.isEmpty())
        shells << bash;
    return shells;
}

} // namespace

class TestShellQuoting : public QObject
{
    Q_OBJECT
private slots:
    void oneArgument_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QByteArray>("argument");
        for (const QString &shell : Shells()) {
            for (const auto &[name, argument] : Arguments())
                QTest::addRow("%s, %s", qPrintable(shell), name.constData()) << shell << argument;
        }
    }
    void oneArgument()
    {
        QFETCH(QString, shell);
        QFETCH(QByteArray, argument);
        const QByteArray quoted = Bytes(ShellQuoted(Text(argument)), argument);
        QCOMPARE(RunScript(shell, "printf %s " + quoted + '\n'), argument);
    }

    // The arguments stay apart as written, and each comes back whole.
    void wholeCommandLine()
    {
        for (const QString &shell : Shells()) {
            QStringList argv;
            QByteArray expected;
            for (const auto &[name, argument] : Arguments()) {
                // The line is Latin-1 throughout when one argument is not UTF-8.
                argv << QString::fromLatin1(argument);
                expected += argument + '\0';
            }
            const QByteArray line = ShellCommandLine(argv).toLatin1();
            QCOMPARE(RunScript(shell, "printf '%s\\000' " + line + '\n'), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestShellQuoting)
#include "tst_shellquoting.moc"
