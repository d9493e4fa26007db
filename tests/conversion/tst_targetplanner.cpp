#include "conversion/jobexport.h"
#include "conversion/overwritepolicy.h"
#include "conversion/targetplanner.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestTargetPlanner : public QObject
{
    Q_OBJECT
private slots:
    void settle_data();
    void settle();
    void exportedPartNamesFitTheFileSystem();
};

void TestTargetPlanner::settle_data()
{
    QTest::addColumn<bool>("distinct");
    QTest::addColumn<bool>("fileThere");  // "clip.mp4" stands in the folder
    QTest::addColumn<bool>("claimed");    // an earlier job of the plan writes "clip.mp4"
    QTest::addColumn<bool>("sourceIsTarget");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("expected"); // empty: skipped
    QTest::addColumn<int>("ruleAfter");
    const QString target = QStringLiteral("clip.mp4");
    const QString renamed = QStringLiteral("clip.mp4(1).mp4");
    // A free name is the job's, whatever the rule.
    QTest::newRow("free") << false << false << false << false << int(kOverwriteAsk) << target << int(kOverwriteAsk);
    QTest::newRow("free, skip all") << true << false << false << false << int(kSkipAll) << target << int(kSkipAll);
    // A file there: the rule decides; an answer for one job is forgotten.
    QTest::newRow("skip all") << false << true << false << false << int(kSkipAll) << QString() << int(kSkipAll);
    QTest::newRow("overwrite all") << false << true << false << false << int(kOverwriteAll) << target << int(kOverwriteAll);
    QTest::newRow("overwrite one") << false << true << false << false << int(kOverwriteOne) << target << int(kOverwriteAsk);
    QTest::newRow("rename all") << false << true << false << false << int(kAutoNameAll) << renamed << int(kAutoNameAll);
    QTest::newRow("rename one") << false << true << false << false << int(kAutoNameOne) << renamed << int(kOverwriteAsk);
    // A run's earlier job is on disk as it begins: its name alone takes nothing.
    QTest::newRow("run, claimed only") << false << false << true << false << int(kOverwriteAll) << target << int(kOverwriteAll);
    // An export's jobs may run at once: a name it handed out is never reused.
    QTest::newRow("export, claimed, overwrite") << true << false << true << false << int(kOverwriteAll) << renamed << int(kOverwriteAll);
    QTest::newRow("export, claimed, rename") << true << false << true << false << int(kAutoNameAll) << renamed << int(kAutoNameAll);
    QTest::newRow("export, claimed, skip") << true << false << true << false << int(kSkipAll) << QString() << int(kSkipAll);
    // Never onto the source itself.
    QTest::newRow("source is target, run") << false << true << false << true << int(kOverwriteAll) << renamed << int(kOverwriteAll);
    QTest::newRow("source is target, export") << true << true << false << true << int(kOverwriteAll) << renamed << int(kOverwriteAll);
}

void TestTargetPlanner::settle()
{
    QFETCH(bool, distinct);
    QFETCH(bool, fileThere);
    QFETCH(bool, claimed);
    QFETCH(bool, sourceIsTarget);
    QFETCH(int, rule);
    QFETCH(QString, expected);
    QFETCH(int, ruleAfter);
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    const QString existing = out + "/clip.mp4";
    if (fileThere)
        WriteFileBytes(existing, "old");
    const QString source = sourceIsTarget ? existing : dir.filePath("clip.avi");
    if (!sourceIsTarget)
        WriteFileBytes(source, "source");

    TargetPlanner planner(out, "mp4", distinct ? TargetPlanner::Names::Distinct : TargetPlanner::Names::Shared);
    const QString target = planner.Target(source);
    QCOMPARE(target, existing);
    if (claimed)
        planner.Claim(target);
    QCOMPARE(planner.NeedsAnswer(target, kOverwriteAsk), fileThere || (distinct && claimed));
    quint8 settledRule = quint8(rule);
    const QString settled = planner.Settle(source, target, settledRule);
    QCOMPARE(settled, expected.isEmpty() ? QString() : out + u'/' + expected);
    QCOMPARE(int(settledRule), ruleAfter);
}

void TestTargetPlanner::exportedPartNamesFitTheFileSystem()
{
    QTemporaryDir dir;
    const long nameMax = ::pathconf(qPrintable(dir.path()), _PC_NAME_MAX);
    QVERIFY(nameMax > 0);
    // A target name just within the limit, in two- and three-byte letters too.
    const QStringList stems{QString(int(nameMax) - 4, u'a'), QString(int(nameMax - 4) / 2, QChar(0x00e9)),
                            QString(int(nameMax - 4) / 3, QChar(0x4e2d))};
    for (const QString &stem : stems) {
        const QString source = dir.filePath(stem + ".avi");
        const JobRow row{source, "00:00:00", "", {}};
        ChosenSettings settings;
        settings.outputExtension = "mp4";
        const ExportedJobs exported = ExportJobs({row}, settings, dir.filePath("out"), kOverwriteAll, "/opt/taviro/");
        QCOMPARE(exported.lines.size(), 1);
        const QString target = exported.lines.first().section(u'\t', 1, 1);
        QCOMPARE(QFileInfo(target).fileName(), stem + ".mp4");
        const QString part = ExportPartFile(target);
        QVERIFY(exported.lines.first().contains(QFileInfo(part).fileName()));
        // The farm's machine can make it.
        QVERIFY2(QFileInfo(part).fileName().toUtf8().size() <= nameMax, qPrintable(part));
        QDir().mkpath(dir.filePath("out"));
        WriteFileBytes(part, "part");
        QVERIFY(QFileInfo::exists(part));
    }
}

QTEST_GUILESS_MAIN(TestTargetPlanner)
#include "tst_targetplanner.moc"
