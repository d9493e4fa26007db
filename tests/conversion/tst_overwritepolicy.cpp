/*
 * Checks how a conversion gets its output path and what is done when that name is taken, and how
 * the log file is written. A target name is made from the source's name and the new extension.
 * ResolveTargetPath then returns the path to write, or an empty string for a skipped job, and
 * calls back for an answer only if the name is taken and no choice is remembered. The choice is
 * passed by reference and carries an answer meant for all files on to the next call. The tests
 * that touch the disk each work in their own temporary folder.
 */
#include "base/errors.h"
#include "conversion/conversionlog.h"
#include "conversion/overwritepolicy.h"
#include "conversion/targetnaming.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestOverwritePolicy : public QObject
{
    Q_OBJECT
private slots:
    void targetNames_data();
    void targetNames();
    void autoName_data();
    void autoName();
    void resolve_data();
    void resolve();
    void missingTargetNeverAsks();
    void log();
};

// The target is a bare name without the source's folder. The extension comes back with its dot and
// in its own case, or empty where the file name has no dot.
void TestOverwritePolicy::targetNames_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("extension");
    QTest::newRow("replaced") << "/v/clip.rmvb" << "clip.avi" << ".rmvb";
    QTest::newRow("last dot only") << "/v/a.b.mpg" << "a.b.avi" << ".mpg";
    QTest::newRow("no extension") << "/v/clip" << "clip.avi" << "";
    // Only the file name is searched for a dot; one found in the folder would cut the path in the
    // wrong place.
    QTest::newRow("dot in folder only") << "/v.d/clip" << "clip.avi" << "";
    QTest::newRow("blanks and unicode") << "/v/my clip 视频.MKV" << "my clip 视频.avi" << ".MKV";
    // A name that is all extension leaves nothing before the dot, so the target is the new
    // extension alone.
    QTest::newRow("hidden file") << "/v/.mkv" << ".avi" << ".mkv";
    QTest::newRow("trailing dot") << "/v/clip." << "clip.avi" << ".";
}

void TestOverwritePolicy::targetNames()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, extension);
    QCOMPARE(TargetFileName(source, "avi"), target);
    QCOMPARE(PathExtension(source), extension);
    // A separator is added only where there is none yet.
    QCOMPARE(WithTrailingSeparator("/out"), QStringLiteral("/out") + QDir::separator());
    QCOMPARE(WithTrailingSeparator("/out/"), QStringLiteral("/out/"));
}

void TestOverwritePolicy::autoName_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList{} << "clip.avi" << "clip.avi";
    QTest::newRow("one taken") << QStringList{"clip.avi"} << "clip.avi" << "clip.avi(1).avi";
    // The number does not count up. The rule adds (1) and the extension to the whole name, and is
    // applied again to its own result while that is taken: clip.avi, clip.avi(1).avi,
    // clip.avi(1).avi(1).avi.
    QTest::newRow("two taken") << QStringList{"clip.avi", "clip.avi(1).avi"} << "clip.avi"
                               << "clip.avi(1).avi(1).avi";
    QTest::newRow("no extension") << QStringList{"clip", "clip(1)"} << "clip" << "clip(1)(1)";
}

void TestOverwritePolicy::autoName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString &name : existing)
        WriteFileBytes(dir.filePath(name), "x");
    QCOMPARE(MakeAutoName(dir.filePath(path)), dir.filePath(expected));
}

// The answers 0, 3 and 5 hold for one file and leave the choice at 0, so the next taken name asks
// again. 2, 4 and 6 are stored in the choice and settle later files without a question.
void TestOverwritePolicy::resolve_data()
{
    QTest::addColumn<quint8>("remembered");
    QTest::addColumn<quint8>("answer");
    QTest::addColumn<QString>("result");
    QTest::addColumn<quint8>("after");
    QTest::addColumn<bool>("asked");
    QTest::newRow("skip once") << quint8(0) << quint8(0) << "" << quint8(0) << true;
    QTest::newRow("skip all") << quint8(0) << quint8(2) << "" << quint8(2) << true;
    QTest::newRow("overwrite once") << quint8(0) << quint8(3) << "clip.avi" << quint8(0) << true;
    QTest::newRow("overwrite all") << quint8(0) << quint8(4) << "clip.avi" << quint8(4) << true;
    QTest::newRow("rename once") << quint8(0) << quint8(5) << "clip.avi(1).avi" << quint8(0) << true;
    QTest::newRow("rename all") << quint8(0) << quint8(6) << "clip.avi(1).avi" << quint8(6) << true;
    // 99 is none of the answers used above, so it would show in the result or the choice if the
    // callback were asked after all.
    QTest::newRow("remembered skip") << quint8(2) << quint8(99) << "" << quint8(2) << false;
    QTest::newRow("remembered overwrite") << quint8(4) << quint8(99) << "clip.avi" << quint8(4) << false;
    QTest::newRow("remembered rename") << quint8(6) << quint8(99) << "clip.avi(1).avi" << quint8(6) << false;
}

void TestOverwritePolicy::resolve()
{
    QFETCH(quint8, remembered);
    QFETCH(quint8, answer);
    QFETCH(QString, result);
    QFETCH(quint8, after);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    WriteFileBytes(dir.filePath("clip.avi"), "old");
    quint8 choice = remembered;
    bool wasAsked = false;
    const QString got = ResolveTargetPath(dir.filePath("clip.avi"), choice, [&] {
        wasAsked = true;
        return answer;
    });
    // A skip is compared with an empty string, because joining an empty name to the folder would
    // give the folder's own path.
    QCOMPARE(got, result.isEmpty() ? QString() : dir.filePath(result));
    QCOMPARE(choice, after);
    QCOMPARE(wasAsked, asked);
    // Resolving only picks a path. Even with an overwrite the old file still has its content at
    // this point.
    QCOMPARE(ReadFileBytes(dir.filePath("clip.avi")), QByteArray("old"));
}

void TestOverwritePolicy::missingTargetNeverAsks()
{
    QTemporaryDir dir;
    // A remembered skip concerns taken names only. For a free one the path comes back unchanged
    // and the choice stays.
    quint8 choice = kSkipAll;
    const QString path = dir.filePath("new.avi");
    QCOMPARE(ResolveTargetPath(path, choice, [] { return quint8(0); }), path);
    QCOMPARE(choice, quint8(kSkipAll));
    // A dangling link still holds the name: never write through it.
    QFile::link(dir.filePath("nowhere"), dir.filePath("link.avi"));
    // The choice set here answers for the link's name, so a renamed path is expected without a
    // question. QFile::exists follows links and would report this name as free.
    choice = kAutoNameOne;
    bool asked = false;
    QCOMPARE(ResolveTargetPath(dir.filePath("link.avi"), choice, [&] { asked = true; return quint8(5); }),
             dir.filePath("link.avi(1).avi"));
    QVERIFY(!asked);
}

void TestOverwritePolicy::log()
{
    QTemporaryDir dir;
    ConversionLog log(dir.filePath("logFile.txt"));
    log.ClearLog(); // nothing to delete is fine
    log.AppendLog("libm9s.exe -i a");
    log.AppendLog("line\r");
    log.AppendLog("");
    // Each call adds its own line end, whatever the text ends with: a trailing \r stays and gives
    // \r\r\n, and an empty text gives a bare \r\n.
    log.AppendLog("chunk without end");
    QCOMPARE(ReadFileBytes(log.path()),
             QByteArray("libm9s.exe -i a\r\nline\r\r\n\r\nchunk without end\r\n"));
    log.ClearLog();
    QVERIFY(!QFile::exists(log.path()));
    // The folder does not exist, which the constructor accepts; the error comes with the first
    // write.
    ConversionLog nowhere(dir.filePath("no/such/logFile.txt"));
    QVERIFY_THROWS_EXCEPTION(TaviroError, nowhere.AppendLog("x"));
}

QTEST_GUILESS_MAIN(TestOverwritePolicy)
#include "tst_overwritepolicy.moc"
