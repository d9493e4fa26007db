// The engine as Taviro uses it: markers, exact trimming, stopping, pausing,
// dying without leaving FFmpeg behind, failures, and the copy inside plug.exe.

#include "enginesupport.h"
#include "protocol/fileinuse.h"

#include "base/appendedfile.h"
#include "conversion/consolerunner.h"
#include "engine/jobrow.h"
#include "engine/progress.h"
#include "protocol/enginefiles.h"
#include "protocol/enginepause.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

// Runs the built engine as a separate process and judges it from outside: by exit code, by the
// marker lines on its output, by FFmpeg's log on its error channel and by probing the files it
// writes. Qt Test calls initTestCase first, which makes the two source clips that later tests
// share through dir_; a slot ending in _data supplies the rows for the slot named before it. Tests
// that interrupt a job first wait for a time marker, so that FFmpeg is known to be converting, and
// then signal, write or close input. The /proc helpers below show what became of the FFmpeg child.
class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void markers();
    void trimming_data();
    void trimming();
    void stop_data();
    void stop();
    void noStdinOutlivesTheInputsEnd();
    void partFileIsHeldWhileWritten();
    void killedEngineTakesFfmpegAlong();
    void pause_data();
    void pause();
    void failures_data();
    void failures();
    void outputOverTheSourceUnderAnotherName_data();
    void outputOverTheSourceUnderAnotherName();
    void forgedMarkersInTheSource_data();
    void forgedMarkersInTheSource();
    void stubbornFfmpegIsEnded();
    void ffmpegMissingOrBroken_data();
    void ffmpegMissingOrBroken();
    void engineFromCarrier();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }

    // Shared by all tests and removed with the test object. File names are reused between rows, so
    // a test that checks whether its target exists must delete it beforehand.
    QTemporaryDir dir_;
    QString clip_; // 3 s, picture and sound
    // At 25 frames a second this gives frames 0 to 74, with brightness from 16 to 16 + 3 * 74 =
    // 238. That still fits 8 bits, so a brightness names exactly one frame.
    QString ramp_; // 3 s whose picture brightens by 3 with every frame
};

namespace {

// Waits until the engine has printed a time marker of at least `seconds`.
bool WaitForTime(QProcess &engine, QByteArray &out, double seconds)
{
    // The 20 seconds are a ceiling for a hung engine; normally the loop ends as soon as the wanted
    // time appears.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000 && engine.state() == QProcess::Running) {
        // There is no event loop running here. This call is what lets QProcess read the pipe and
        // notice that the engine has ended, so without it the state would not change.
        engine.waitForReadyRead(100);
        out += engine.readAllStandardOutput();
        // The whole collected output is parsed again in every round, because one read can end in
        // the middle of a marker. Collecting into the caller's buffer also lets the caller go on
        // parsing from the start of the run.
        const QList<double> times = TimeMarkerValues(out);
        if (!times.isEmpty() && times.last() >= seconds)
            return true;
    }
    // Reached on timeout and also when the engine ends early, which is why callers print its error
    // output when this fails.
    return false;
}

// The average brightness of every frame, as FFmpeg measures it.
QList<double> FrameBrightness(const QString &file)
{
    QProcess ffprobe;
    // The movie source decodes the file and signalstats attaches YAVG to each frame, so ffprobe
    // prints one bare number per frame. The path becomes part of a filter graph, where characters
    // such as ':' and ',' have a meaning, so callers have to pass a plain path.
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                   QStringLiteral("-i"), QStringLiteral("movie=%1,signalstats").arg(file), QStringLiteral("-show_entries"),
                   QStringLiteral("frame_tags=lavfi.signalstats.YAVG"), QStringLiteral("-of"), QStringLiteral("csv=p=0")});
    ffprobe.waitForFinished(60000);
    QList<double> values;
    for (const QByteArray &line : ffprobe.readAllStandardOutput().split('\n')) {
        // The output ends in a line break, so split yields an empty last piece. Converted, it
        // would count as an extra frame of brightness 0.
        if (!line.trimmed().isEmpty())
            values << line.trimmed().toDouble();
    }
    return values;
}

// Finds direct children by scanning /proc for processes whose parent is the given one, so it works
// on Linux only. Grandchildren are not found, and once the parent has died its former children
// carry another parent; callers must keep the pid from before.
QList<qint64> ChildProcesses(qint64 parent)
{
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool numeric = false;
        // /proc also holds directories such as "sys" and "self"; only entries that are numbers are
        // processes.
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QByteArray stat = ReadFileBytes(QStringLiteral("/proc/%1/stat").arg(pid));
        // The program name stands in parentheses and may itself hold spaces or parentheses, so
        // fields are counted after the last ')'. For "42 (a b) S 7 ..." the list starts with "S",
        // "7", and index 1 is the parent, 7.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // An empty text splits into a single empty field, so the size check skips it before index
        // 1 is read.
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            children << pid;
    }
    return children;
}

// The process's state letter ('R', 'S', 'T' stopped, 'Z' zombie...); 'X' when gone.
char ProcessState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 'X';
    const QByteArray text = stat.readAll();
    // The state is the one letter that follows the closing parenthesis and a space, found from the
    // last ')' for the same reason as in ChildProcesses.
    return text.mid(text.lastIndexOf(')') + 2, 1).at(0);
}

// Gone, or a zombie that only waits to be reaped.
bool IsDead(qint64 pid)
{
    const char state = ProcessState(pid);
    return state == 'Z' || state == 'X';
}

} // namespace

// If a check fails in here, Qt Test runs none of the test functions, so they can rely on both
// clips being present.
void TestEngine::initTestCase()
{
    QVERIFY(dir_.isValid());
    clip_ = path(QStringLiteral("clip.avi"));
    QString error = MakeAvClip(clip_, 3.0);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ramp_ = path(QStringLiteral("ramp.mkv"));
    // The geq filter sets the brightness from the frame number N and keeps the colour neutral.
    // FFV1 is lossless, so the steps of 3 reach the tests unblurred by the source's own encoding;
    // frame 25, for instance, is 16 + 75 = 91.
    error = MakeClip({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("nullsrc=size=64x48:rate=25:duration=3,geq=lum='16+3*N':cb=128:cr=128"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=sample_rate=44100:duration=3"), QStringLiteral("-c:v"),
                      QStringLiteral("ffv1"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")},
                     ramp_);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Checks the markers of one undisturbed run: their form, their order, their number and the values
// they end on.
void TestEngine::markers()
{
    // -re converts in real time, so the markers of three seconds can be seen.
    const QString target = path(QStringLiteral("markers.mp4"));
    const EngineResult run = RunEngine(EngineArguments(
        QStringLiteral("-i %SRC% -y -f mp4 -ss 00:00:00 -vcodec h264 -acodec aac %OUT% -re"), clip_, target));
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.err.right(1500).constData());

    const QStringList malformed = MalformedMarkerLines(run.out);
    QVERIFY2(malformed.isEmpty(), qPrintable(malformed.join(u'\n')));
    // This is the length of the source, not of the output; engineFromCarrier expects the same 3
    // seconds although it converts just one.
    QCOMPARE(DurationMarkerValue(run.out), QStringLiteral("00:00:03.00"));
    const QList<double> times = TimeMarkerValues(run.out);
    QVERIFY2(times.size() >= 6, qPrintable(QString::number(times.size()))); // at least twice a second
    // Counts different values so that an engine repeating one stale time fails. The loop starts at
    // the second marker, so six different times put five into the set; asking for four leaves room
    // for a repeat.
    QSet<double> distinct;
    for (qsizetype i = 1; i < times.size(); ++i) {
        QVERIFY2(times.at(i) >= times.at(i - 1), "the time went back");
        distinct.insert(times.at(i));
    }
    QVERIFY(distinct.size() >= 4);
    // The last marker has to reach the end of the clip, or a progress display fed by it would stop
    // short.
    QVERIFY2(qAbs(times.last() - 3.0) < 0.1, qPrintable(QString::number(times.last())));
    // The log holds FFmpeg's own output, as FFmpeg writes it without the
    // level of each line that the engine reads.
    QVERIFY(run.err.contains("Stream mapping:"));
    QVERIFY2(!run.err.contains("[info] ") && !run.err.contains("] [info]"), run.err.constData());
    QVERIFY(ReasonMarkerValues(run.out).isEmpty());
}

void TestEngine::trimming_data()
{
    // The switches go between the input and the output of the command line that trimming() builds,
    // and the extension names the target.
    QTest::addColumn<QString>("switches");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("firstFrame"); // of the source; -1: sound only

    // Duration before start, as the command assembly orders them.
    QTest::newRow("mp4") << "-f mp4 -t 00:00:01 -ss 00:00:01 -vcodec h264 -acodec aac" << "mp4" << 1.0 << 25;
    QTest::newRow("avi") << "-f avi -t 00:00:02 -ss 00:00:01 -vcodec mpeg4 -acodec mp3" << "avi" << 2.0 << 25;
    // Without a duration the rest of the source is taken: 3 - 2 = 1 second, beginning at frame 2 *
    // 25 = 50.
    QTest::newRow("start only") << "-f matroska -ss 00:00:02 -vcodec mpeg4 -acodec mp2" << "mkv" << 1.0 << 50;
    QTest::newRow("duration only") << "-f avi -t 00:00:02 -ss 00:00:00 -vcodec mpeg4 -acodec mp2" << "avi" << 2.0 << 0;
    QTest::newRow("sound only") << "-f wav -t 00:00:01 -ss 00:00:01 -vn -acodec pcm_s16le" << "wav" << 1.0 << -1;
}

// Converts the ramp clip with the row's switches, then measures the sound by its length and the
// picture by its frame count and the brightness of its first frame. Together these show both where
// the cut begins and where it ends.
void TestEngine::trimming()
{
    QFETCH(QString, switches);
    QFETCH(QString, extension);
    QFETCH(double, length);
    QFETCH(int, firstFrame);

    const QString target = path(QStringLiteral("trim.") + extension);
    const EngineResult run = RunEngine(EngineArguments(QStringLiteral("-i %SRC% -y ") + switches + QStringLiteral(" %OUT%"),
                                                       ramp_, target));
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.err.right(1500).constData());

    const QJsonObject probe = Probe(target);
    const QJsonObject audio = FirstStream(probe, QStringLiteral("audio"));
    QVERIFY(!audio.isEmpty());
    // ffprobe gives durations as strings and leaves them out for streams of some containers,
    // Matroska among them. The length of the whole file then stands in.
    const double audioLength = audio.value(QStringLiteral("duration")).isString()
                                   ? Seconds(audio, QStringLiteral("duration"))
                                   : Seconds(probe.value(QStringLiteral("format")).toObject(), QStringLiteral("duration"));
    // Within one audio frame (1152 samples for MP3, 1024 for AAC) and its priming.
    QVERIFY2(qAbs(audioLength - length) <= 0.06, qPrintable(QString::number(audioLength)));
    // A sound-only target has no frames to measure, so the row is finished here.
    if (firstFrame < 0)
        return;

    // The picture: as many frames as the length holds, give or take one, and
    // the first of them is the source's frame at the start time.
    const QList<double> brightness = FrameBrightness(target);
    // A length of 2.0 gives 50 frames, so 49 to 51 pass.
    const int expectedFrames = qRound(length * 25);
    // Has to come before first() is used below: the rows expect at least 25 frames, so a list that
    // passes here is not empty.
    QVERIFY2(qAbs(brightness.size() - expectedFrames) <= 1, qPrintable(QString::number(brightness.size())));
    const double expected = 16 + 3 * firstFrame;
    // The tolerance is half the step of 3 between neighbouring frames. For frame 25 the expected
    // value is 91, so its neighbours at 88 and 94 fail, while small losses from encoding pass.
    QVERIFY2(qAbs(brightness.first() - expected) < 1.5,
             qPrintable(QStringLiteral("first frame %1, expected %2").arg(brightness.first()).arg(expected)));
}

void TestEngine::stop_data()
{
    QTest::addColumn<QByteArray>("input"); // written to the engine; empty: see `how`
    QTest::addColumn<QString>("how");

    QTest::newRow("q") << QByteArray("q\n") << "write";
    QTest::newRow("quit") << QByteArray("quit\n") << "write";
    QTest::newRow("q and quit, as Taviro sends them") << QByteArray("q\nquit\n") << "write";
    // Here "+" and "c" are keys that FFmpeg itself reacts to, yet the engine has to carry on until
    // it reads "q".
    QTest::newRow("other lines are ignored, then q") << QByteArray("+\nc\nq\n") << "write";
    QTest::newRow("end of input") << QByteArray() << "close";
    // A signal from outside has to end the job as gracefully as a written "q", with exit code 0 as
    // long as -nostdin is not given.
    QTest::newRow("SIGTERM") << QByteArray() << "terminate";
}

// Starts a real-time job, asks it to stop in the row's way and checks that the engine ends
// quickly, reports success and leaves a shortened but complete file.
void TestEngine::stop()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, how);

    // MP4 writes its index at the end: a file that plays proves the stop was graceful.
    const QString target = path(QStringLiteral("stopped.mp4"));
    QProcess engine;
    engine.start(EnginePath(), EngineArguments(QStringLiteral("-i %SRC% -y -f mp4 -vcodec h264 -acodec aac %OUT% -re"),
                                               clip_, target));
    QVERIFY(engine.waitForStarted());
    QByteArray out;
    // Stopping is tested in the middle of the work: about 0.8 of 3 seconds are converted by then,
    // and -re keeps the rest from finishing first.
    QVERIFY2(WaitForTime(engine, out, 0.8), engine.readAllStandardError().right(1500).constData());

    QElapsedTimer timer;
    timer.start();
    if (how == u"write")
        engine.write(input);
    else if (how == u"close")
        engine.closeWriteChannel();
    else
        ::kill(pid_t(engine.processId()), SIGTERM);
    QVERIFY(engine.waitForFinished(5000));
    const qint64 elapsed = timer.elapsed();
    qInfo("stopped %lld ms after the request", elapsed);
    // waitForFinished allows 5 seconds, so a slow stop is reported here with its measured time
    // instead of as a bare timeout.
    QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("the engine took %1 ms to stop").arg(elapsed)));
    QCOMPARE(engine.exitStatus(), QProcess::NormalExit);
    QCOMPARE(engine.exitCode(), 0);
    QVERIFY(ReasonMarkerValues(out + engine.readAllStandardOutput()).isEmpty()); // a stop on request is no failure

    QString log;
    QVERIFY2(DecodesCleanly(target, &log), qPrintable(log));
    const double duration = Seconds(Probe(target).value(QStringLiteral("format")).toObject(), QStringLiteral("duration"));
    // The lower bound follows from the 0.8 seconds awaited above, less some room; the upper one
    // shows that the job really was cut before its 3 seconds were over.
    QVERIFY2(duration > 0.5 && duration < 2.9, qPrintable(QString::number(duration)));
}

// Under a farm's runner nobody holds the input open: with -nostdin its end
// stops nothing; a signal still stops the engine gracefully, and says so.
void TestEngine::noStdinOutlivesTheInputsEnd()
{
    const QString target = path(QStringLiteral("nostdin.mp4"));
    QProcess engine;
    engine.start(EnginePath(), QStringList{QStringLiteral("-nostdin")}
                                   + EngineArguments(QStringLiteral("-i %SRC% -y -f mp4 -vcodec h264 %OUT% -re"),
                                                     clip_, target));
    QVERIFY(engine.waitForStarted());
    // Closing the input is what stops the job in the "end of input" row of stop(). Here the time
    // must still advance to 1.2 seconds afterwards.
    engine.closeWriteChannel();
    QByteArray out;
    QVERIFY2(WaitForTime(engine, out, 1.2), engine.readAllStandardError().right(1500).constData());
    // The switch is meant for the engine itself, so it must not draw a complaint as an unknown
    // one.
    QVERIFY(!engine.readAllStandardError().contains("nostdin"));
    ::kill(pid_t(engine.processId()), SIGTERM);
    QVERIFY(engine.waitForFinished(5000));
    // A normal exit shows that the engine handled the signal itself and did not die of it. The
    // same SIGTERM without -nostdin gives exit code 0 in stop().
    QCOMPARE(engine.exitStatus(), QProcess::NormalExit);
    // Nobody but the runner knows of the stop: a cut-short file is no
    // finished job, though it is written whole.
    QCOMPARE(engine.exitCode(), 66);
    QString log;
    QVERIFY2(DecodesCleanly(target, &log), qPrintable(log));
    // The reason marker is printed at the very end, so what arrived after the last wait has to be
    // added before looking for it.
    out += engine.readAllStandardOutput();
    QCOMPARE(ReasonMarkerValues(out), QStringList{QStringLiteral("stopped before the end; the output is cut short")});
}

// Asks the leftover check about the same file twice, during the job and after it, so the differing
// answers must come from the engine's hold and not from the file's name.
void TestEngine::partFileIsHeldWhileWritten()
{
    // A part file as an exported job names it: the engine makes it, holds it
    // while FFmpeg writes it, and lets it go when it ends.
    const std::string part = path(QStringLiteral(".held.abc123.taviro-part.mp4")).toStdString();
    QProcess engine;
    engine.start(EnginePath(), EngineArguments(QStringLiteral("-i %SRC% -y -f mp4 -vcodec h264 %OUT% -re"),
                                               clip_, QString::fromStdString(part)));
    QVERIFY(engine.waitForStarted());
    QByteArray out;
    QVERIFY2(WaitForTime(engine, out, 0.5), engine.readAllStandardError().right(1500).constData());
    // Both calls have to refuse while the job runs. If RemoveIfLeftover did not, a cleanup could
    // delete the output of a job still being written.
    QVERIFY(!IsLeftover(part));
    QVERIFY(!RemoveIfLeftover(part));
    engine.write("q\n");
    QVERIFY(engine.waitForFinished(10000));
    QCOMPARE(engine.exitCode(), 0);
    // Once the engine has ended nothing holds the file, so it counts as a leftover even though
    // this job succeeded.
    QVERIFY(IsLeftover(part));
}

void TestEngine::killedEngineTakesFfmpegAlong()
{
    // -loop repeats the source without end: only the kill ends this job.
    QProcess engine;
    engine.start(EnginePath(), EngineArguments(QStringLiteral("-i %SRC% -y -f avi -vcodec mpeg4 %OUT% -re -loop"), clip_,
                                               path(QStringLiteral("killed.avi"))));
    QVERIFY(engine.waitForStarted());
    QByteArray out;
    QVERIFY(WaitForTime(engine, out, 0.3));
    // Taken while the engine lives, since its child can no longer be found through it after the
    // kill.
    const QList<qint64> children = ChildProcesses(engine.processId());
    QCOMPARE(children.size(), 1);
    QVERIFY(!IsDead(children.first()));

    ::kill(pid_t(engine.processId()), SIGKILL);
    QVERIFY(engine.waitForFinished(5000));
    // SIGKILL cannot be caught, so the engine gets no chance to end FFmpeg itself. The child's end
    // follows with a small delay, hence the polling.
    QTRY_VERIFY_WITH_TIMEOUT(IsDead(children.first()), 2000);
}

void TestEngine::pause_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("resume") << "resume";
    QTest::newRow("stop while paused") << "stop";
    QTest::newRow("engine killed while paused") << "kill";
}

// The program pauses an engine with SIGTSTP and resumes it with SIGCONT:
// FFmpeg stops and continues, the engine itself runs on and still takes a
// stop, and a killed engine takes its stopped FFmpeg along.
void TestEngine::pause()
{
    QFETCH(QString, then);

    // MP4 writes its index at the end: a file that plays proves a clean end.
    const QString target = path(QStringLiteral("paused.mp4"));
    // The three rows share this name; a file left by the row before must not pass for the result
    // of this one.
    QFile::remove(target);
    QProcess engine;
    engine.start(EnginePath(), EngineArguments(QStringLiteral("-i %SRC% -y -f mp4 -vcodec h264 -acodec aac %OUT% -re"),
                                               clip_, target));
    QVERIFY(engine.waitForStarted());
    QByteArray out;
    QVERIFY2(WaitForTime(engine, out, 0.5), engine.readAllStandardError().right(1500).constData());
    const QList<qint64> children = ChildProcesses(engine.processId());
    QCOMPARE(children.size(), 1);
    // Kept for the checks after the engine has ended, when ChildProcesses can no longer find it.
    const qint64 ffmpeg = children.first();

    QVERIFY(PauseEngineProcess(engine.processId()));
    // A signal only asks for the pause; the state changes a little later, so it is polled.
    QTRY_COMPARE_WITH_TIMEOUT(ProcessState(ffmpeg), 'T', 5000);
    // The engine must not be stopped itself, or it could not read a "q" during the pause.
    QVERIFY(ProcessState(engine.processId()) != 'T');
    // What was written before the pause is in the pipe already; after it,
    // nothing comes: no marker for a second, four ticks' worth.
    while (engine.waitForReadyRead(0)) {
    }
    out += engine.readAllStandardOutput();
    // The baseline is taken after the pipe has been drained; markers printed before the pause
    // would otherwise look like new ones.
    const qsizetype markers = TimeMarkerValues(out).size();
    const qint64 size = QFileInfo(target).size();
    // Here false is the wanted answer: a full second passed without any output.
    QVERIFY2(!engine.waitForReadyRead(1000), engine.readAllStandardOutput().constData());
    QCOMPARE(TimeMarkerValues(out).size(), markers);
    QCOMPARE(QFileInfo(target).size(), size);
    QCOMPARE(ProcessState(ffmpeg), 'T');
    QCOMPARE(engine.state(), QProcess::Running);

    if (then == u"resume") {
        QVERIFY(ResumeEngineProcess(engine.processId()));
        QTRY_VERIFY_WITH_TIMEOUT(ProcessState(ffmpeg) != 'T', 5000);
        QVERIFY(engine.waitForFinished(30000));
        QCOMPARE(engine.exitStatus(), QProcess::NormalExit);
        QVERIFY2(engine.exitCode() == 0, engine.readAllStandardError().right(1500).constData());
        out += engine.readAllStandardOutput();
        const QList<double> times = TimeMarkerValues(out);
        // New markers after the baseline show that the engine reports progress again, and the last
        // one must reach the end of the clip.
        QVERIFY(times.size() > markers);
        QVERIFY2(qAbs(times.last() - 3.0) < 0.1, qPrintable(QString::number(times.last())));
        const double duration = Seconds(Probe(target).value(QStringLiteral("format")).toObject(), QStringLiteral("duration"));
        // The full 3 seconds have to be there, so the pause neither lost nor added anything.
        QVERIFY2(qAbs(duration - 3.0) < 0.1, qPrintable(QString::number(duration)));
    } else if (then == u"stop") {
        // A stopped process can neither act on a request nor write its index. The file that is
        // checked below can only be whole if FFmpeg was set going again for the stop.
        engine.write("q\n");
        QVERIFY(engine.waitForFinished(5000));
        QCOMPARE(engine.exitStatus(), QProcess::NormalExit);
        QVERIFY2(engine.exitCode() == 0, engine.readAllStandardError().right(1500).constData());
        QTRY_VERIFY_WITH_TIMEOUT(IsDead(ffmpeg), 2000);
        const double duration = Seconds(Probe(target).value(QStringLiteral("format")).toObject(), QStringLiteral("duration"));
        QVERIFY2(duration > 0.3 && duration < 2.9, qPrintable(QString::number(duration)));
    } else {
        ::kill(pid_t(engine.processId()), SIGKILL);
        QVERIFY(engine.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(IsDead(ffmpeg), 2000);
        // FFmpeg died without finishing the file, so there is no index and nothing to decode; the
        // check at the end is left to the other two rows.
        return;
    }
    QString log;
    QVERIFY2(DecodesCleanly(target, &log), qPrintable(log));
}

void TestEngine::failures_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("exitCode"); // -1: any but 0
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason"); // what the reason marker says

    // Spliced between input and output in most rows, so that such a row differs in just the part
    // that should fail.
    const QString job = QStringLiteral(" -y -f avi -vcodec mpeg4 -acodec mp2 ");
    // The source's name before FFmpeg's words is left out: whoever shows
    // the reason names the file.
    QTest::newRow("missing source") << "-i %DIR%/none.avi" + job + "%OUT%" << 1 << "No such file or directory"
                                    << "No such file or directory";
    QTest::newRow("corrupt source") << "-i %DIR%/corrupt.avi" + job + "%OUT%" << -1 << "Invalid data found"
                                    << "Invalid data found when processing input";
    // The directory itself is given as the output. The expected reason starts with a colon because
    // the path may stand before it, and the comparison asks only for containment.
    QTest::newRow("unwritable target") << "-i %SRC%" + job + "%DIR%" << -1 << "Is a directory" << ": Is a directory";
    QTest::newRow("unknown encoder") << QStringLiteral("-i %SRC% -y -vcodec nosuchcodec %OUT%") << -1 << "Unknown encoder"
                                     << "Unknown encoder 'nosuchcodec'";
    // The rows with 64 are refused by the engine from its arguments alone; failures() checks for
    // them that no target appeared.
    QTest::newRow("unknown switch") << "-i %SRC%" + job + "-frobnicate %OUT%" << 64 << "unknown switch -frobnicate"
                                    << "refused: unknown switch -frobnicate";
    QTest::newRow("switch without value") << "-i %SRC%" + job + "%OUT% -vtag" << 64 << "the switch -vtag needs a value"
                                          << "refused: the switch -vtag needs a value";
    QTest::newRow("time that is none") << "-i %SRC%" + job + "-ss 00:0x:00 %OUT%" << 64 << "needs a time"
                                       << "refused: the switch -ss needs a time";
    QTest::newRow("output over the source") << "-i %SRC%" + job + "%SRC%" << 64 << "would overwrite the source"
                                            << "refused: the output would overwrite the source";
    // The start lies at 60 seconds in a clip of 3, so FFmpeg finds nothing to write. The engine
    // must report that as a failure with a code of its own.
    QTest::newRow("start beyond the end") << "-i %SRC%" + job + "-ss 00:01:00 %OUT%" << 65 << "nothing was converted"
                                          << "nothing was converted: the output holds no picture and no sound";
    // An empty pattern stands for an engine started without a command.
    QTest::newRow("no arguments") << QString() << 64 << "usage:" << "refused: no command was given";
    // FFmpeg's line that names the cause, not its last one.
    QTest::newRow("no sound for a sound format")
        << QStringLiteral("-i %DIR%/silent.avi -y -f wav -vn -acodec pcm_s16le %OUT%") << 1
        << "does not contain any stream" << "Output file #0 does not contain any stream";
    QTest::newRow("a codec the container cannot hold")
        << QStringLiteral("-i %SRC% -y -f mp4 -acodec pcm_s16le %OUT%") << 1 << "Could not find tag"
        << "Could not find tag for codec pcm_s16le in stream #1, codec not currently supported in container";
    QTest::newRow("a size H.263 does not take")
        << QStringLiteral("-i %SRC% -y -f avi -vcodec h263 -s 320x240 %OUT%") << 1 << "is not valid for the H.263 codec"
        << "The specified picture size of 320x240 is not valid for the H.263 codec";
    // The reason is one line that holds no marker text, whatever the names.
    QTest::newRow("a name that reads like a marker")
        << "-i %DIR%/ffmpeg_release_reason=x=ffmpeg_release_reason.avi" + job + "%OUT%" << 1 << "No such file"
        << "No such file or directory";
    // The name holds a real line break followed by "[error]", so its second half looks like a
    // message line of FFmpeg. The reason must not quote it and falls back to the exit status.
    // %BLANK% stands for the space that failures() puts in later.
    QTest::newRow("a name with a line break")
        << "-i %DIR%/a\n[error]%BLANK%forged.avi" + job + "%OUT%" << 1 << "No such file"
        << "ffmpeg ended with status 1 without naming the cause";
}

// Runs one failing job per row and checks four things: the exit code, the message in the log, the
// single reason marker that closes the output, and that the source is untouched.
void TestEngine::failures()
{
    QFETCH(QString, pattern);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, reason);

    QByteArray noise(20000, '\0');
    // The fixed seed gives the same noise in every row and every run. The size is divided by 4
    // because the range is counted in 32-bit numbers: 20000 bytes are 5000 of them.
    QRandomGenerator(42).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    WriteFileBytes(path(QStringLiteral("corrupt.avi")), noise);
    // A clip with a picture but no sound, made once and kept for the remaining rows.
    if (!QFile::exists(path(QStringLiteral("silent.avi")))) {
        const QString error = MakeClip({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                        QStringLiteral("testsrc2=size=64x48:rate=25:duration=1"), QStringLiteral("-c:v"),
                                        QStringLiteral("mpeg4")},
                                       path(QStringLiteral("silent.avi")));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    const QString target = path(QStringLiteral("failed.avi"));
    // A target left by an earlier row would make the check for refused jobs fail.
    QFile::remove(target);
    pattern.replace(QStringLiteral("%DIR%"), dir_.path());
    // The source is copied so that the attempt to overwrite it cannot harm the others.
    const QString source = path(QStringLiteral("failsource.avi"));
    if (!QFile::exists(source))
        QVERIFY(QFile::copy(clip_, source));
    const QByteArray before = ReadFileBytes(source);

    QStringList arguments = EngineArguments(pattern, source, target);
    // Done after the command has been split into arguments; a blank put in earlier would have cut
    // the file name in two.
    arguments.replaceInStrings(QStringLiteral("%BLANK%"), QStringLiteral(" "));
    const EngineResult run = RunEngine(arguments);
    QVERIFY(run.finished);
    QCOMPARE(run.status, QProcess::NormalExit);
    // -1 is used where just the fact of failure is fixed; whatever code comes, it must not be 0.
    if (exitCode == -1)
        QVERIFY2(run.exitCode != 0, run.err.constData());
    else
        QVERIFY2(run.exitCode == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(run.exitCode)
                                                           .arg(QString::fromLocal8Bit(run.err.right(1500)))));
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.right(1500).constData());
    if (exitCode == 64) // refused before anything was started
        QVERIFY(!QFile::exists(target));
    // Compared byte for byte, so even a source that was merely opened for writing and cut to
    // nothing is noticed.
    QVERIFY(ReadFileBytes(source) == before);

    // Once, last, in one line.
    const QStringList reasons = ReasonMarkerValues(run.out);
    QCOMPARE(reasons.size(), 1);
    QVERIFY2(reasons.first().contains(reason), qPrintable(reasons.first()));
    // The directory was filled into the pattern above, so this applies to the rows whose input was
    // written with %DIR%. Their reason must not repeat the path of the source.
    if (pattern.startsWith(QStringLiteral("-i ") + dir_.path()))
        QVERIFY2(!reasons.first().contains(dir_.path()), qPrintable(reasons.first()));
    // Trimming removes the final line break, so the last piece of the split is the last line
    // printed. A reader can therefore take the last line as the verdict.
    QVERIFY2(run.out.trimmed().split('\n').last().startsWith("ffmpeg_release_reason="), run.out.constData());
    QVERIFY2(MalformedMarkerLines(run.out).isEmpty(), run.out.constData());
}

void TestEngine::outputOverTheSourceUnderAnotherName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("refused");
    QTest::newRow("hard link") << "hard link" << true;
    QTest::newRow("symbolic link") << "symbolic link" << true;
    QTest::newRow("another spelling") << "spelling" << true;
    QTest::newRow("a copy is another file") << "copy" << false;
}

// Gives the engine one file under two names and expects a refusal, which needs a comparison of the
// files and not of the path texts. The copy shows that equal content alone is no ground to refuse.
void TestEngine::outputOverTheSourceUnderAnotherName()
{
    QFETCH(QString, kind);
    QFETCH(bool, refused);

    const QString source = path(QStringLiteral("same.avi"));
    if (!QFile::exists(source))
        QVERIFY(QFile::copy(clip_, source));
    const QByteArray before = ReadFileBytes(source);
    QString target = path(QStringLiteral("same-other.avi"));
    // Removing a link deletes that name and leaves the source alone, so clearing up after the link
    // rows does no harm.
    QFile::remove(target);
    if (kind == u"hard link")
        QCOMPARE(::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()), 0);
    else if (kind == u"symbolic link")
        QCOMPARE(::symlink(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()), 0);
    else if (kind == u"spelling")
        target = dir_.path() + QStringLiteral("/./../") + QDir(dir_.path()).dirName() + QStringLiteral("/same.avi");
    else
        QVERIFY(QFile::copy(source, target));

    const EngineResult run = RunEngine(EngineArguments(QStringLiteral("-i %SRC% -y -f avi -vcodec mpeg4 %OUT%"), source, target));
    QVERIFY(run.finished);
    if (refused) {
        QCOMPARE(run.exitCode, 64);
        QVERIFY2(run.err.contains("would overwrite the source"), run.err.constData());
    } else {
        QVERIFY2(run.exitCode == 0, run.err.right(1500).constData());
    }
    // Both links lead to the same data as the source, so anything written through them would show
    // up here.
    QVERIFY(ReadFileBytes(source) == before);
}

void TestEngine::forgedMarkersInTheSource_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("tags") << "tagged.avi";
    QTest::newRow("marker texts in the name")
        << "ffmpeg_release_time=oops=ffmpeg_release_time ffmpeg_release_duration=00:00:01.00=ffmpeg_release_duration.avi";
    // Printed as it stands, this name puts a line of its own into the log that looks like FFmpeg's
    // duration line and claims 11 hours, followed by a line with a time marker of 7.
    QTest::newRow("a duration line in the name")
        << "a\n  Duration: 11:00:00.00, start: 0.000000, bitrate: 1 kbps\r\nffmpeg_release_time=7=ffmpeg_release_time.avi";
}

// A source's tags and name appear in FFmpeg's log, which the engine relays
// and Taviro scans for markers as well: a title that reads like a broken
// time marker, a comment and a name that read like a plausible duration.
// Read as Taviro reads it, the run shows the source's true progress and
// raises no error, and the log still shows the tags.
void TestEngine::forgedMarkersInTheSource()
{
    QFETCH(QString, name);
    const QString source = path(name);
    QString error = MakeClip({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc2=size=160x120:rate=25:duration=3"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("sine=sample_rate=44100:duration=3"), QStringLiteral("-c:v"),
                              QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                              QStringLiteral("-metadata"),
                              QStringLiteral("title=ffmpeg_release_time=oops=ffmpeg_release_time"),
                              QStringLiteral("-metadata"),
                              QStringLiteral("comment=ffmpeg_release_duration=00:00:01.00=ffmpeg_release_duration")},
                             source);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString target = path(QStringLiteral("forged-out.avi"));

    ConsoleRunner runner;
    const JobRow row{source, QStringLiteral("00:00:00"), QString(), {}};
    ProgressState state;
    QStringList errors;
    QString log;
    int percentage = -1;
    // Handles each piece of output as it arrives. The returned state goes into the next call,
    // because progress is built up over many pieces; the percentage keeps its last value when a
    // piece brings nothing to display.
    const auto show = [&](const QString &text) {
        const JobProgress p = ShowJobProgress(text, &row, 1, 1, state, QStringLiteral("%s"));
        state = p.state;
        if (!p.error.isEmpty())
            errors << p.error;
        if (p.display)
            percentage = p.display->percentage;
    };
    // Both channels feed the same function, so a forged marker in the log has the same chance to
    // mislead as one on the output. The error channel is also collected for the checks below.
    connect(&runner, &ConsoleRunner::ReceiveOutput, this, show);
    connect(&runner, &ConsoleRunner::ReceiveError, this, [&](const QString &chunk) {
        log += chunk;
        show(chunk);
    });
    runner.Start(EnginePath(), EngineArguments(QStringLiteral("-i %SRC% -y -f avi -vcodec mpeg4 -acodec mp2 %OUT%"),
                                               source, target));
    // The waiting macro runs the event loop, and without it the runner's signals would not arrive.
    QTRY_VERIFY_WITH_TIMEOUT(!runner.IsRunning(), 60000);
    QVERIFY2(runner.LastExitCode() == 0, qPrintable(log.right(1500)));

    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    // Believing the comment tag would give 1 here, and believing the 11 hours in the name 39600.
    QCOMPARE(state.sourceDuration, 3);
    // The time marker in the third name says 7, so a larger value than 3 would show that it had
    // been taken for real.
    QCOMPARE(state.maxEngineTime, 3);
    // The source is converted to its end, 3 of 3 seconds, and the display is still expected to
    // stand at 99 and not at 100.
    QCOMPARE(percentage, 99);
    QVERIFY2(!log.contains(u"ffmpeg_release_"), qPrintable(log));
    // Readable still: only the marker texts are changed.
    QVERIFY(log.contains(u"title           : ffmpeg_release-time=oops=ffmpeg_release-time"));
    QVERIFY(log.contains(u"comment         : ffmpeg_release-duration=00:00:01.00=ffmpeg_release-duration"));
    // The same change, an underscore turned into a hyphen, is applied to the name before
    // searching. "tagged.avi" holds no marker text and is looked for as it is.
    QVERIFY(log.contains(QString(name).replace(QStringLiteral("ffmpeg_release_"), QStringLiteral("ffmpeg_release-"))));
}

// FFmpeg waiting to open a FIFO that nobody writes cannot read its "q" and
// ignores a first SIGTERM: the engine must still end, and take it along.
void TestEngine::stubbornFfmpegIsEnded()
{
    const QString fifo = path(QStringLiteral("never.fifo"));
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    QProcess engine;
    engine.start(EnginePath(), EngineArguments(QStringLiteral("-i %SRC% -y -f avi %OUT%"), fifo,
                                               path(QStringLiteral("stubborn.avi"))));
    QVERIFY(engine.waitForStarted());
    // No time marker will come from a job that cannot open its input, so the child's appearance is
    // the sign that FFmpeg has been started.
    QTRY_COMPARE_WITH_TIMEOUT(ChildProcesses(engine.processId()).size(), 1, 5000);
    const qint64 ffmpeg = ChildProcesses(engine.processId()).first();

    engine.write("q\n");
    // 12 seconds to finish the file, 2 more after the terminate.
    QVERIFY(engine.waitForFinished(20000));
    // The engine ends after about 12 + 2 = 14 seconds, inside the 20 allowed. Its code of 125
    // keeps this apart from a stop that worked, which gives 0.
    QCOMPARE(engine.exitCode(), 125);
    QVERIFY(engine.readAllStandardError().contains("ffmpeg did not end; killing it"));
    QCOMPARE(ReasonMarkerValues(engine.readAllStandardOutput()),
             QStringList{QStringLiteral("ffmpeg did not end when it was asked to stop, and was killed")});
    QTRY_VERIFY_WITH_TIMEOUT(IsDead(ffmpeg), 2000);
}

void TestEngine::ffmpegMissingOrBroken_data()
{
    QTest::addColumn<QByteArray>("program"); // what stands on PATH as "ffmpeg"; empty: nothing
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // 127 and 126 follow the custom of shells: the first for a command that was not found, the
    // second for one that was found but could not be run.
    QTest::newRow("not found") << QByteArray() << 127 << "ffmpeg was not found";
    // The file exists and is executable, but the interpreter named in its first line does not
    // exist, so starting it fails.
    QTest::newRow("cannot start") << QByteArray("#!/nonexistent/interpreter\n") << 126 << "ffmpeg could not be started";
}

void TestEngine::ffmpegMissingOrBroken()
{
    QFETCH(QByteArray, program);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // This directory becomes the whole PATH of the engine, which keeps it from finding an FFmpeg
    // installed on the machine.
    QTemporaryDir bin;
    if (!program.isEmpty()) {
        const QString fake = bin.filePath(QStringLiteral("ffmpeg"));
        WriteFileBytes(fake, program);
        // Without the execute permission the search along PATH could pass the file over, and the
        // row would test the wrong failure.
        QVERIFY(QFile::setPermissions(fake, QFile::permissions(fake) | QFileDevice::ExeOwner));
    }
    EngineOptions options;
    options.environment.insert(QStringLiteral("PATH"), bin.path());
    const QString target = path(QStringLiteral("nowhere.avi"));
    QFile::remove(target);
    const EngineResult run = RunEngine(EngineArguments(QStringLiteral("-i %SRC% -y %OUT%"), clip_, target), options);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    QVERIFY(!QFile::exists(target));
    const QStringList reasons = ReasonMarkerValues(run.out);
    QCOMPARE(reasons.size(), 1);
    // Compares just the beginning, so the engine may add details after the message.
    QVERIFY2(reasons.first().startsWith(message), qPrintable(reasons.first()));
}

// Takes the engine out of the carrier file, compares it with the one that was built and then
// converts with it. The run also shows that the extracted file can be started.
void TestEngine::engineFromCarrier()
{
    const QString extracted = path(QLatin1StringView(kEngineFileName));
    QVERIFY(ExtractAppendedFile(BuiltAppDir() + u'/' + QLatin1StringView(kCarrierFileName), extracted));
    // A difference means that the carrier holds another build of the engine than the one the other
    // tests run.
    QVERIFY(ReadFileBytes(extracted) == ReadFileBytes(EnginePath()));

    EngineOptions options;
    options.program = extracted;
    const QString target = path(QStringLiteral("carried.mp4"));
    const EngineResult run = RunEngine(
        EngineArguments(QStringLiteral("-i %SRC% -y -f mp4 -t 00:00:01 -vcodec h264 -acodec aac %OUT%"), clip_, target),
        options);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.err.right(1500).constData());
    QCOMPARE(DurationMarkerValue(run.out), QStringLiteral("00:00:03.00"));
    QVERIFY(!TimeMarkerValues(run.out).isEmpty());
    QVERIFY(!Probe(target).isEmpty());
}

// Provides a main function with a QCoreApplication, which QProcess and the waiting macros need,
// but no window system. The moc file is included below because the class with Q_OBJECT is declared
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_libm9s_engine.moc"
