/*
 * Runs the built engine and reads what it did, with ffmpeg and ffprobe from the search path as
 * independent witnesses. A test usually makes a clip, turns a profile's pattern into arguments,
 * runs the engine, then looks at its marker lines on standard output and at the file it wrote.
 * CodecOf and ContainersOf translate profile names into those ffprobe reports. MakeClockClip and
 * FindClockMarks belong together: one writes a flash and a beep each second, the other finds them
 * again, which shows shifts between picture and sound.
 */
#include "enginesupport.h"

#include "support/testsupport.h"
#include "protocol/enginefiles.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

QString EnginePath()
{
    return BuiltAppDir() + u'/' + QLatin1StringView(kEngineFileName);
}

EngineResult RunEngine(const QStringList &arguments, const EngineOptions &options)
{
    QProcess engine;
    engine.setProcessEnvironment(options.environment);
    engine.setWorkingDirectory(options.workingDirectory);
    engine.start(options.program, arguments);
    EngineResult result;
    // An engine that did not start gives the result as constructed, with no output or exit code
    // filled in.
    if (!engine.waitForStarted(10000))
        return result;
    result.finished = engine.waitForFinished(options.timeoutMs);
    // On a timeout the engine is killed, but what it had printed is still collected below.
    // finished stays false, which tells this case from an engine that crashed by itself.
    if (!result.finished) {
        engine.kill();
        engine.waitForFinished(5000);
    }
    result.exitCode = engine.exitCode();
    result.status = engine.exitStatus();
    result.out = engine.readAllStandardOutput();
    result.err = engine.readAllStandardError();
    return result;
}

QStringList EngineArguments(const QString &pattern, const QString &source, const QString &target)
{
    // Split before the paths go in, so a path with spaces stays one argument: "-i %SRC% %OUT%"
    // with "my clip.avi" gives three arguments. Only a word that is the placeholder as a whole is
    // replaced.
    QStringList args = pattern.split(u' ', Qt::SkipEmptyParts);
    for (QString &arg : args) {
        if (arg == u"%SRC%")
            arg = source;
        else if (arg == u"%OUT%")
            arg = target;
    }
    return args;
}

// Returns an empty string on success, otherwise a message with ffmpeg's own errors. The inputs
// hold all options up to the output path, codecs included, and an existing file at the path is
// overwritten.
QString MakeClip(const QStringList &inputs, const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                             QStringLiteral("-y")}
                     + inputs + QStringList{path});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return QStringLiteral("ffmpeg could not make %1: %2")
            .arg(path, QString::fromLocal8Bit(ffmpeg.readAllStandardError()));
    return {};
}

// Two seconds give 50 frames at 25 a second and 88200 sound samples in each of two channels. The
// sine source is mono, and -ac 2 makes it stereo.
QString MakeAvClip(const QString &path, double seconds)
{
    const QString d = QString::number(seconds);
    return MakeClip(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=160x120:rate=25:duration=") + d, QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + d, QStringLiteral("-ac"),
         QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
         QStringLiteral("4"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")},
        path);
}

// An empty object stands for each failure: ffprobe missing, too slow, or unable to read the file.
QJsonObject Probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                   QStringLiteral("-show_streams"), QStringLiteral("-of"), QStringLiteral("json"), path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

QJsonObject FirstStream(const QJsonObject &probe, const QString &type)
{
    for (const QJsonValue &stream : probe.value(QStringLiteral("streams")).toArray()) {
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == type)
            return stream.toObject();
    }
    return {};
}

// ffprobe writes times as JSON strings such as "2.000000", hence the way through toString(). A
// missing key, or a value that is a JSON number, gives 0.
double Seconds(const QJsonObject &object, const QString &key)
{
    return object.value(key).toString().toDouble();
}

// The null output decodes the streams and throws the result away. ffmpeg can meet damaged data and
// still exit with 0, so anything logged at error level counts as a failure too.
bool DecodesCleanly(const QString &path, QString *log)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-nostdin"), QStringLiteral("-i"), path,
                                            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    const bool ended = ffmpeg.waitForFinished(60000);
    *log = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    return ended && ffmpeg.exitCode() == 0 && log->trimmed().isEmpty();
}

// Every non-empty line must be one whole marker, so ordinary text on standard output is reported
// as well. "ffmpeg_release_time=12.50=ffmpeg_release_time" passes; with 12.5 it is returned as
// bad, since two decimals are required.
QStringList MalformedMarkerLines(const QByteArray &out)
{
    static const QRegularExpression whole(QStringLiteral(
        "^(ffmpeg_release_duration=\\d{2,}:\\d{2}:\\d{2}\\.\\d{2}=ffmpeg_release_duration"
        "|ffmpeg_release_time=\\d+\\.\\d{2}=ffmpeg_release_time"
        "|ffmpeg_release_reason=[^\\n]*=ffmpeg_release_reason)$"));
    QStringList bad;
    for (const QString &line : QString::fromLatin1(out).split(u'\n', Qt::SkipEmptyParts)) {
        if (!whole.match(line).hasMatch())
            bad << line;
    }
    return bad;
}

QString DurationMarkerValue(const QByteArray &out)
{
    static const QRegularExpression marker(
        QStringLiteral("ffmpeg_release_duration=([^=]*)=ffmpeg_release_duration"));
    // Only the first marker counts; without one the result is a null string.
    const QRegularExpressionMatch match = marker.match(QString::fromLatin1(out));
    return match.hasMatch() ? match.captured(1) : QString();
}

QStringList ReasonMarkerValues(const QByteArray &out)
{
    // The greedy match lets a reason contain "=" itself, and as the dot stops at a line end,
    // markers on separate lines stay separate. Reasons are read as UTF-8, since they may hold more
    // than ASCII.
    static const QRegularExpression marker(QStringLiteral("ffmpeg_release_reason=(.*)=ffmpeg_release_reason"));
    QStringList values;
    auto it = marker.globalMatch(QString::fromUtf8(out));
    while (it.hasNext())
        values << it.next().captured(1);
    return values;
}

// Values come in the order they were printed, so a test can check that they rise. Text that is no
// number becomes 0 rather than being left out.
QList<double> TimeMarkerValues(const QByteArray &out)
{
    static const QRegularExpression marker(QStringLiteral("ffmpeg_release_time=([^=]*)=ffmpeg_release_time"));
    QList<double> values;
    auto it = marker.globalMatch(QString::fromLatin1(out));
    while (it.hasNext())
        values << it.next().captured(1).toDouble();
    return values;
}

// Encoder names as they are written in profiles, to the codec ffprobe reports.
QString CodecOf(const QString &encoder)
{
    static const QHash<QString, QString> codecs = {
        {QStringLiteral("libx264"), QStringLiteral("h264")},   {QStringLiteral("x264"), QStringLiteral("h264")},
        {QStringLiteral("libxvid"), QStringLiteral("mpeg4")},  {QStringLiteral("xvid"), QStringLiteral("mpeg4")},
        {QStringLiteral("msmpeg4"), QStringLiteral("msmpeg4v3")}, {QStringLiteral("libmp3lame"), QStringLiteral("mp3")},
        {QStringLiteral("libvorbis"), QStringLiteral("vorbis")}, {QStringLiteral("libopus"), QStringLiteral("opus")},
        {QStringLiteral("libvpx"), QStringLiteral("vp8")},     {QStringLiteral("libvpx-vp9"), QStringLiteral("vp9")},
        {QStringLiteral("libtheora"), QStringLiteral("theora")}, {QStringLiteral("flv"), QStringLiteral("flv1")},
        {QStringLiteral("libx265"), QStringLiteral("hevc")},   {QStringLiteral("h265"), QStringLiteral("hevc")},
        {QStringLiteral("h263p"), QStringLiteral("h263")},     {QStringLiteral("libfaac"), QStringLiteral("aac")},
    };
    const QString lower = encoder.toLower();
    // A name not in the table is taken to be the codec's own name: "AAC" comes back as "aac".
    return codecs.value(lower, lower);
}

// Muxer names whose files ffprobe names differently.
QStringList ContainersOf(const QString &muxer)
{
    static const QHash<QString, QStringList> probed = {
        {QStringLiteral("ipod"), {QStringLiteral("m4a"), QStringLiteral("mp4")}},
        {QStringLiteral("psp"), {QStringLiteral("mp4")}},
        {QStringLiteral("f4v"), {QStringLiteral("mp4")}},
        {QStringLiteral("vob"), {QStringLiteral("mpeg")}},
        {QStringLiteral("dvd"), {QStringLiteral("mpeg")}},
        {QStringLiteral("svcd"), {QStringLiteral("mpeg")}},
        {QStringLiteral("vcd"), {QStringLiteral("mpeg")}},
        {QStringLiteral("mp2"), {QStringLiteral("mp3")}},
        {QStringLiteral("opus"), {QStringLiteral("ogg")}},
        {QStringLiteral("oga"), {QStringLiteral("ogg")}},
        {QStringLiteral("ogv"), {QStringLiteral("ogg")}},
        {QStringLiteral("adts"), {QStringLiteral("aac")}},
        {QStringLiteral("mpeg1video"), {QStringLiteral("mpegvideo")}},
        {QStringLiteral("mpeg2video"), {QStringLiteral("mpegvideo")}},
    };
    const QString lower = muxer.toLower();
    // A muxer not in the table is expected under its own name in lower case.
    return probed.value(lower, {lower});
}

// At 25 frames a second, frames 0, 25, 50 and so on are white and the rest black. The tone sounds
// for the first 0.02 seconds of each second, so flash and beep start together at 0, 1, 2 and so
// on.
QString MakeClockClip(const QString &path, double seconds, const QString &size)
{
    const QString d = QString::number(seconds);
    return MakeClip(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=black:s=%1:r=25:d=%2,drawbox=c=white:t=fill:enable='lt(mod(n\\,25)\\,1)'")
             .arg(size, d),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("aevalsrc='if(lt(mod(t\\,1)\\,0.02)\\,sin(2*PI*1000*t)\\,0)':s=44100:d=%1").arg(d),
         QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("2"),
         QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")},
        path);
}

namespace {

// Gives the raw bytes ffmpeg writes to standard output. A failure is not reported: the caller sees
// fewer bytes or none.
QByteArray Decoded(const QString &path, const QStringList &output)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                                       QStringLiteral("-i"), path}
                                               + output + QStringList{QStringLiteral("-")});
    ffmpeg.waitForFinished(60000);
    return ffmpeg.readAllStandardOutput();
}

} // namespace

ClockMarks FindClockMarks(const QString &path)
{
    ClockMarks marks;
    // Each frame shrunk to 8x8 grey: 64 bytes whose mean tells white from black.
    const QByteArray picture = Decoded(path, {QStringLiteral("-map"), QStringLiteral("0:v:0?"), QStringLiteral("-vf"),
                                              QStringLiteral("scale=8:8,format=gray"), QStringLiteral("-f"),
                                              QStringLiteral("rawvideo")});
    // Raw video has no headers or timestamps, so the length alone gives the number of frames;
    // without a picture stream it is 0.
    marks.frames = int(picture.size() / 64);
    for (int frame = 0; frame < marks.frames; ++frame) {
        int sum = 0;
        for (int i = 0; i < 64; ++i)
            sum += quint8(picture[frame * 64 + i]);
        // The threshold lies midway between black and white, so coding noise does not matter. The
        // time is worked out from the frame's number and holds only for 25 frames a second: frame
        // 50 is at 2.0.
        if (sum / 64 > 128)
            marks.flashes << frame / 25.0;
    }
    // Mixed to one channel of 8000 samples a second, so a sample's index divided by 8000 is its
    // time.
    const QByteArray sound = Decoded(path, {QStringLiteral("-map"), QStringLiteral("0:a:0?"), QStringLiteral("-ac"),
                                            QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("8000"),
                                            QStringLiteral("-f"), QStringLiteral("s16le")});
    const auto *samples = reinterpret_cast<const qint16 *>(sound.constData());
    const qsizetype count = sound.size() / 2;
    marks.soundSeconds = count / 8000.0;
    // A beep begins where the sound gets loud after half a second of quiet.
    qsizetype lastLoud = -8000;
    // Starting lastLoud a second before the sound lets a beep at sample 0 count, as 0 minus -8000
    // is more than 4000.
    for (qsizetype i = 0; i < count; ++i) {
        // Widened to int first, because the absolute value of -32768 does not fit a qint16.
        if (qAbs(int(samples[i])) > 3000) {
            if (i - lastLoud > 4000)
                marks.beeps << i / 8000.0;
            // Moves on with every loud sample, so the short dips within a tone start no new beep.
            // A beep at 0 ends near sample 160, and the next at 8000 comes after a gap of about
            // 7840.
            lastLoud = i;
        }
    }
    return marks;
}
