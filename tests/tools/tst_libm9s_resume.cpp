// Going on from a stopped job's kept output (-resumefrom): the real engine
// and FFmpeg on a clip whose picture and sound carry the same clock, stopped
// early, midway and near its end, resumed, and compared with the same job
// run through.

#include "enginesupport.h"
#include "resumejoin.h"
#include "support/testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

constexpr double kClipSeconds = 5;
// Stops at 95 % go to a longer clip: on the short one, what remains is less
// than the progress's own step.
constexpr double kLongClipSeconds = 10;
constexpr double kFrame = 0.04;
// x264 holds 40 frames back to look ahead: its output's time trails the
// source's by that much.
constexpr double kLookAhead = 1.6;

QStringList Codecs(const QString &file)
{
    QStringList codecs;
    for (const QJsonValue &stream : Probe(file).value(QStringLiteral("streams")).toArray())
        codecs << stream.toObject().value(QStringLiteral("codec_name")).toString();
    return codecs;
}

double Length(const QString &file)
{
    return Seconds(Probe(file).value(QStringLiteral("format")).toObject(), QStringLiteral("duration"));
}

QStringList RestartMarkers(const QByteArray &out)
{
    QStringList found;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("ffmpeg_release_restart="))
            found << QString::fromUtf8(line.mid(23, line.size() - 23 - 23));
    }
    return found;
}

} // namespace

class TestResume : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void crashedPartCut_data();
    void crashedPartCut();
    void joinsWhereItStopped_data();
    void joinsWhereItStopped();
    void startsOverWhereTheJoinCannotBeClean_data();
    void startsOverWhereTheJoinCannotBeClean();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }
    // The job run through, once per command and clip.
    QString fullConversion(const QString &clip, const QString &pattern, const QString &extension);
    // The job stopped once its output reached `seconds`; how the stop came.
    // A killed job's output is named as the run names its part files, as a
    // crash leaves them.
    QString stoppedConversion(const QString &clip, const QString &pattern, const QString &extension, double seconds,
                              bool kill);

    QTemporaryDir dir_;
    QString clip_, longClip_;
    QHash<QString, QString> full_;
    int made_ = 0;
};

void TestResume::initTestCase()
{
    QVERIFY(dir_.isValid());
    clip_ = path(QStringLiteral("clock.avi"));
    const QString error = MakeClockClip(clip_, kClipSeconds);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    longClip_ = path(QStringLiteral("long clock.avi"));
    const QString longError = MakeClockClip(longClip_, kLongClipSeconds);
    QVERIFY2(longError.isEmpty(), qPrintable(longError));
}

QString TestResume::fullConversion(const QString &clip, const QString &pattern, const QString &extension)
{
    const QString key = clip + u'|' + pattern;
    if (!full_.contains(key)) {
        const QString target = path(QStringLiteral("full%1.%2").arg(full_.size()).arg(extension));
        const EngineResult result = RunEngine(EngineArguments(pattern, clip, target));
        if (!result.finished || result.exitCode != 0)
            return QString();
        full_.insert(key, target);
    }
    return full_.value(key);
}

QString TestResume::stoppedConversion(const QString &clip, const QString &pattern, const QString &extension,
                                      double seconds, bool kill)
{
    const QString target = path((kill ? QStringLiteral(".kept%1.crash.taviro-part.%2") : QStringLiteral("kept%1.%2"))
                                    .arg(++made_)
                                    .arg(extension));
    QProcess engine;
    // At the source's own pace, so that the stop lands where it is meant to.
    engine.start(EnginePath(), EngineArguments(pattern + QStringLiteral(" -re"), clip, target));
    if (!engine.waitForStarted())
        return QString();
    QByteArray out;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && engine.state() == QProcess::Running) {
        engine.waitForReadyRead(50);
        out += engine.readAllStandardOutput();
        const QList<double> times = TimeMarkerValues(out);
        if (!times.isEmpty() && times.last() >= seconds)
            break;
    }
    if (kill)
        ::kill(pid_t(engine.processId()), SIGKILL);
    else
        engine.write("q\n");
    engine.waitForFinished(10000);
    return target;
}

// Packets as ffprobe lists them: every second a key frame, 25 frames a
// second, up to `end`; sound in 0.1 s packets up to `soundEnd`.
static QByteArray PictureLines(double end)
{
    QByteArray lines;
    for (int n = 0; n * 0.04 < end - 1e-9; ++n)
        lines += QByteArray::number(n * 0.04, 'f', 6) + ",0.040000," + (n % 25 == 0 ? "K_" : "__") + '\n';
    return lines;
}

static QByteArray SoundLines(double end)
{
    QByteArray lines;
    for (int n = 0; n * 0.1 < end - 1e-9; ++n)
        lines += QByteArray::number(n * 0.1, 'f', 6) + ",0.100000,K_\n";
    return lines;
}

void TestResume::crashedPartCut_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QByteArray>("sound");
    QTest::addColumn<double>("cut");   // negative: nothing whole to go on from

    QTest::newRow("the last key frame the sound reaches") << PictureLines(2.5) << SoundLines(2.6) << 2.0;
    QTest::newRow("sound trailing the picture") << PictureLines(2.5) << SoundLines(1.6) << 1.0;
    QTest::newRow("a picture alone") << PictureLines(3.2) << QByteArray() << 3.0;
    QTest::newRow("one group, cut short") << PictureLines(0.9) << SoundLines(1.0) << -1.0;
    QTest::newRow("sound alone: the last packet goes") << QByteArray() << SoundLines(0.35) << 0.3;
    QTest::newRow("sound alone, one packet") << QByteArray() << SoundLines(0.1) << -1.0;
    QTest::newRow("nothing") << QByteArray() << QByteArray() << -1.0;
}

void TestResume::crashedPartCut()
{
    QFETCH(QByteArray, picture);
    QFETCH(QByteArray, sound);
    QFETCH(double, cut);
    double found = -1;
    std::string why;
    const bool whole = CrashedPartCut(picture.toStdString(), sound.toStdString(), &found, &why);
    QCOMPARE(whole, cut >= 0);
    if (whole)
        QVERIFY2(qAbs(found - cut) < 1e-6, qPrintable(QString::number(found)));
    else
        QVERIFY(!why.empty());
}

void TestResume::joinsWhereItStopped_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<double>("stopAt");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<double>("clipSeconds");

    const struct { const char *name, *pattern, *extension; } profiles[] = {
        {"MP4 H.264/AAC", "-i %SRC% -y -f mp4 -vcodec h264 -acodec aac %OUT%", "mp4"},
        // Key frames every second, so that a crash's part has whole groups.
        {"MPEG-TS H.264/AAC", "-i %SRC% -y -f mpegts -vcodec h264 -g 25 -acodec aac %OUT%", "ts"},
        {"AVI MPEG-4/MP3", "-i %SRC% -y -f avi -vcodec mpeg4 -acodec libmp3lame %OUT%", "avi"},
        {"WebM VP8/Vorbis", "-i %SRC% -y -f webm -vcodec libvpx -acodec libvorbis %OUT%", "webm"},
        {"MP3", "-i %SRC% -y -f mp3 -vn -acodec libmp3lame -ab 128k %OUT%", "mp3"},
        {"M4A AAC", "-i %SRC% -y -f ipod -vn -acodec aac %OUT%", "m4a"},
        {"WAV", "-i %SRC% -y -f wav -vn -acodec pcm_s16le %OUT%", "wav"},
        {"FLAC", "-i %SRC% -y -f flac -vn -acodec flac %OUT%", "flac"},
    };
    const struct { const char *name; double at, clip; } stops[] = {{"early", 0.6, kClipSeconds},
                                                                   {"midway", 2.5, kClipSeconds},
                                                                   {"near the end", 4.0, kClipSeconds},
                                                                   // sent one progress step early
                                                                   {"at 95 %", 0.95 * kLongClipSeconds - 0.25, kLongClipSeconds}};
    for (const auto &profile : profiles) {
        for (const auto &stop : stops)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(profile.name), QLatin1String(stop.name))))
                << QString::fromLatin1(profile.pattern) << QString::fromLatin1(profile.extension) << stop.at << false
                << stop.clip;
    }
    // What a crash leaves, where it can be read: the part is cut back to its
    // last whole group of frames (its last whole packet).
    const struct { const char *name, *pattern, *extension; } crashable[] = {
        {"MPEG-TS H.264/AAC", "-i %SRC% -y -f mpegts -vcodec h264 -g 25 -acodec aac %OUT%", "ts"},
        {"MP3", "-i %SRC% -y -f mp3 -vn -acodec libmp3lame -ab 128k %OUT%", "mp3"},
    };
    for (const auto &profile : crashable) {
        for (const auto &stop : {stops[1], stops[3]})
            QTest::newRow(qPrintable(QStringLiteral("%1, crashed %2").arg(QLatin1String(profile.name), QLatin1String(stop.name))))
                << QString::fromLatin1(profile.pattern) << QString::fromLatin1(profile.extension) << stop.at << true
                << stop.clip;
    }
}

void TestResume::joinsWhereItStopped()
{
    QFETCH(QString, pattern);
    QFETCH(QString, extension);
    QFETCH(double, stopAt);
    QFETCH(bool, crashed);
    QFETCH(double, clipSeconds);

    const QString clip = clipSeconds == kClipSeconds ? clip_ : longClip_;
    const QString full = fullConversion(clip, pattern, extension);
    QVERIFY(!full.isEmpty());
    // A stop is sent as the source, not the output, reaches its point (the
    // encoder then gives out what it holds); a crash keeps only the output.
    const double lead = !crashed && pattern.contains(QStringLiteral("h264")) ? kLookAhead : 0.0;
    const QString kept = stoppedConversion(clip, pattern, extension, stopAt - lead, crashed);
    QVERIFY(!kept.isEmpty());
    // A crash's part may not know its own length; it is at most what ran.
    const double keptLength = crashed ? 0.0 : Length(kept);
    QVERIFY2(crashed || (keptLength > 0 && keptLength < clipSeconds - kFrame), qPrintable(QString::number(keptLength)));
    const qint64 keptSize = QFileInfo(kept).size();

    const QString target = path(QStringLiteral("resumed.%1").arg(extension));
    const EngineResult result = RunEngine(EngineArguments(pattern, clip, target)
                                          << QStringLiteral("-resumefrom") << kept);
    QVERIFY(result.finished);
    QVERIFY2(result.exitCode == 0, result.err.right(1500).constData());
    QVERIFY2(RestartMarkers(result.out).isEmpty(), qPrintable(RestartMarkers(result.out).join(u'|')));
    QVERIFY2(result.err.contains("libm9s: going on from"), result.err.right(1500).constData());
    // The progress goes on from the kept part.
    QVERIFY(!TimeMarkerValues(result.out).isEmpty());
    const QList<double> times = TimeMarkerValues(result.out);
    QVERIFY2(*std::min_element(times.begin(), times.end()) >= keptLength - 0.1,
             qPrintable(QStringLiteral("first time %1, kept %2").arg(times.first()).arg(keptLength)));
    // The kept part is only read; nothing of ours is left beside the output.
    QCOMPARE(QFileInfo(kept).size(), keptSize);
    QStringList hidden = QDir(dir_.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".taviro-part"));
    // The parts the crashes left stay as they were.
    hidden.removeIf([](const QString &name) { return name.contains(QStringLiteral(".crash.taviro-part")); });
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u' ')));
    if (crashed)
        QVERIFY2(result.err.contains("cut back"), result.err.right(1500).constData());

    QString log;
    QVERIFY2(DecodesCleanly(target, &log), qPrintable(log));
    QCOMPARE(Codecs(target), Codecs(full));
    QVERIFY2(qAbs(Length(target) - Length(full)) <= kFrame,
             qPrintable(QStringLiteral("%1 s resumed, %2 s run through").arg(Length(target)).arg(Length(full))));

    const ClockMarks expected = FindClockMarks(full);
    const ClockMarks marks = FindClockMarks(target);
    QVERIFY2(qAbs(marks.frames - expected.frames) <= 1,
             qPrintable(QStringLiteral("%1 frames, %2 run through").arg(marks.frames).arg(expected.frames)));
    // Every flash, none missing or doubled, each within a frame of its
    // place: at most one frame repeated or left out at the join. (Under
    // load, a run through an AVI has come out a frame late from its first
    // second on: two runs of the same job can differ by a frame.)
    if (marks.flashes != expected.flashes)
        qInfo() << "flashes" << marks.flashes << "run through" << expected.flashes;
    QCOMPARE(marks.flashes.size(), expected.flashes.size());
    for (int i = 0; i < marks.flashes.size(); ++i)
        QVERIFY2(qAbs(marks.flashes[i] - expected.flashes[i]) <= kFrame + 1e-6,
                 qPrintable(QStringLiteral("flash %1 at %2 s, %3 s run through").arg(i).arg(marks.flashes[i]).arg(expected.flashes[i])));
    // Every beep where it was, within one frame: picture and sound in step
    // across the join and after it.
    QCOMPARE(marks.beeps.size(), expected.beeps.size());
    for (int i = 0; i < marks.beeps.size(); ++i) {
        const double offset = marks.beeps[i] - expected.beeps[i];
        qInfo("beep %d: %+.1f ms", i, offset * 1000);
        QVERIFY2(qAbs(offset) <= kFrame, qPrintable(QStringLiteral("beep %1 off by %2 s").arg(i).arg(offset)));
    }
    QVERIFY(qAbs(marks.soundSeconds - expected.soundSeconds) <= kFrame);
}

void TestResume::startsOverWhereTheJoinCannotBeClean_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("killed");   // the kept part is what a killed engine left
    QTest::addColumn<QString>("why");
    QTest::addColumn<double>("stopAt");

    QTest::newRow("an MP4 killed before its index")
        << "-i %SRC% -y -f mp4 -vcodec h264 -acodec aac %OUT%" << "mp4" << true << "cannot be read" << 1.0;
    QTest::newRow("a crash's part with no whole group of frames")
        << "-i %SRC% -y -f mpegts -vcodec h264 -acodec aac %OUT%" << "ts" << true << "no whole group"
        // late enough that the part holds a picture
        << 3.0;
    QTest::newRow("a copying profile")
        << "-i %SRC% -y -f matroska -vcodec copy -acodec copy %OUT%" << "mkv" << false << "copied stream" << 1.0;
    QTest::newRow("a container that cannot be joined by copying")
        << "-i %SRC% -y -f ogg -vn -acodec libvorbis %OUT%" << "ogg" << false << "cannot be joined" << 1.0;
    QTest::newRow("Opus sound")
        << "-i %SRC% -y -f webm -vcodec libvpx -acodec libopus %OUT%" << "webm" << false << "Opus" << 1.0;
    QTest::newRow("Matroska, whose muxer moves its times by the sound lead-in")
        << "-i %SRC% -y -f matroska -vcodec h264 -acodec aac %OUT%" << "mkv" << false << "cannot be joined" << 1.0;
}

void TestResume::startsOverWhereTheJoinCannotBeClean()
{
    QFETCH(QString, pattern);
    QFETCH(QString, extension);
    QFETCH(bool, killed);
    QFETCH(QString, why);
    QFETCH(double, stopAt);

    const QString kept = stoppedConversion(clip_, pattern, extension, stopAt, killed);
    QVERIFY(QFileInfo::exists(kept));
    const QString target = path(QStringLiteral("again.%1").arg(extension));
    const EngineResult result = RunEngine(EngineArguments(pattern, clip_, target)
                                          << QStringLiteral("-resumefrom") << kept);
    QVERIFY(result.finished);
    QVERIFY2(result.exitCode == 0, result.err.right(1500).constData());
    const QStringList restarts = RestartMarkers(result.out);
    QCOMPARE(restarts.size(), 1);
    QVERIFY2(restarts.first().contains(why), qPrintable(restarts.first()));
    // Converted from the start: the whole clip.
    QVERIFY2(qAbs(Length(target) - kClipSeconds) <= 0.1, qPrintable(QString::number(Length(target))));
    QString log;
    QVERIFY2(DecodesCleanly(target, &log), qPrintable(log));
}

QTEST_GUILESS_MAIN(TestResume)
#include "tst_libm9s_resume.moc"
