/*
 * Checks how a conversion job gets its target path: a name is built from a template and the
 * source, then settled when that name is already taken. The order of calls matters: Target()
 * proposes a path, Settle() turns it into the final path or an empty string for a skipped job, and
 * Claim() records a path that later jobs of the same planner have to respect. The overwrite rule
 * is passed through Settle() and can come back changed. Table-driven tests cover settling, naming
 * and refused templates, while two plain tests cover exported part files and two sources that
 * share a name.
 */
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
    // Qt Test runs a slot ending in _data first, then calls the slot of the same name without that
    // ending once for each row.
    void settle_data();
    void settle();
    void exportedPartNamesFitTheFileSystem();
    void naming_data();
    void naming();
    void refusedTemplates_data();
    void refusedTemplates();
    void clashingNamesGoThroughTheRule();
};

void TestTargetPlanner::settle_data()
{
    // True builds the planner with Names::Distinct, as for an export; false uses Names::Shared, as
    // for a run.
    QTest::addColumn<bool>("distinct");
    QTest::addColumn<bool>("fileThere");  // "clip.mp4" stands in the folder
    QTest::addColumn<bool>("claimed");    // an earlier job of the plan writes "clip.mp4"
    QTest::addColumn<bool>("sourceIsTarget");
    // QFETCH needs the exact type given to addColumn, so the rule is kept as int on both sides and
    // narrowed to quint8 only for the call to Settle().
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("expected"); // empty: skipped
    // What the rule variable holds after Settle(), which is what the next job would start from.
    QTest::addColumn<int>("ruleAfter");
    const QString target = QStringLiteral("clip.mp4");
    // The counter goes after the complete file name and the extension is added once more, so
    // "clip.mp4" becomes "clip.mp4(1).mp4".
    const QString renamed = QStringLiteral("clip.mp4(1).mp4");
    // A free name is the job's, whatever the rule.
    QTest::newRow("free") << false << false << false << false << int(kOverwriteAsk) << target << int(kOverwriteAsk);
    QTest::newRow("free, skip all") << true << false << false << false << int(kSkipAll) << target << int(kSkipAll);
    // A file there: the rule decides; an answer for one job is forgotten.
    QTest::newRow("skip all") << false << true << false << false << int(kSkipAll) << QString() << int(kSkipAll);
    QTest::newRow("overwrite all") << false << true << false << false << int(kOverwriteAll) << target << int(kOverwriteAll);
    // The target is the same as with overwrite all, but the rule falls back to kOverwriteAsk, so
    // the next clash asks again.
    QTest::newRow("overwrite one") << false << true << false << false << int(kOverwriteOne) << target << int(kOverwriteAsk);
    QTest::newRow("rename all") << false << true << false << false << int(kAutoNameAll) << renamed << int(kAutoNameAll);
    QTest::newRow("rename one") << false << true << false << false << int(kAutoNameOne) << renamed << int(kOverwriteAsk);
    // A run's earlier job is on disk as it begins: its name alone takes nothing.
    QTest::newRow("run, claimed only") << false << false << true << false << int(kOverwriteAll) << target << int(kOverwriteAll);
    // An export's jobs may run at once: a name it handed out is never reused.
    QTest::newRow("export, claimed, overwrite") << true << false << true << false << int(kOverwriteAll) << renamed << int(kOverwriteAll);
    QTest::newRow("export, claimed, rename") << true << false << true << false << int(kAutoNameAll) << renamed << int(kAutoNameAll);
    // The folder is empty here, so the claim alone makes the name taken and the job is skipped.
    QTest::newRow("export, claimed, skip") << true << false << true << false << int(kSkipAll) << QString() << int(kSkipAll);
    // Never onto the source itself.
    QTest::newRow("source is target, run") << false << true << false << true << int(kOverwriteAll) << renamed << int(kOverwriteAll);
    // Overwrite all would normally keep "clip.mp4". As that is the file being read, the job is
    // renamed, and the rule stays as it was.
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
    // Rows whose source is the target also set fileThere, so in those rows the source has already
    // been written above.
    if (!sourceIsTarget)
        WriteFileBytes(source, "source");

    TargetPlanner planner(out, "mp4", distinct ? TargetPlanner::Names::Distinct : TargetPlanner::Names::Shared);
    // Target() only proposes the name. It gives "clip.mp4" even where that file exists, and leaves
    // the clash to Settle().
    const QString target = planner.Target(source);
    QCOMPARE(target, existing);
    if (claimed)
        planner.Claim(target);
    // Under the ask rule a question is due when the file exists, or when the name is claimed and
    // names must be distinct. A claim in Shared mode raises none.
    QCOMPARE(planner.NeedsAnswer(target, kOverwriteAsk), fileThere || (distinct && claimed));
    // Settle() may change the rule it is given, so it gets a variable of its own that can be
    // compared afterwards.
    quint8 settledRule = quint8(rule);
    const QString settled = planner.Settle(source, target, settledRule);
    // A skipped job has to give an empty string. Without this case the expected value would be the
    // folder with a slash after it.
    QCOMPARE(settled, expected.isEmpty() ? QString() : out + u'/' + expected);
    QCOMPARE(int(settledRule), ruleAfter);
}

void TestTargetPlanner::exportedPartNamesFitTheFileSystem()
{
    QTemporaryDir dir;
    // The limit is asked of the file system that holds the temporary folder and counts bytes, not
    // letters. pathconf() gives -1 on failure or where there is no limit, hence the check that
    // follows.
    const long nameMax = ::pathconf(qPrintable(dir.path()), _PC_NAME_MAX);
    QVERIFY(nameMax > 0);
    // A target name just within the limit, in two- and three-byte letters too.
    const QStringList stems{QString(int(nameMax) - 4, u'a'), QString(int(nameMax - 4) / 2, QChar(0x00e9)),
                            QString(int(nameMax - 4) / 3, QChar(0x4e2d))};
    // Four bytes are kept for ".mp4". With a limit of 255 the stems are 251 letters of one byte,
    // 125 of two (250 bytes) and 83 of three (249 bytes), so the full names take 255, 254 and 253
    // bytes in UTF-8.
    for (const QString &stem : stems) {
        const QString source = dir.filePath(stem + ".avi");
        const JobRow row{source, "00:00:00", "", {}};
        ChosenSettings settings;
        settings.outputExtension = "mp4";
        const ExportedJobs exported = ExportJobs({row}, settings, dir.filePath("out"), kOverwriteAll, "/opt/taviro/");
        QCOMPARE(exported.lines.size(), 1);
        // Fields of an exported line are separated by tabs and section() counts from 0, so this
        // takes the second field, the target path.
        const QString target = exported.lines.first().section(u'\t', 1, 1);
        QCOMPARE(QFileInfo(target).fileName(), stem + ".mp4");
        // The part file's name is worked out from the target alone. The exported line must hold
        // the same name, or the two would speak of different files.
        const QString part = ExportPartFile(target);
        QVERIFY(exported.lines.first().contains(QFileInfo(part).fileName()));
        // The farm's machine can make it.
        QVERIFY2(QFileInfo(part).fileName().toUtf8().size() <= nameMax, qPrintable(part));
        // Writing the file proves that the file system really accepts the name, beyond the count
        // of bytes. mkpath() also succeeds when the folder is already there, as in the later
        // rounds.
        QDir().mkpath(dir.filePath("out"));
        WriteFileBytes(part, "part");
        QVERIFY(QFileInfo::exists(part));
    }
}

void TestTargetPlanner::naming_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("keepTree");
    QTest::addColumn<QString>("source"); // below the root /in
    QTest::addColumn<int>("number");
    // The size of the run sets the width of {nn}: 7 of 120 gives "007", 3 of 12 gives "03" and 3
    // of 9 gives "3".
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected"); // below the output folder
    // Nothing chosen: as it has always been.
    QTest::newRow("default") << "" << false << "2023/a/clip.avi" << 1 << 1 << "clip.mp4";
    QTest::newRow("default, no extension") << "" << false << "clip" << 1 << 1 << "clip.mp4";
    // Only the part from the last dot on is replaced, so "clip.x" survives.
    QTest::newRow("default, two dots") << "" << false << "a/clip.x.avi" << 1 << 1 << "clip.x.mp4";
    // Without a template the leading dot stays. The "hidden name" row below shows that {name} in a
    // template turns leading dots into underscores.
    QTest::newRow("default, hidden") << "" << false << ".clip.avi" << 1 << 1 << ".clip.mp4";
    QTest::newRow("tree") << "" << true << "2023/a/clip.avi" << 1 << 1 << "2023/a/clip.mp4";
    QTest::newRow("tree, in the root") << "" << true << "clip.avi" << 1 << 1 << "clip.mp4";
    // A source outside the root has no place in the tree, so its name goes straight into the
    // output folder.
    QTest::newRow("tree, not below the root") << "" << true << "/elsewhere/clip.avi" << 1 << 1 << "clip.mp4";
    // {folder} is the folder directly above the source and {profile} gives "mp4" here. The
    // target's extension is added after the template, which is why ".mp4" appears twice.
    QTest::newRow("every field") << "{date}/{folder}-{n}-{nn}-{name}.{profile}" << false
                                 << "2023/a/clip.avi" << 7 << 120 << "2024-02-29/a-7-007-clip.mp4.mp4";
    QTest::newRow("template and tree") << "{nn}_{name}" << true << "2024/clip.avi" << 3 << 12 << "2024/03_clip.mp4";
    QTest::newRow("width of one") << "{nn}" << false << "clip.avi" << 3 << 9 << "3.mp4";
    // Values from names never add folders or leave the output folder.
    QTest::newRow("dotted folder") << "{folder}/{name}" << false << "..x/clip.avi" << 1 << 1 << "__x/clip.mp4";
    QTest::newRow("hidden name") << "x/{name}" << false << "..clip.avi" << 1 << 1 << "x/__clip.mp4";
    // The last dot starts the extension, so the name is "..." and each of its dots becomes an
    // underscore.
    QTest::newRow("dots only") << "{name}" << false << "....avi" << 1 << 1 << "___.mp4";
    QTest::newRow("windows characters") << "{name}" << false << "a:b*c?d<e>f|g\\h\"i.avi" << 1 << 1
                                        << "a_b_c_d_e_f_g_h_i.mp4";
    QTest::newRow("trailing dot and blank") << "{name}" << false << "clip .avi" << 1 << 1 << "clip_.mp4";
    QTest::newRow("empty name") << "{name}" << false << ".avi" << 1 << 1 << "_.mp4";
}

void TestTargetPlanner::naming()
{
    QFETCH(QString, pattern);
    QFETCH(bool, keepTree);
    QFETCH(QString, source);
    QFETCH(int, number);
    QFETCH(int, count);
    QFETCH(QString, expected);
    // Each pattern in this table must pass the check, the empty one included, since it stands for
    // the default naming.
    QCOMPARE(TargetPatternError(pattern), QString());
    const QString path = source.startsWith(u'/') ? source : QStringLiteral("/in/") + source;
    const TargetNaming naming{pattern, keepTree};
    // The free function and the planner get the same source and must agree. The date is passed in,
    // so {date} does not depend on the day the test runs.
    QCOMPARE(TargetRelativePath(naming, {path, "/in", number, count}, "mp4", QDate(2024, 2, 29)), expected);
    TargetPlanner planner("/out", "mp4", TargetPlanner::Names::Shared, naming, QDate(2024, 2, 29));
    QCOMPARE(planner.Target({path, "/in", number, count}), QStringLiteral("/out/") + expected);
}

void TestTargetPlanner::refusedTemplates_data()
{
    QTest::addColumn<QString>("pattern");
    // A piece of the expected message, enough to tell which check refused the pattern.
    QTest::addColumn<QString>("why");
    QTest::newRow("parent") << "../{name}" << "leave the output folder";
    QTest::newRow("parent inside") << "a/../../{name}" << "leave the output folder";
    QTest::newRow("dot") << "./{name}" << "leave the output folder";
    QTest::newRow("absolute") << "/tmp/{name}" << "absolute path";
    QTest::newRow("backslash") << "..\\{name}" << "cannot hold";
    QTest::newRow("drive") << "C:{name}" << "cannot hold";
    QTest::newRow("doubled separator") << "a//{name}" << "empty folder or file name";
    QTest::newRow("trailing separator") << "{name}/" << "empty folder or file name";
    // A template of blanks only is refused, whereas an empty one means the default name.
    QTest::newRow("blank") << "   " << "makes no name";
    QTest::newRow("unknown field") << "{title}" << "no field {title}";
    QTest::newRow("open brace") << "{name" << "no \"}\"";
    QTest::newRow("close brace") << "name}" << "no \"{\"";
    QTest::newRow("line break") << "a\n{name}" << "cannot hold";
}

void TestTargetPlanner::refusedTemplates()
{
    QFETCH(QString, pattern);
    QFETCH(QString, why);
    const QString error = TargetPatternError(pattern);
    // The message must quote the template as typed, so that the user can see which one is meant.
    QVERIFY2(error.contains(QStringLiteral("\"%1\"").arg(pattern)), qPrintable(error));
    QVERIFY2(error.contains(why), qPrintable(error));
}

void TestTargetPlanner::clashingNamesGoThroughTheRule()
{
    // Two sources of one name in different folders: flat, the second finds
    // the first's name taken (an export never reuses it); the kept tree
    // gives each its own place.
    QTemporaryDir dir;
    const QString in = dir.filePath("in");
    const NamedSource first{in + "/2023/a/clip.avi", in, 1, 2};
    const NamedSource second{in + "/2024/clip.avi", in, 2, 2};
    for (const bool keepTree : {false, true}) {
        TargetPlanner planner(dir.filePath("out"), "mp4", TargetPlanner::Names::Distinct, {{}, keepTree});
        // The rule is set anew for each round, so both rounds start from skip all.
        quint8 rule = kSkipAll;
        const QString a = planner.Settle(first.path, planner.Target(first), rule);
        // No file is written in this test, so this claim is the only thing that can make the
        // second source's name taken. It has to come before the second Settle().
        planner.Claim(a);
        const QString b = planner.Settle(second.path, planner.Target(second), rule);
        QCOMPARE(a, dir.filePath(keepTree ? "out/2023/a/clip.mp4" : "out/clip.mp4"));
        QCOMPARE(b, keepTree ? dir.filePath("out/2024/clip.mp4") : QString());
    }
}

// Gives the tests a QCoreApplication without any GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTargetPlanner)
#include "tst_targetplanner.moc"
