// The files of one job's output on a real folder: the placeholder, the part
// file beside the target and how each kind of end settles them.
#include "base/errors.h"
#include "conversion/joboutput.h"
#include "conversion/resumerecord.h"
#include "protocol/fileinuse.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestJobOutput : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void reserveLeavesTheTargetAlone_data();
    void reserveLeavesTheTargetAlone();
    void longNamesFit();
    void commitReplacesTheTarget();
    void settleStopped_data();
    void settleStopped();
    void targetThatCannotBeWritten_data();
    void targetThatCannotBeWritten();
    void leftoverPlaceholderIsFree();
    void leftoversGoLiveFilesStay();
    void anInterruptedJobsPartStaysToGoOnFrom();

private:
    QStringList files() const { return QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestJobOutput::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
}

void TestJobOutput::reserveLeavesTheTargetAlone_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("free target") << false;
    QTest::newRow("existing target") << true;
}

void TestJobOutput::reserveLeavesTheTargetAlone()
{
    QFETCH(bool, existing);
    const QString target = dir_->filePath("clip.avi(1).mp4");
    if (existing)
        WriteFileBytes(target, "old");
    JobOutput output = JobOutput::Reserve(target);
    QCOMPARE(output.replacesExisting(), existing);
    QCOMPARE(ReadFileBytes(target), existing ? QByteArray("old") : JobOutput::Placeholder());
    const QFileInfo part(output.part());
    QCOMPARE(part.absolutePath(), QFileInfo(target).absolutePath());
    QVERIFY2(part.fileName().startsWith(".clip.avi(1).") && part.fileName().endsWith(".taviro-part.mp4"),
             qPrintable(part.fileName()));
    QVERIFY(IsPartFileName(part.fileName()));
    QCOMPARE(part.size(), 0);
    QVERIFY(!output.HasOutput());

    // Every reservation gets a part file of its own.
    JobOutput second = JobOutput::Reserve(target);
    QVERIFY(second.part() != output.part());
    QCOMPARE(files().size(), 3);
    second.Discard();
    output.Discard();
    QCOMPARE(files(), existing ? QStringList{"clip.avi(1).mp4"} : QStringList{});
    if (existing)
        QCOMPARE(ReadFileBytes(target), QByteArray("old"));
}

void TestJobOutput::longNamesFit()
{
    // 240 bytes: a part name that simply added its marks would pass the limit.
    const QString name = QString(118, QChar(0x00e9)) + QStringLiteral(".mp4");
    QCOMPARE(QFile::encodeName(name).size(), 240);
    const QString target = dir_->filePath(name);
    JobOutput output = JobOutput::Reserve(target);
    QVERIFY(QFile::encodeName(QFileInfo(output.part()).fileName()).size() <= 255);
    QVERIFY(output.part().endsWith(".mp4"));
    WriteFileBytes(output.part(), "converted");
    output.Commit();
    QCOMPARE(ReadFileBytes(target), QByteArray("converted"));
    QCOMPARE(files(), QStringList{name});
}

void TestJobOutput::commitReplacesTheTarget()
{
    const QString target = dir_->filePath("clip.mp4");
    WriteFileBytes(target, "old");
    JobOutput output = JobOutput::Reserve(target);
    WriteFileBytes(output.part(), "new");
    QVERIFY(output.HasOutput());
    output.Commit();
    QCOMPARE(ReadFileBytes(target), QByteArray("new"));
    QCOMPARE(files(), QStringList{"clip.mp4"});
}

void TestJobOutput::settleStopped_data()
{
    QTest::addColumn<QByteArray>("before");    // at the target; "-" for nothing
    QTest::addColumn<bool>("finished");        // the engine finished its file
    QTest::addColumn<QByteArray>("meanwhile"); // put at the target during the job; "-" for nothing
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("free, finished") << QByteArray("-") << true << QByteArray("-") << QByteArray("partial");
    QTest::newRow("free, unfinished") << QByteArray("-") << false << QByteArray("-") << QByteArray("-");
    QTest::newRow("existing, finished") << QByteArray("old") << true << QByteArray("-") << QByteArray("old");
    QTest::newRow("existing, unfinished") << QByteArray("old") << false << QByteArray("-") << QByteArray("old");
    // Another job's whole output came to the target meanwhile: it stays.
    QTest::newRow("free, finished, taken meanwhile")
        << QByteArray("-") << true << QByteArray("other") << QByteArray("other");
    QTest::newRow("free, unfinished, taken meanwhile")
        << QByteArray("-") << false << QByteArray("other") << QByteArray("other");
}

void TestJobOutput::settleStopped()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, finished);
    QFETCH(QByteArray, meanwhile);
    QFETCH(QByteArray, after);
    const QString target = dir_->filePath("clip.mp4");
    if (before != "-")
        WriteFileBytes(target, before);
    JobOutput output = JobOutput::Reserve(target);
    WriteFileBytes(output.part(), "partial");
    if (meanwhile != "-")
        WriteFileBytes(target, meanwhile);
    output.SettleStopped(finished);
    if (after == "-")
        QCOMPARE(files(), QStringList{});
    else
        QCOMPARE(ReadFileBytes(target), after);
    QCOMPARE(files(), after == "-" ? QStringList{} : QStringList{"clip.mp4"});
}

void TestJobOutput::targetThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("a folder of that name") << "taken.mp4";
    QTest::newRow("a folder that does not exist") << "missing/clip.mp4";
}

void TestJobOutput::targetThatCannotBeWritten()
{
    QFETCH(QString, target);
    QDir(dir_->path()).mkdir("taken.mp4");
    const QString path = dir_->filePath(target);
    try {
        JobOutput::Reserve(path);
        QFAIL("reserved a target that cannot be written");
    } catch (const TaviroError &e) {
        QVERIFY2(e.text().contains(path), qPrintable(e.text()));
    }
    QCOMPARE(files(), QStringList{});
}

void TestJobOutput::leftoverPlaceholderIsFree()
{
    // What a crash leaves at a free target: our placeholder, held by nobody.
    const QString target = dir_->filePath("clip.mp4");
    WriteFileBytes(target, JobOutput::Placeholder());
    QVERIFY(IsLeftoverPlaceholder(target));
    JobOutput output = JobOutput::Reserve(target);
    QVERIFY(!output.replacesExisting());
    // Ours now, and held: to another job it is a file like any other.
    QVERIFY(!IsLeftoverPlaceholder(target));
    JobOutput second = JobOutput::Reserve(target);
    QVERIFY(second.replacesExisting());
    second.Discard();
    output.Discard();
    QCOMPARE(files(), QStringList{});

    // Six bytes of someone else's are no placeholder.
    WriteFileBytes(target, "hello\n");
    QVERIFY(!IsLeftoverPlaceholder(target));
    JobOutput third = JobOutput::Reserve(target);
    QVERIFY(third.replacesExisting());
    third.Discard();
    QCOMPARE(ReadFileBytes(target), QByteArray("hello\n"));
}

void TestJobOutput::leftoversGoLiveFilesStay()
{
    // A crash's leftovers beside the files of a job that still runs and the
    // user's own files.
    const QString folder = dir_->path();
    WriteFileBytes(folder + "/.old.abc123.taviro-part.mp4", "partial");
    WriteFileBytes(folder + "/old.mp4", JobOutput::Placeholder());
    WriteFileBytes(folder + "/mine.mp4", "hello\n");
    WriteFileBytes(folder + "/.hidden", "mine");
    QDir(folder).mkdir(".dir.abc123.taviro-part.mp4");
    JobOutput live = JobOutput::Reserve(folder + "/live.mp4");
    WriteFileBytes(live.part(), "converting");

    QStringList removed = RemoveLeftovers(folder);
    removed.sort();
    QCOMPARE(removed, (QStringList{".old.abc123.taviro-part.mp4", "old.mp4"}));
    QStringList expected{".hidden", QFileInfo(live.part()).fileName(), "live.mp4", "mine.mp4"};
    expected.sort();
    QStringList kept = files();
    kept.sort();
    QCOMPARE(kept, expected);
    QVERIFY(QFileInfo(folder + "/.dir.abc123.taviro-part.mp4").isDir());

    // The job ends with its program: what it held is a leftover now.
    JobOutput{std::move(live)};
    QCOMPARE(RemoveLeftovers(folder).size(), 2);
    expected = QStringList{".hidden", "mine.mp4"};
    QCOMPARE(files(), expected);
}

void TestJobOutput::anInterruptedJobsPartStaysToGoOnFrom()
{
    // What a crash left of a job whose record names its part.
    const QString folder = dir_->path();
    const QString source = folder + "/film.avi", target = folder + "/out/film.avi";
    WriteFileBytes(source, "the source");
    QDir(folder).mkdir("out");
    const QString partName = ".film.abc123.taviro-part.avi", part = folder + "/out/" + partName;
    WriteFileBytes(part, "what the crash left");
    WriteFileBytes(target, JobOutput::Placeholder());
    ResumeRecord record = ResumeRecord::Of(source, "-f avi");
    record.part = partName;
    QVERIFY(WriteResumeRecord(target, record));

    // The clean-up takes the placeholder and leaves the part.
    QCOMPARE(RemoveLeftovers(folder + "/out"), QStringList{"film.avi"});
    QVERIFY(QFileInfo::exists(part));
    QCOMPARE(ResumableOutput(target, ResumeRecord::Of(source, "-f avi")), part);
    // Other settings, or a run that still writes the part: nothing to go on from.
    QVERIFY(ResumableOutput(target, ResumeRecord::Of(source, "-f mp4")).isEmpty());
    {
        const FileInUse live = FileInUse::Hold(QFile::encodeName(part).toStdString());
        QVERIFY(live.IsHeld());
        QVERIFY(ResumableOutput(target, ResumeRecord::Of(source, "-f avi")).isEmpty());
    }
    // A record that names anything but a part of ours beside it is none.
    for (const char *name : {"../film.avi", "film.avi", ".film.avi"}) {
        WriteFileBytes(ResumeRecordPath(target),
                       ReadFileBytes(ResumeRecordPath(target)).replace(partName.toUtf8(), name));
        QVERIFY2(ReadResumeRecord(target).source.isEmpty(), name);
        QVERIFY(WriteResumeRecord(target, record));
    }
    // Once its record goes, the part is a leftover like any other.
    RemoveResumeRecord(target);
    QCOMPARE(RemoveLeftovers(folder + "/out"), QStringList{partName});
}

QTEST_GUILESS_MAIN(TestJobOutput)
#include "tst_joboutput.moc"
