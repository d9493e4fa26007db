// The program without its window: "taviro --batch" and "--export-jobs", run
// as a person or a script runs them, with the real engine and FFmpeg on small
// generated clips; the exported jobs run by GNU parallel, here and over SSH.
#include "enginesupport.h"
#include "conversion/jobexport.h"
#include "protocol/enginefiles.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDate>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// What ffprobe sees of a converted file, enough to tell two conversions apart.
QString MediaSummary(const QString &path)
{
    const QJsonObject probe = Probe(path);
    if (probe.isEmpty())
        return QStringLiteral("unreadable");
    QStringList parts{probe.value("format").toObject().value("format_name").toString()};
    for (const QJsonValue &value : probe.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        parts << stream.value("codec_name").toString() + u' '
                     + QString::number(stream.value("width").toInt()) + u'x'
                     + QString::number(stream.value("height").toInt()) + u' '
                     + QString::number(stream.value("channels").toInt());
    }
    // Rounded to a tenth: the same conversion twice gives the same length.
    parts << QString::number(std::round(Seconds(probe.value("format").toObject(), "duration") * 10) / 10);
    return parts.join(QStringLiteral(", "));
}

QStringList FilesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// Our hidden part files in a folder that hold something already.
int PartsWithData(const QString &folder)
{
    int count = 0;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        count += info.fileName().contains(".taviro-part") && info.size() > 0;
    return count;
}

// A resumed batch's file against the one an uninterrupted batch made: it
// decodes cleanly, has the same length and frames, every flash on its
// frame and every beep within a frame of its place.
void SameAsRunThrough(const QString &target, const QString &reference)
{
    QString log;
    QVERIFY2(DecodesCleanly(target, &log), qPrintable(log));
    QVERIFY(qAbs(Seconds(Probe(target).value("format").toObject(), "duration")
                 - Seconds(Probe(reference).value("format").toObject(), "duration"))
            <= 0.04);
    const ClockMarks expected = FindClockMarks(reference);
    const ClockMarks marks = FindClockMarks(target);
    QVERIFY2(qAbs(marks.frames - expected.frames) <= 1, qPrintable(QString::number(marks.frames)));
    // At most one frame repeated or left out at the join.
    QCOMPARE(marks.flashes.size(), expected.flashes.size());
    for (int i = 0; i < marks.flashes.size(); ++i)
        QVERIFY2(qAbs(marks.flashes[i] - expected.flashes[i]) <= 0.04 + 1e-6,
                 qPrintable(QStringLiteral("flash %1 at %2 s, %3 s run through").arg(i).arg(marks.flashes[i]).arg(expected.flashes[i])));
    QCOMPARE(marks.beeps.size(), expected.beeps.size());
    for (int i = 0; i < marks.beeps.size(); ++i)
        QVERIFY2(qAbs(marks.beeps[i] - expected.beeps[i]) <= 0.04,
                 qPrintable(QStringLiteral("beep %1 at %2 s, %3 s run through").arg(i).arg(marks.beeps[i]).arg(expected.beeps[i])));
}

// A test clip of the given length, long enough at 640x480 to be caught converting.
QString MakeLongClip(const QString &path, int seconds)
{
    return MakeClip({"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25", "-f", "lavfi", "-i", "sine",
                     "-t", QString::number(seconds), "-c:v", "mpeg4"},
                    path);
}

} // namespace

class TestBatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
    void convertsFoldersAndFiles();
    void someJobsFail();
    void existingTargets_data();
    void existingTargets();
    void outputFolderThatCannotBeWritten();
    void namesThatAreNotUtf8();
    void interruptFinishesTheFiles_data();
    void interruptFinishesTheFiles();
    void anInterruptedBatchGoesOnWithResume();
    void aCrashedBatchGoesOnWithResume();
    void aKilledBatchLeavesNothingThatPassesForDone_data();
    void aKilledBatchLeavesNothingThatPassesForDone();
    void aTargetThatCannotBeWrittenFailsThatJobOnly_data();
    void aTargetThatCannotBeWrittenFailsThatJobOnly();
    void recursiveScanLeavesItsOutputsOut();
    void exportRunByParallel();
    void exportPlansTargetsHere();
    void keptTreeAndTemplate();
    void exportThatCannotBeWritten();
    void longNamesThroughTheExport();
    void exportRunOverSsh();

private:
    Run taviro(const QStringList &arguments, int timeoutMs = 180000, bool display = true);
    // The arguments as bytes, for names that are not UTF-8, which a QString
    // cannot carry to the program.
    Run taviroBytes(const QByteArrayList &arguments);
    QString clipsDir() const { return clips_.path(); }
    QString work(const QString &name) const { return work_->filePath(name); }

    QTemporaryDir clips_;
    QString clipA_, clipB_, clipQuoted_, broken_;
    std::unique_ptr<TempAppFolder> app_;
    std::unique_ptr<QTemporaryDir> work_;
    QByteArray config_;
};

void TestBatch::initTestCase()
{
    QVERIFY(clips_.isValid());
    clipA_ = clips_.filePath("a.avi");
    clipB_ = clips_.filePath("b.avi");
    clipQuoted_ = clips_.filePath("it's a clip.avi");
    broken_ = clips_.filePath("broken.avi");
    QCOMPARE(MakeAvClip(clipA_, 3), QString());
    QVERIFY(QFile::copy(clipA_, clipB_));
    QVERIFY(QFile::copy(clipA_, clipQuoted_));
    WriteFileBytes(broken_, ReadFileBytes(clipA_).left(3000));
}

void TestBatch::init()
{
    // A program folder of its own: the program, the engine, the profiles and
    // a config.ini that the batch must leave as it is.
    app_ = std::make_unique<TempAppFolder>();
    app_->copyFromBuild("taviro");
    app_->copyFromBuild(kEngineFileName);
    config_ = "[setting]\nlogfile=1\nsimultaneousJobs=1\n";
    app_->writeConfig(config_);
    work_ = std::make_unique<QTemporaryDir>();
    QVERIFY(work_->isValid());
}

Run TestBatch::taviro(const QStringList &arguments, int timeoutMs, bool display)
{
    QProcess program;
    program.setWorkingDirectory(work_->path());
    if (!display) {
        // As from a console with no desktop: nothing to show a window on.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        program.setProcessEnvironment(env);
    }
    program.start(app_->file("taviro"), arguments);
    program.closeWriteChannel();
    Run run;
    if (!program.waitForFinished(timeoutMs)) {
        program.kill();
        program.waitForFinished();
        qWarning("taviro did not end");
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = program.readAllStandardOutput();
    run.err = program.readAllStandardError();
    return run;
}

Run TestBatch::taviroBytes(const QByteArrayList &arguments)
{
    // The shell's printf makes each argument again from octal escapes.
    QStringList escaped;
    for (const QByteArray &argument : arguments) {
        QString text;
        for (const char c : argument) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x80 || c == '\\')
                text += QStringLiteral("\\0%1").arg(byte, 3, 8, QChar(u'0'));
            else
                text += QLatin1Char(c);
        }
        escaped << text;
    }
    const QString script = QStringLiteral(
        "p=$1; shift; n=$#; i=0; while [ $i -lt $n ]; do a=$1; shift; "
        "set -- \"$@\" \"$(printf '%b' \"$a\")\"; i=$((i+1)); done; exec \"$p\" \"$@\"");
    QProcess program;
    program.setWorkingDirectory(work_->path());
    program.start("sh", QStringList{"-c", script, "sh", app_->file("taviro")} + escaped);
    program.closeWriteChannel();
    Run run;
    if (!program.waitForFinished(180000)) {
        program.kill();
        program.waitForFinished();
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = program.readAllStandardOutput();
    run.err = program.readAllStandardError();
    return run;
}

void TestBatch::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString clip = clipA_;
    QTest::newRow("no files") << QStringList{"--batch"} << "no files or folders to convert";
    QTest::newRow("unknown option") << QStringList{"--batch", "--frobnicate", clip}
                                    << "unknown option --frobnicate";
    QTest::newRow("option without its value") << QStringList{"--batch", clip, "--output"}
                                              << "the option --output needs a value";
    QTest::newRow("start not a time") << QStringList{"--batch", "--start", "1:2", clip}
                                      << "--start takes a time hh:mm:ss";
    QTest::newRow("duration not a time") << QStringList{"--batch", "--duration=ten", clip}
                                         << "--duration takes a time hh:mm:ss";
    QTest::newRow("too many jobs") << QStringList{"--batch", "--jobs", "9", clip} << "--jobs takes 0";
    QTest::newRow("asking is not a rule") << QStringList{"--batch", "--overwrite", "ask", clip}
                                          << "--overwrite takes skip, overwrite or rename";
    QTest::newRow("missing profile") << QStringList{"--batch", "--profile", "nosuch", clip}
                                     << "no profile named \"nosuch\"";
    QTest::newRow("missing profile file") << QStringList{"--batch", "--profile", "/none/x.pf", clip}
                                          << "no profile file /none/x.pf";
    QTest::newRow("missing source") << QStringList{"--batch", clip, "/none/clip.avi"}
                                    << "no such file or folder: /none/clip.avi";
    // Not the current folder: an empty name is a slip.
    QTest::newRow("empty output folder") << QStringList{"--batch", "--output", "", clip}
                                         << "--output needs a folder name";
    QTest::newRow("empty output folder after =") << QStringList{"--batch", "--output=", clip}
                                                 << "--output needs a folder name";
    // A name template never writes outside the output folder.
    QTest::newRow("template leaving the folder") << QStringList{"--batch", "--name", "../{name}", clip}
                                                 << "The name template \"../{name}\" cannot be used";
    QTest::newRow("absolute template") << QStringList{"--batch", "--name=/tmp/{name}", clip}
                                       << "The name template \"/tmp/{name}\" cannot be used";
    QTest::newRow("empty template") << QStringList{"--batch", "--name", "", clip}
                                    << "--name needs a template";
    QTest::newRow("two dots before an extension") << QStringList{"--watch", "/srv/in", "--ext", "..mp4"}
                                                  << "--ext takes an extension, such as avi or *, not \"..mp4\"";
    // An option without --batch is no way to open the window, which could
    // not even start without a display.
    QTest::newRow("an option without --batch") << QStringList{"-r", clip}
                                               << "a conversion without the window needs --batch";
}

void TestBatch::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = taviro(QStringList{"--output", work("out")} + arguments, 180000, false);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    QVERIFY2(run.err.contains("Usage: taviro --batch"), run.err.constData());
    // Nothing was converted, nothing made, nothing written.
    QVERIFY(!QFileInfo::exists(work("out")));
    QCOMPARE(app_->config(), config_);
}

void TestBatch::helpAndVersion()
{
    const Run help = taviro({"--help"});
    QCOMPARE(help.exitCode, 0);
    for (const char *option : {"--profile", "--output", "--start", "--duration", "--jobs",
                               "--overwrite", "--ext", "--export-jobs", "--list-profiles"})
        QVERIFY2(help.out.contains(option), option);
    const Run version = taviro({"--version"});
    QCOMPARE(version.exitCode, 0);
    QVERIFY2(version.out.startsWith("taviro "), version.out.constData());
    const Run profiles = taviro({"--list-profiles"});
    QCOMPARE(profiles.exitCode, 0);
    QVERIFY2(profiles.out.contains("01_mp4_h264_aac\tmp4\t"), profiles.out.constData());
}

void TestBatch::convertsFoldersAndFiles()
{
    // A folder with clips, a file the list does not take and a sub-folder;
    // one clip given by itself. Trimmed, two at a time, into a folder that
    // is not there yet.
    const QString folder = work("clips");
    QDir().mkpath(folder + "/sub");
    QFile::copy(clipA_, folder + "/one.avi");
    QFile::copy(clipA_, folder + "/sub/two.avi");
    WriteFileBytes(folder + "/notes.txt", "not a clip");
    const QString out = work("out/mp4");
    const Run run = taviro({"--batch", "--profile", "mp4_h264_aac", "--jobs", "2", "--start",
                            "00:00:01", "--duration", "00:00:01", "-r", "--output", out, folder,
                            clipB_});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(FilesIn(out), (QStringList{"b.mp4", "one.mp4", "two.mp4"}));
    for (const QString &name : FilesIn(out)) {
        const QJsonObject probe = Probe(QDir(out).filePath(name));
        QCOMPARE(FirstStream(probe, "video").value("codec_name").toString(), QStringLiteral("h264"));
        const double seconds = Seconds(probe.value("format").toObject(), "duration");
        QVERIFY2(seconds > 0.8 && seconds < 1.3, qPrintable(QString::number(seconds)));
    }
    // Not a terminal: plain lines, a line per job, the summary.
    QVERIFY2(run.err.contains("[3/3] "), run.err.constData());
    QVERIFY2(run.err.contains("3 converted in "), run.err.constData());
    QVERIFY(!run.err.contains('\r'));
    // The settings are read (the log is on), never written; the window's
    // saved list is not touched.
    QCOMPARE(app_->config(), config_);
    QVERIFY(QFileInfo(app_->file("logFile.txt")).size() > 0);
    QVERIFY(!QFileInfo::exists(app_->file("joblist.json")));
}

void TestBatch::someJobsFail()
{
    const QString out = work("out");
    const QString notes = work("notes.txt");
    WriteFileBytes(notes, "text");
    const Run run = taviro({"--batch", "--output", out, clipA_, broken_, notes});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(FilesIn(out), QStringList{"a.mp4"});
    QVERIFY2(run.err.contains(broken_.toUtf8() + ": Failed"), run.err.constData());
    QVERIFY2(run.err.contains("notes.txt is not a file Taviro converts"), run.err.constData());
    QVERIFY2(run.err.contains("1 converted, 1 failed"), run.err.constData());
}

void TestBatch::existingTargets_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("oldKept");
    QTest::newRow("skip, by default") << QString() << QStringList{"a.mp4"} << true;
    QTest::newRow("overwrite") << "overwrite" << QStringList{"a.mp4"} << false;
    QTest::newRow("rename") << "rename" << QStringList{"a.mp4", "a.mp4(1).mp4"} << true;
}

void TestBatch::existingTargets()
{
    QFETCH(QString, rule);
    QFETCH(QStringList, files);
    QFETCH(bool, oldKept);
    const QString out = work("out");
    QDir().mkpath(out);
    // A whole earlier conversion stands at the target (a skip trusts only
    // such a file).
    QCOMPARE(MakeClip({"-i", clipA_, "-c:v", "mpeg4"}, out + "/a.mp4"), QString());
    const QByteArray old = ReadFileBytes(out + "/a.mp4");
    QStringList arguments{"--batch", "--output", out, clipA_};
    if (!rule.isEmpty())
        arguments << "--overwrite" << rule;
    const Run run = taviro(arguments);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(FilesIn(out), files);
    QCOMPARE(ReadFileBytes(out + "/a.mp4") == old, oldKept);
    if (files.size() > 1 || !oldKept)
        QVERIFY(!Probe(out + "/" + files.last()).isEmpty());
    else
        QVERIFY2(run.err.contains("Skipped"), run.err.constData());
}

void TestBatch::outputFolderThatCannotBeWritten()
{
    // A folder that cannot be made (a file stands in its path); a folder
    // without write permission where the test is not run by root.
    WriteFileBytes(work("file"), "x");
    QStringList folders{work("file/out")};
    if (::geteuid() != 0) {
        QDir().mkpath(work("locked"));
        QFile::setPermissions(work("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        folders << work("locked");
    }
    for (const QString &folder : folders) {
        const Run run = taviro({"--batch", "--output", folder, clipA_});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(folder.toUtf8()), run.err.constData());
        QVERIFY2(!run.err.contains("converted"), run.err.constData());
    }
}

// Qt cannot carry a name that is not UTF-8; each such file is named, with its
// bytes shown, and the batch fails, while the others are converted.
void TestBatch::namesThatAreNotUtf8()
{
    const QString folder = work("mixed");
    QDir().mkpath(folder);
    QVERIFY(QFile::copy(clipA_, folder + "/a.avi"));
    const QByteArray raw = QFile::encodeName(folder) + "/caf\xE9.avi";
    QVERIFY(QFile::copy(clipA_, folder + "/latin1.avi"));
    QCOMPARE(::rename(QFile::encodeName(folder + "/latin1.avi").constData(), raw.constData()), 0);
    // Never a job, so not told either.
    QCOMPARE(::close(::open((QFile::encodeName(folder) + "/notes\xE9.txt").constData(), O_CREAT | O_WRONLY, 0600)), 0);
    const QString out = work("out");

    const Run scanned = taviro({"--batch", "--output", out, folder});
    QCOMPARE(scanned.exitCode, 1);
    QVERIFY2(scanned.err.contains(QFile::encodeName(folder) + "/caf\\xE9.avi: the name is not valid UTF-8"),
             scanned.err.constData());
    QVERIFY2(!scanned.err.contains("notes"), scanned.err.constData());
    QVERIFY2(scanned.err.contains("1 converted in"), scanned.err.constData());
    QCOMPARE(FilesIn(out), QStringList{"a.mp4"});

    // Given by name: named as what it is, not as a file that is not there.
    const Run named = taviroBytes({"--batch", "--output", QFile::encodeName(work("out2")), raw,
                                   QFile::encodeName(clipB_)});
    QCOMPARE(named.exitCode, 1);
    QVERIFY2(named.err.contains(QFile::encodeName(folder) + "/caf\\xE9.avi: the name is not valid UTF-8"),
             named.err.constData());
    QVERIFY2(!named.err.contains("no such file"), named.err.constData());
    QCOMPARE(FilesIn(work("out2")), QStringList{"b.mp4"});

    // A folder to write into by such a name is not made under another one.
    const Run output = taviroBytes({"--batch", "--output", QFile::encodeName(work_->path()) + "/out\xE9",
                                    QFile::encodeName(clipB_)});
    QCOMPARE(output.exitCode, 2);
    QVERIFY2(output.err.contains("--output, " + QFile::encodeName(work("out")) + "\\xE9, is not valid UTF-8"),
             output.err.constData());
    QCOMPARE(QDir(work_->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             (QStringList{"mixed", "out", "out2"}));
}

void TestBatch::interruptFinishesTheFiles_data()
{
    QTest::addColumn<int>("interrupts");
    QTest::newRow("once: the engine finishes its file") << 1;
    QTest::newRow("twice: the engine is ended at once") << 2;
}

void TestBatch::interruptFinishesTheFiles()
{
    QFETCH(int, interrupts);
    // Long enough to be stopped midway.
    const QString source = work("long.avi");
    QCOMPARE(MakeClip({"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25", "-f", "lavfi", "-i",
                       "sine", "-t", "60", "-c:v", "mpeg4"},
                      source),
             QString());
    const QString out = work("out");
    // A group of its own, as a terminal's foreground job: Ctrl+C reaches
    // every process of the group at once.
    QProcess program;
    program.setChildProcessModifier([] { ::setpgid(0, 0); });
    program.start(app_->file("taviro"), {"--batch", "--output", out, source, clipA_});
    QByteArray err;
    QList<qint64> engines;
    // Once something is converted: a stop before that keeps nothing.
    static const QRegularExpression midway(QStringLiteral("\\b[1-9][0-9]?% 0/2 long.avi"));
    QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError(),
                              midway.match(QString::fromUtf8(err)).hasMatch()
                                  && !(engines = ChildrenOf(program.processId())).isEmpty()),
                             30000);
    QList<qint64> processes = engines;
    for (qint64 engine : engines)
        processes += ChildrenOf(engine);
    for (int i = 0; i < interrupts; ++i)
        ::kill(-pid_t(program.processId()), SIGINT);
    QVERIFY(program.waitForFinished(30000));
    err += program.readAllStandardError();
    QCOMPARE(program.exitCode(), 130);
    QVERIFY2(err.contains("0 converted, 1 stopped"), err.constData());
    // An engine ended at once takes its FFmpeg with it a moment later.
    for (qint64 pid : processes)
        QTRY_VERIFY2(!Alive(pid), qPrintable(QString::number(pid)));
    // Nothing stood at the target: the part converted is kept, whole, or,
    // when the engine was ended before it finished, nothing at all.
    if (interrupts == 2 && FilesIn(out).isEmpty())
        return;
    QCOMPARE(FilesIn(out), (QStringList{".long.mp4.taviro-resume", "long.mp4"}));
    QString log;
    QVERIFY2(DecodesCleanly(out + "/long.mp4", &log),
             qPrintable(log + MediaSummary(out + "/long.mp4") + QString::fromUtf8(err)));

    // The same batch again skips existing targets, but a file cut short by
    // the stop is no finished job: it is named incomplete and counts so.
    const Run again = taviro({"--batch", "--output", out, source, clipA_});
    QVERIFY2(again.exitCode == 1, again.err.constData());
    QVERIFY2(again.err.contains(source.toUtf8() + ": Converted, incomplete: the file at the target holds "),
             again.err.constData());
    QVERIFY2(again.err.contains("expected 00:01:00"), again.err.constData());
    QVERIFY2(again.err.contains("1 converted, 1 incomplete"), again.err.constData());
}

// Ctrl+C, then the same batch with --resume: the kept part and the rest make
// the file an uninterrupted batch makes, picture and sound in step.
void TestBatch::anInterruptedBatchGoesOnWithResume()
{
    const QString source = work("clock.avi");
    // Large enough a picture to be caught converting.
    QCOMPARE(MakeClockClip(source, 60, "640x480"), QString());
    const QString full = work("full");
    const Run through = taviro({"--batch", "--output", full, source});
    QVERIFY2(through.exitCode == 0, through.err.constData());

    const QString out = work("out");
    QProcess program;
    program.setChildProcessModifier([] { ::setpgid(0, 0); });
    program.start(app_->file("taviro"), {"--batch", "--output", out, source});
    QByteArray err;
    static const QRegularExpression midway(QStringLiteral("\\b[1-8][0-9]% 0/1 clock.avi"));
    QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError(), midway.match(QString::fromUtf8(err)).hasMatch()),
                             60000);
    ::kill(-pid_t(program.processId()), SIGINT);
    QVERIFY(program.waitForFinished(30000));
    err += program.readAllStandardError();
    QCOMPARE(program.exitCode(), 130);
    const QString target = out + "/clock.mp4";
    const double kept = Seconds(Probe(target).value("format").toObject(), "duration");
    QVERIFY2(kept > 0 && kept < 59, qPrintable(QString::number(kept) + QString::fromUtf8(err)));
    QVERIFY(QFileInfo::exists(out + "/.clock.mp4.taviro-resume"));

    const Run resumed = taviro({"--batch", "--resume", "--output", out, source});
    QVERIFY2(resumed.exitCode == 0, resumed.err.constData());
    QVERIFY2(resumed.err.contains(source.toUtf8() + ": Converted") && !resumed.err.contains("started over"),
             resumed.err.constData());
    // The record and every part are gone with the job done.
    QCOMPARE(FilesIn(out), QStringList{"clock.mp4"});

    SameAsRunThrough(target, full + "/clock.mp4");
}

// Killed with its engines, as a power cut ends it, then the same batch with
// --resume: the part the crash left is cut back to its last whole group of
// frames and gone on from, and the file is the one an uninterrupted batch
// makes.
void TestBatch::aCrashedBatchGoesOnWithResume()
{
    const QString source = work("clock.avi");
    QCOMPARE(MakeClockClip(source, 60, "640x480"), QString());
    const QStringList profile{"--profile", "07_avi_mpeg4_mp3"};
    const QString full = work("full");
    const Run through = taviro(QStringList{"--batch", "--output", full, source} + profile);
    QVERIFY2(through.exitCode == 0, through.err.constData());

    const QString out = work("out");
    QProcess program;
    program.start(app_->file("taviro"), QStringList{"--batch", "--output", out, source} + profile);
    QList<qint64> engines;
    static const QRegularExpression midway(QStringLiteral("\\b[2-8][0-9]% 0/1 clock.avi"));
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError(), midway.match(QString::fromUtf8(err)).hasMatch())
                                 && (engines = ChildrenOf(program.processId())).size() == 1,
                             60000);
    QList<qint64> processes{program.processId()};
    for (qint64 engine : engines)
        processes += QList<qint64>{engine} + ChildrenOf(engine);
    for (qint64 pid : processes)
        ::kill(pid_t(pid), SIGKILL);
    QVERIFY(program.waitForFinished());
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QCOMPARE(PartsWithData(out), 1);
    QVERIFY(QFileInfo::exists(out + "/.clock.avi.taviro-resume"));

    const Run resumed = taviro(QStringList{"--batch", "--resume", "--output", out, source} + profile);
    QVERIFY2(resumed.exitCode == 0, resumed.err.constData());
    QVERIFY2(resumed.err.contains(source.toUtf8() + ": Converted") && !resumed.err.contains("started over"),
             resumed.err.constData());
    // The record and every part are gone with the job done.
    QCOMPARE(FilesIn(out), QStringList{"clock.avi"});

    SameAsRunThrough(out + "/clock.avi", full + "/clock.avi");
}

void TestBatch::aKilledBatchLeavesNothingThatPassesForDone_data()
{
    QTest::addColumn<bool>("withEngines");
    QTest::newRow("the program alone") << false;
    QTest::newRow("the program, its engines and their FFmpegs") << true;
}

void TestBatch::aKilledBatchLeavesNothingThatPassesForDone()
{
    QFETCH(bool, withEngines);
    const QString in = work("in"), out = work("out");
    QDir().mkpath(in);
    QCOMPARE(MakeLongClip(in + "/one.avi", 20), QString());
    QVERIFY(QFile::copy(in + "/one.avi", in + "/two.avi"));
    const QStringList arguments{"--batch", "--jobs", "2", "--output", out, in};

    // Killed while both jobs convert, as a crash or a power cut ends it.
    QProcess program;
    program.start(app_->file("taviro"), arguments);
    QList<qint64> engines;
    QTRY_VERIFY_WITH_TIMEOUT((engines = ChildrenOf(program.processId())).size() == 2
                                 && PartsWithData(out) == 2,
                             60000);
    QList<qint64> processes{program.processId()};
    for (qint64 engine : engines)
        processes += withEngines ? QList<qint64>{engine} + ChildrenOf(engine) : QList<qint64>{};
    for (qint64 pid : processes)
        ::kill(pid_t(pid), SIGKILL);
    QVERIFY(program.waitForFinished());
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    // What it left: our placeholders at the targets, the part files beside.
    for (const char *name : {"/one.mp4", "/two.mp4"})
        QCOMPARE(ReadFileBytes(out + name), QByteArray("temp\r\n"));

    // The same batch again (existing targets are skipped) converts both, and
    // nothing of ours is left in the folder.
    const Run again = taviro(arguments);
    QVERIFY2(again.exitCode == 0, again.err.constData());
    QVERIFY2(again.err.contains("2 converted in"), again.err.constData());
    for (qint64 engine : engines)
        QTRY_VERIFY(!Alive(engine));
    QCOMPARE(FilesIn(out), (QStringList{"one.mp4", "two.mp4"}));
    for (const char *name : {"/one.mp4", "/two.mp4"}) {
        QString log;
        QVERIFY2(DecodesCleanly(out + name, &log), qPrintable(log));
        QVERIFY(std::abs(Seconds(Probe(out + name).value("format").toObject(), "duration") - 20.0) < 0.5);
    }
}

void TestBatch::aTargetThatCannotBeWrittenFailsThatJobOnly_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QByteArray>("line");    // b.avi's
    QTest::addColumn<QByteArray>("summary");
    QTest::newRow("overwrite") << "overwrite"
                               << QByteArray("b.avi: Failed: Cannot write ") << QByteArray("2 converted, 1 failed");
    QTest::newRow("skip") << "skip" << QByteArray("b.avi: Converted, incomplete: the file at the target cannot be read")
                          << QByteArray("2 converted, 1 incomplete");
}

void TestBatch::aTargetThatCannotBeWrittenFailsThatJobOnly()
{
    QFETCH(QString, rule);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, summary);
    // A folder named like the second job's target.
    const QString out = work("out");
    QDir().mkpath(out + "/b.mp4");
    const Run run = taviro({"--batch", "--overwrite", rule, "--duration", "00:00:01", "--output", out,
                            clipA_, clipB_, clipQuoted_});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(line), run.err.constData());
    QVERIFY2(run.err.contains(summary), run.err.constData());
    for (const char *told : {"[1/3] ", "[2/3] ", "[3/3] "})
        QVERIFY2(run.err.contains(told), run.err.constData());
    QCOMPARE(FilesIn(out), (QStringList{"a.mp4", "it's a clip.mp4"}));
    QVERIFY(QFileInfo(out + "/b.mp4").isDir());
}

void TestBatch::recursiveScanLeavesItsOutputsOut()
{
    // The output folder inside the folder converted with its sub-folders.
    const QString in = work("in"), out = work("in/out");
    QDir().mkpath(in + "/sub");
    QVERIFY(QFile::copy(clipA_, in + "/a.avi"));
    QVERIFY(QFile::copy(clipA_, in + "/sub/b.avi"));
    const QStringList arguments{"--batch", "-r", "--duration", "00:00:01", "--output", out, in};
    const Run first = taviro(arguments);
    QVERIFY2(first.exitCode == 0 && first.err.contains("2 converted in"), first.err.constData());
    const Run second = taviro(arguments);
    QVERIFY2(second.exitCode == 0, second.err.constData());
    QVERIFY2(second.err.contains("0 converted, 2 skipped"), second.err.constData());
    QCOMPARE(FilesIn(out), (QStringList{"a.mp4", "b.mp4"}));
}

void TestBatch::exportRunByParallel()
{
    if (QStandardPaths::findExecutable("parallel").isEmpty())
        QSKIP("GNU parallel is not installed (scripts/setup.sh installs it)");
    const QString exported = work("exported"), converted = work("converted");
    // An existing target is left out at export time, as the batch skips it.
    QDir().mkpath(exported);
    WriteFileBytes(exported + "/b.mp4", "old");
    const QStringList inputs{clipA_, clipB_, clipQuoted_};
    const Run exportRun = taviro(QStringList{"--batch", "--export-jobs", work("jobs.tsv"),
                                             "--duration", "00:00:02", "--output", exported}
                                 + inputs);
    QVERIFY2(exportRun.exitCode == 0, exportRun.err.constData());
    const QList<QByteArray> lines = ReadFileBytes(work("jobs.tsv")).trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    for (const QByteArray &line : lines)
        QCOMPARE(line.split('\t').size(), 3);
    QCOMPARE(QString::fromUtf8(lines.at(1).split('\t').at(0)), clipQuoted_);
    QCOMPARE(QString::fromUtf8(lines.at(1).split('\t').at(1)), exported + "/it's a clip.mp4");
    QVERIFY(FilesIn(exported) == QStringList{"b.mp4"}); // nothing converted yet

    QProcess parallel;
    parallel.start("parallel", {"--will-cite", "--colsep", "\\t", "-a", work("jobs.tsv"),
                                "{=3 uq() =}"});
    QVERIFY(parallel.waitForFinished(180000));
    QVERIFY2(parallel.exitCode() == 0, parallel.readAllStandardError().right(2000).constData());

    const Run batch = taviro(QStringList{"--batch", "--duration", "00:00:02", "--output", converted}
                             + inputs);
    QVERIFY2(batch.exitCode == 0, batch.err.constData());
    QCOMPARE(FilesIn(exported), FilesIn(converted));
    QCOMPARE(ReadFileBytes(exported + "/b.mp4"), QByteArray("old"));
    for (const QString &name : {QStringLiteral("a.mp4"), QStringLiteral("it's a clip.mp4")}) {
        const QString summary = MediaSummary(converted + "/" + name);
        QVERIFY2(summary.startsWith("mov,mp4") && summary.endsWith(", 2"), qPrintable(summary));
        QCOMPARE(MediaSummary(exported + "/" + name), summary);
    }
}

// The export settles every target before any job runs, makes nothing here,
// and takes profile names that hold a "/".
void TestBatch::exportPlansTargetsHere()
{
    const QString folder = work("dup");
    QDir().mkpath(folder);
    QFile::copy(clipA_, folder + "/a.avi");
    QFile::copy(clipA_, folder + "/a.mkv");
    const QString out = work("not/here");
    const Run run = taviro({"--batch", "--export-jobs", "-", "--overwrite", "overwrite", "--profile",
                            "MP4 Video (H.264/AAC)", "--output", out, folder});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).split('\t').at(1), (out + "/a.mp4").toUtf8());
    QCOMPARE(lines.at(1).split('\t').at(1), (out + "/a.mp4(1).mp4").toUtf8());
    static const QRegularExpression firstPart(QStringLiteral("/\\.a\\.[a-z0-9]{6}\\.taviro-part\\.mp4"));
    static const QRegularExpression secondPart(QStringLiteral("/\\.a\\.mp4\\(1\\)\\.[a-z0-9]{6}\\.taviro-part\\.mp4"));
    QVERIFY(firstPart.match(QString::fromUtf8(lines.at(0).split('\t').at(2))).hasMatch());
    QVERIFY(secondPart.match(QString::fromUtf8(lines.at(1).split('\t').at(2))).hasMatch());
    QVERIFY(!QFileInfo::exists(work("not")));
}

void TestBatch::keptTreeAndTemplate()
{
    // Two sources of one name in different folders of one added folder.
    const QString tree = work("tree");
    QDir().mkpath(tree + "/2023/a");
    QDir().mkpath(tree + "/2024");
    QVERIFY(QFile::copy(clipA_, tree + "/2023/a/clip.avi"));
    QVERIFY(QFile::copy(clipA_, tree + "/2024/clip.avi"));
    const QStringList common{"--batch", "-r", "--profile", "mp4_h264_aac", "--duration", "00:00:01"};
    const auto outputs = [](const QString &folder) {
        QStringList found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(folder).relativeFilePath(it.next());
        found.sort();
        return found;
    };

    // The same tree of outputs, each its own: no clash, nothing skipped.
    const Run kept = taviro(common + QStringList{"--keep-tree", "--output", work("kept"), tree});
    QVERIFY2(kept.exitCode == 0, kept.err.constData());
    QVERIFY2(kept.err.contains("2 converted in "), kept.err.constData());
    QCOMPARE(outputs(work("kept")), (QStringList{"2023/a/clip.mp4", "2024/clip.mp4"}));
    QCOMPARE(MediaSummary(work("kept/2024/clip.mp4")), MediaSummary(work("kept/2023/a/clip.mp4")));

    // A template: a folder of the day, the source's folder and the number.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const Run named = taviro(common + QStringList{"--name", "{date}/{folder}_{nn}_{name}", "--output",
                                                  work("named"), tree});
    QVERIFY2(named.exitCode == 0, named.err.constData());
    QCOMPARE(outputs(work("named")), (QStringList{today + "/2024_2_clip.mp4", today + "/a_1_clip.mp4"}));

    // The export names its targets alike and each line makes its folder.
    const Run exported = taviro(common + QStringList{"--keep-tree", "--export-jobs", "-", "--output",
                                                     work("farm"), tree});
    QVERIFY2(exported.exitCode == 0, exported.err.constData());
    const QList<QByteArray> lines = exported.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).split('\t').at(1), (work("farm") + "/2023/a/clip.mp4").toUtf8());
    QVERIFY(lines.at(0).split('\t').at(2).startsWith(("mkdir -p -- " + work("farm") + "/2023/a && ").toUtf8()));
    QVERIFY(!QFileInfo::exists(work("farm")));
}

void TestBatch::exportThatCannotBeWritten()
{
    // A full disk: into a named file, and as the standard output.
    const Run named = taviro({"--batch", "--export-jobs", "/dev/full", clipA_});
    QCOMPARE(named.exitCode, 1);
    QVERIFY2(named.err.contains("cannot write /dev/full"), named.err.constData());

    QProcess program;
    program.setWorkingDirectory(work_->path());
    program.setStandardOutputFile("/dev/full");
    program.start(app_->file("taviro"), {"--batch", "--export-jobs", "-", clipA_});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 1);
    const QByteArray err = program.readAllStandardError();
    QVERIFY2(err.contains("cannot write the jobs to the standard output"), err.constData());
}

void TestBatch::longNamesThroughTheExport()
{
    // A name near the file system's limit: its part file must still fit.
    const QString name = QString(246, u'x'); // 250 bytes with ".avi"
    const QString source = work(name + ".avi");
    QVERIFY(QFile::copy(clipA_, source));
    const QString out = work("out");
    const Run exported = taviro({"--batch", "--export-jobs", "-", "--duration", "00:00:01",
                                 "--output", out, source});
    QVERIFY2(exported.exitCode == 0, exported.err.constData());
    const QList<QByteArray> columns = exported.out.trimmed().split('\t');
    QCOMPARE(columns.size(), 3);
    QProcess shell;
    shell.start("sh", {"-c", QString::fromUtf8(columns.at(2))});
    QVERIFY(shell.waitForFinished(120000));
    QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().right(2000).constData());
    QCOMPARE(FilesIn(out), QStringList{name + ".mp4"});
    QVERIFY(!Probe(out + "/" + name + ".mp4").isEmpty());
}

void TestBatch::exportRunOverSsh()
{
    for (const char *tool : {"parallel", "ssh", "ssh-keygen", "rsync"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(tool)));
    }
    const QString sshd = QStandardPaths::findExecutable("sshd", {"/usr/sbin", "/usr/local/sbin"});
    if (sshd.isEmpty())
        QSKIP("no sshd (package openssh-server)");
    // sshd run by root wants its privilege-separation folder.
    if (::geteuid() == 0 && !QDir().mkpath("/run/sshd"))
        QSKIP("sshd cannot run here: /run/sshd cannot be made");

    // An sshd of the test's own: its own host key, port and configuration,
    // key login only, for the user who runs the test.
    const QString keys = work("ssh");
    QDir().mkpath(keys);
    for (const char *key : {"host", "user"}) {
        QProcess keygen;
        keygen.start("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", keys + "/" + key});
        QVERIFY(keygen.waitForFinished(30000));
        QCOMPARE(keygen.exitCode(), 0);
    }
    QFile::copy(keys + "/user.pub", keys + "/authorized_keys");
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    WriteFileBytes(keys + "/sshd_config",
                   QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host\n"
                                  "AuthorizedKeysFile %2/authorized_keys\nPidFile %2/sshd.pid\n"
                                  "StrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                                  "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n")
                       .arg(port)
                       .arg(keys)
                       .toUtf8());
    QProcess server;
    server.start(sshd, {"-D", "-e", "-f", keys + "/sshd_config"});
    QVERIFY(server.waitForStarted());
    const auto stopServer = qScopeGuard([&server] {
        server.terminate();
        server.waitForFinished(5000);
    });
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(200);
        }() || server.state() != QProcess::Running,
        "sshd does not listen", 10000);
    if (server.state() != QProcess::Running)
        QSKIP(qPrintable("sshd would not start here: " + server.readAllStandardError().right(500)));

    const QString exported = work("remote");
    const Run exportRun = taviro({"--batch", "--export-jobs", work("jobs.tsv"), "--output",
                                  exported, clipA_, clipQuoted_});
    QVERIFY2(exportRun.exitCode == 0, exportRun.err.constData());
    // The sources go to the same absolute path over there and the targets
    // come back to theirs; "over there" is this machine, so no --cleanup,
    // which would remove the very files here.
    const QString ssh = QStringLiteral("ssh -p %1 -i %2/user -o BatchMode=yes "
                                       "-o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null "
                                       "-o LogLevel=ERROR")
                            .arg(port)
                            .arg(keys);
    const QString user = QString::fromLocal8Bit(qgetenv("USER")).isEmpty()
                             ? QStringLiteral("root")
                             : QString::fromLocal8Bit(qgetenv("USER"));
    // Where the system refuses this user a key login (a locked account), the
    // farm cannot be tried here: say so instead of failing.
    QProcess login;
    login.start("sh", {"-c", ssh + " " + user + "@127.0.0.1 true"});
    QVERIFY(login.waitForFinished(30000));
    if (login.exitCode() != 0)
        QSKIP(qPrintable("key login to the test's sshd refused: " + login.readAllStandardError().right(300)
                         + server.readAllStandardError().right(300)));
    WriteFileBytes(work("nodes"), QStringLiteral("2/%1@127.0.0.1\n").arg(user).toUtf8());
    QProcess parallel;
    parallel.start("parallel", {"--will-cite", "--ssh", ssh, "--sshloginfile", work("nodes"),
                                "--colsep", "\\t", "-a", work("jobs.tsv"), "--transferfile", "{1}",
                                "--return", "{2}", "{=3 uq() =}"});
    QVERIFY(parallel.waitForFinished(180000));
    QVERIFY2(parallel.exitCode() == 0, (parallel.readAllStandardError().right(2000)
                                        + server.readAllStandardError().right(1000)).constData());
    const QString converted = work("converted");
    const Run batch = taviro({"--batch", "--output", converted, clipA_, clipQuoted_});
    QVERIFY2(batch.exitCode == 0, batch.err.constData());
    QCOMPARE(FilesIn(exported), FilesIn(converted));
    for (const QString &name : FilesIn(converted))
        QCOMPARE(MediaSummary(exported + "/" + name), MediaSummary(converted + "/" + name));
}

QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
