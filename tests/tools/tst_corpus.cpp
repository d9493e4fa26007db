// The sources people bring, each converted by every shipped profile the way
// the program does it: the profile's settings as the panel shows them after
// a pick, the program's command assembly, the real engine and FFmpeg. Every
// pair gives a file that plays as its source did (the streams there are to
// have, pictures players show, the picture's shape, the length), or, where
// nothing can be made, a failure whose reason says so.
//
// The sources are tiny and made once; the conversions run several at a
// time before the checks, which read what each left.

#include "enginesupport.h"

#include "engine/jobcommand.h"
#include "engine/tffmpeg.h"
#include "jobs/profilelibrary.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace {

// One kind of source: how FFmpeg makes it, and what it holds.
struct SourceKind {
    QString name;
    QString file;
    QList<QStringList> steps; // FFmpeg's arguments before the output, per step; "%PREV%" is the last step's file
    bool picture = true;      // a picture of its own (a cover is none)
    bool sound = true;
    bool cover = false;       // a song's attached picture
};

QStringList Lavfi(const QString &graph)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), graph};
}

QStringList Args(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

QList<SourceKind> Kinds()
{
    const QString picture = QStringLiteral("testsrc2=size=%1:rate=25:duration=%2");
    const QString sound = QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2");
    const QStringList avc = Args(QStringLiteral("-c:v libx264 -preset ultrafast -c:a aac"));
    return {
        // A cropped screen recording.
        {QStringLiteral("odd 321x241"), QStringLiteral("odd.avi"),
         {Lavfi(picture.arg(QStringLiteral("320x240"), QStringLiteral("1")) + QStringLiteral(",scale=321:241,setsar=1"))
          + Lavfi(sound.arg(44100).arg(1)) + Args(QStringLiteral("-c:v mpeg4 -q:v 4 -c:a libmp3lame"))}},
        {QStringLiteral("tiny 2x2"), QStringLiteral("tiny.mkv"),
         {Lavfi(picture.arg(QStringLiteral("2x2"), QStringLiteral("1"))) + Lavfi(sound.arg(44100).arg(1))
          + Args(QStringLiteral("-c:v ffv1 -c:a flac"))}},
        // Stored landscape, shown upright by its rotation.
        {QStringLiteral("portrait phone"), QStringLiteral("portrait.mp4"),
         {Lavfi(picture.arg(QStringLiteral("320x180"), QStringLiteral("1"))) + Lavfi(sound.arg(48000).arg(1)) + avc,
          Args(QStringLiteral("-i %PREV% -c copy -metadata:s:v:0 rotate=90"))}},
        {QStringLiteral("10-bit HEVC"), QStringLiteral("tenbit.mkv"),
         {Lavfi(picture.arg(QStringLiteral("320x240"), QStringLiteral("1"))) + Lavfi(sound.arg(48000).arg(1))
          + Args(QStringLiteral("-pix_fmt yuv420p10le -c:v libx265 -x265-params log-level=error -c:a libopus"))}},
        {QStringLiteral("4:4:4 H.264"), QStringLiteral("full.mkv"),
         {Lavfi(picture.arg(QStringLiteral("320x240"), QStringLiteral("1"))) + Lavfi(sound.arg(48000).arg(1))
          + Args(QStringLiteral("-pix_fmt yuv444p -c:v libx264 -preset ultrafast -c:a aac"))}},
        // Two frames of every five dropped, the times kept.
        {QStringLiteral("variable frame rate"), QStringLiteral("vfr.mkv"),
         {Lavfi(picture.arg(QStringLiteral("320x240"), QStringLiteral("1"))
                + QStringLiteral(",select='lt(mod(n\\,5)\\,3)'"))
          + Lavfi(sound.arg(44100).arg(1)) + Args(QStringLiteral("-fps_mode vfr")) + avc}},
        {QStringLiteral("5.1 sound"), QStringLiteral("surround.mkv"),
         {Lavfi(picture.arg(QStringLiteral("320x240"), QStringLiteral("1"))) + Lavfi(sound.arg(48000).arg(1))
          + Args(QStringLiteral("-ac 6 -c:v libx264 -preset ultrafast -c:a ac3"))}},
        {QStringLiteral("8 kHz mono"), QStringLiteral("phone.wav"),
         {Lavfi(sound.arg(8000).arg(1)) + Args(QStringLiteral("-ac 1 -c:a pcm_s16le"))}, false, true},
        // Two languages of sound and two of subtitles, as a film comes.
        {QStringLiteral("tracks and subtitles"), QStringLiteral("tracks.mkv"),
         {Lavfi(picture.arg(QStringLiteral("320x240"), QStringLiteral("1"))) + Lavfi(sound.arg(48000).arg(1))
          + Lavfi(sound.arg(22050).arg(1))
          + Args(QStringLiteral("-i %DIR%/en.srt -i %DIR%/de.srt -map 0 -map 1 -map 2 -map 3 -map 4 -ac:a:1 1 "
                                "-metadata:s:a:0 language=eng -metadata:s:a:1 language=deu "
                                "-metadata:s:s:0 language=eng -metadata:s:s:1 language=deu "
                                "-c:v libx264 -preset ultrafast -c:a aac -c:s srt"))}},
        // A recording from a receiver: its clock starts at one hour.
        {QStringLiteral("TS from 1:00:00"), QStringLiteral("broadcast.ts"),
         {Lavfi(picture.arg(QStringLiteral("320x240"), QStringLiteral("1"))) + Lavfi(sound.arg(48000).arg(1))
          + Args(QStringLiteral("-c:v mpeg2video -c:a mp2 -output_ts_offset 3600"))}},
        {QStringLiteral("one frame"), QStringLiteral("oneframe.mp4"),
         {Lavfi(picture.arg(QStringLiteral("320x240"), QStringLiteral("1")))
          + Args(QStringLiteral("-frames:v 1 -c:v libx264 -preset ultrafast"))}, true, false},
        {QStringLiteral("silent video"), QStringLiteral("silent.mp4"),
         {Lavfi(picture.arg(QStringLiteral("320x240"), QStringLiteral("1")))
          + Args(QStringLiteral("-c:v libx264 -preset ultrafast"))}, true, false},
        {QStringLiteral("song with cover"), QStringLiteral("song.mp3"),
         {Lavfi(sound.arg(44100).arg(2)) + Lavfi(QStringLiteral("testsrc2=size=300x300:rate=1:duration=1"))
          + Args(QStringLiteral("-map 0 -map 1 -c:a libmp3lame -c:v mjpeg -disposition:v attached_pic "
                                "-id3v2_version 3"))},
         false, true, true},
        // Two frames in a second: the size is what counts, and a second of
        // sound is what a raw sound format needs to be told by its frames.
        {QStringLiteral("4K"), QStringLiteral("uhd.mp4"),
         {Lavfi(QStringLiteral("testsrc2=size=3840x2160:rate=2:duration=1")) + Lavfi(sound.arg(48000).arg(1)) + avc}},
    };
}

// A shipped profile and the settings a pick of it shows.
struct ProfileCase {
    QString file;
    ChosenSettings settings;
};

bool IsAuto(const QString &box)
{
    return box.isEmpty() || box.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
}

// Hand-written knowledge of the formats, from outside the engine.
bool FormatHoldsSound(const ChosenSettings &s)
{
    return s.outputFormatName != u"gif";
}

bool FormatKeepsCover(const ChosenSettings &s)
{
    const QString &format = s.outputFormatName;
    return !s.hasVideo && (format == u"mp3" || format == u"ipod" || format == u"flac");
}

// Frames of one size whatever the source: the picture goes in with bars.
bool HasFixedFrame(const ChosenSettings &s)
{
    const QString &format = s.outputFormatName;
    return s.hasVideo && (format == u"vcd" || format == u"dvd" || s.boxes.videoCodec == u"h263");
}

// Encoders of 4:2:0 pictures that refuse odd sides.
bool NeedsEvenSides(const ChosenSettings &s)
{
    static const QStringList even = {QStringLiteral("libx264"), QStringLiteral("libx265"), QStringLiteral("libxvid"),
                                     QStringLiteral("wmv1"), QStringLiteral("wmv2")};
    return even.contains(s.boxes.videoCodec);
}

// A profile that changes the container only.
bool CopiesStreams(const ChosenSettings &s)
{
    return s.boxes.videoCodec == u"copy" && s.boxes.audioCodec == u"copy";
}

// Why a copy into the profile's container cannot be made of this source's
// picture, empty when it can: the codecs of the corpus that MP4 and MOV
// refuse, and a turned picture, which FFmpeg's Matroska writer cannot note.
QString CopyRefusal(const ChosenSettings &s, const QJsonObject &video, int rotation)
{
    const QString codec = video.value(QStringLiteral("codec_name")).toString();
    const bool isoFamily = s.outputFormatName == u"mp4" || s.outputFormatName == u"mov";
    if (isoFamily && codec == u"ffv1")
        return QStringLiteral("the video (ffv1) cannot be copied into");
    if (s.outputFormatName == u"matroska" && rotation % 360 != 0)
        return QStringLiteral("which MKV cannot note");
    return {};
}

// The codec a copied sound track has in the profile's container: its own,
// or AAC where the container cannot hold it.
QString CopiedSoundCodec(const ChosenSettings &s, const QString &codec)
{
    const bool pcm = codec.startsWith(u"pcm_");
    if (s.outputFormatName == u"mp4" && (pcm || codec == u"flac" || codec == u"vorbis" || codec == u"mp2"))
        return QStringLiteral("aac");
    if (s.outputFormatName == u"mov" && (codec == u"opus" || codec == u"flac" || codec == u"vorbis"))
        return QStringLiteral("aac");
    return codec;
}

struct Outcome {
    QString command;
    EngineResult run;
    QJsonObject probe;
    bool decodes = false;
    QString decodeLog;
    QSize pictureArea; // the part of a fixed frame that is not black bars
    qint64 engineMs = 0;
};

double StreamSeconds(const QJsonObject &probe)
{
    return Seconds(probe.value(QStringLiteral("format")).toObject(), QStringLiteral("duration"));
}

bool IsCover(const QJsonObject &stream)
{
    return stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() == 1;
}

QList<QJsonObject> Streams(const QJsonObject &probe, const QString &type, bool covers)
{
    QList<QJsonObject> found;
    for (const QJsonValue &value : probe.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QStringLiteral("codec_type")).toString() == type && IsCover(stream) == covers)
            found << stream;
    }
    return found;
}

double PixelAspect(const QJsonObject &stream)
{
    const QStringList sar = stream.value(QStringLiteral("sample_aspect_ratio")).toString().split(u':');
    if (sar.size() != 2 || sar.at(0).toDouble() <= 0 || sar.at(1).toDouble() <= 0)
        return 1.0;
    return sar.at(0).toDouble() / sar.at(1).toDouble();
}

int Rotation(const QJsonObject &stream)
{
    for (const QJsonValue &data : stream.value(QStringLiteral("side_data_list")).toArray()) {
        if (data.toObject().contains(QStringLiteral("rotation")))
            return data.toObject().value(QStringLiteral("rotation")).toInt();
    }
    return 0;
}

// The shape a player shows: width by height, the pixels' aspect and the
// rotation applied.
double ShownAspect(const QJsonObject &stream, bool honoursPixelAspect = true)
{
    const double width = stream.value(QStringLiteral("width")).toDouble();
    const double height = stream.value(QStringLiteral("height")).toDouble();
    double aspect = width * (honoursPixelAspect ? PixelAspect(stream) : 1.0) / height;
    if (std::abs(Rotation(stream)) % 180 == 90)
        aspect = 1.0 / aspect;
    return aspect;
}

// ffprobe's view of a file, which it reads to its end, decoding every frame
// (starting a program costs more than these files' decoding): log holds
// every error it met.
QJsonObject ProbeDecoding(const QString &file, QString *log)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-show_format"), QStringLiteral("-show_streams"), QStringLiteral("-of"),
                   QStringLiteral("json"), file});
    if (!ffprobe.waitForFinished(120000) || ffprobe.exitCode() != 0)
        return {};
    *log = QString::fromUtf8(ffprobe.readAllStandardError());
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

// The area that is not black, as FFmpeg's cropdetect finds it over all frames.
QSize PictureArea(const QString &file)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-i"), file,
                  QStringLiteral("-vf"), QStringLiteral("cropdetect=limit=24:round=2:reset=0:skip=0"),
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120000))
        return {};
    static const QRegularExpression crop(QStringLiteral("crop=(\\d+):(\\d+):"));
    QSize area;
    auto it = crop.globalMatch(QString::fromUtf8(ffmpeg.readAllStandardError()));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        area = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    return area;
}

QString RowName(const ProfileCase &profile, const SourceKind &kind)
{
    return QFileInfo(profile.file).completeBaseName() + QStringLiteral(" / ") + kind.name;
}

} // namespace

class TestCorpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pair_data();
    void pair();
    void cleanupTestCase();

private:
    QTemporaryDir dir_;
    QList<SourceKind> kinds_;
    QList<ProfileCase> profiles_;
    QMap<QString, QJsonObject> sources_;  // ffprobe of each source
    QMap<QString, Outcome> outcomes_;     // by row name
    QMap<QString, QString> verdicts_;     // by row name, for the table
};

void TestCorpus::initTestCase()
{
    QVERIFY(dir_.isValid());
    WriteFileBytes(dir_.filePath(QStringLiteral("en.srt")), "1\n00:00:00,000 --> 00:00:00,900\nHello\n");
    WriteFileBytes(dir_.filePath(QStringLiteral("de.srt")), "1\n00:00:00,000 --> 00:00:00,900\nHallo\n");

    kinds_ = Kinds();
    for (const SourceKind &kind : std::as_const(kinds_)) {
        const QString file = dir_.filePath(kind.file);
        QString previous;
        for (qsizetype i = 0; i < kind.steps.size(); ++i) {
            QStringList step = kind.steps.at(i);
            step.replaceInStrings(QStringLiteral("%PREV%"), previous);
            step.replaceInStrings(QStringLiteral("%DIR%"), dir_.path());
            const bool last = i + 1 == kind.steps.size();
            const QString made = last ? file : dir_.filePath(QStringLiteral("step%1-").arg(i) + kind.file);
            const QString error = MakeClip(step, made);
            QVERIFY2(error.isEmpty(), qPrintable(kind.name + QStringLiteral(": ") + error));
            previous = made;
        }
        const QJsonObject probe = Probe(file);
        QVERIFY2(!probe.isEmpty(), qPrintable(kind.name));
        // The source is what its kind says.
        QCOMPARE(Streams(probe, QStringLiteral("video"), false).isEmpty(), !kind.picture);
        QCOMPARE(Streams(probe, QStringLiteral("audio"), false).isEmpty(), !kind.sound);
        QCOMPARE(Streams(probe, QStringLiteral("video"), true).isEmpty(), !kind.cover);
        sources_.insert(kind.name, probe);
    }
    const QJsonObject portrait = sources_.value(QStringLiteral("portrait phone"));
    QCOMPARE(ShownAspect(Streams(portrait, QStringLiteral("video"), false).first()), 180.0 / 320.0);

    // Every shipped profile, as the program lists and loads them.
    const ProfileLibrary library{BuiltAppDir() + QStringLiteral("/profile"),
                                 dir_.filePath(QStringLiteral("config.ini")), LegacyCodePage::Windows1252};
    QStringList faults;
    for (const ListedProfile &listed : ListLibraryProfiles(library, faults))
        profiles_.append({listed.path, ProfileSettings(LoadLibraryProfile(library, listed.path))});
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QVERIFY(profiles_.size() >= 28);

    struct Task {
        QString row;
        QString source;
        const ProfileCase *profile;
        QString target;
    };
    std::vector<Task> tasks;
    for (const ProfileCase &profile : std::as_const(profiles_)) {
        for (const SourceKind &kind : std::as_const(kinds_)) {
            const QString stem =
                QFileInfo(profile.file).completeBaseName() + u'-' + QFileInfo(kind.file).completeBaseName();
            tasks.push_back({RowName(profile, kind), dir_.filePath(kind.file), &profile,
                             dir_.filePath(stem + u'.' + profile.settings.outputExtension)});
        }
    }
    // The commands are assembled here, as the program does it, one job after
    // the other with one command builder; the engines then run in workers.
    TFFMpeg builder;
    const QString programFolder = BuiltAppDir() + u'/';
    std::vector<Outcome> outcomes(tasks.size());
    std::vector<QStringList> arguments(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const Task &task = tasks[i];
        const JobCommandInput job = MakeJobCommandInput(task.profile->settings, programFolder, task.source, task.target,
                                                        QStringLiteral("00:00:00"), QString());
        const EngineCommand command = AssembleJobCommand(builder, job, false, {});
        QCOMPARE(command.program(), EnginePath());
        outcomes[i].command = command.text;
        arguments[i] = command.arguments();
    }

    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < tasks.size(); i = next++) {
            Outcome &outcome = outcomes[i];
            EngineOptions options;
            options.timeoutMs = 180000;
            QElapsedTimer timer;
            timer.start();
            outcome.run = RunEngine(arguments[i], options);
            outcome.engineMs = timer.elapsed();
            if (!outcome.run.finished || outcome.run.exitCode != 0)
                continue;
            outcome.probe = ProbeDecoding(tasks[i].target, &outcome.decodeLog);
            outcome.decodes = !outcome.probe.isEmpty() && outcome.decodeLog.trimmed().isEmpty();
            if (HasFixedFrame(tasks[i].profile->settings))
                outcome.pictureArea = PictureArea(tasks[i].target);
        }
    };
    // Several engines at once, each FFmpeg with threads of its own.
    const int workers = std::clamp(QThread::idealThreadCount() + 1, 2, 4);
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i)
        threads.emplace_back(work);
    for (std::thread &thread : threads)
        thread.join();
    for (std::size_t i = 0; i < tasks.size(); ++i)
        outcomes_.insert(tasks[i].row, outcomes[i]);
}

void TestCorpus::pair_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("kind");
    for (qsizetype p = 0; p < profiles_.size(); ++p) {
        for (qsizetype k = 0; k < kinds_.size(); ++k)
            QTest::newRow(qPrintable(RowName(profiles_.at(p), kinds_.at(k)))) << int(p) << int(k);
    }
}

void TestCorpus::pair()
{
    QFETCH(int, profile);
    QFETCH(int, kind);
    const ProfileCase &p = profiles_.at(profile);
    const SourceKind &k = kinds_.at(kind);
    const ChosenSettings &s = p.settings;
    const QString row = RowName(p, k);
    const Outcome outcome = outcomes_.value(row);
    const QJsonObject source = sources_.value(k.name);
    QString &verdict = verdicts_[row];
    verdict = QStringLiteral("BROKEN");
    const QString context = outcome.command + u'\n' + QString::fromUtf8(outcome.run.err.right(2000));

    QVERIFY2(outcome.run.finished, qPrintable(context));
    const bool picture = k.picture && s.hasVideo;
    const bool sound = k.sound && FormatHoldsSound(s);
    const bool cover = k.cover && FormatKeepsCover(s);
    const QStringList reasons = ReasonMarkerValues(outcome.run.out);
    const bool copies = CopiesStreams(s);
    const QList<QJsonObject> sourceVideos = Streams(source, QStringLiteral("video"), false);
    const QString refusal = copies && picture ? CopyRefusal(s, sourceVideos.first(), Rotation(sourceVideos.first()))
                                              : QString();
    if (!refusal.isEmpty()) {
        // A picture the container cannot take is never converted by a copy
        // profile: a failure that says why.
        QVERIFY2(outcome.run.exitCode != 0, qPrintable(context));
        QCOMPARE(reasons.size(), 1);
        QVERIFY2(reasons.first().contains(refusal), qPrintable(reasons.first()));
        verdict = QStringLiteral("fails: ") + reasons.first();
        return;
    }
    if (!picture && !sound) {
        // Nothing to make: a failure that says so.
        QVERIFY2(outcome.run.exitCode != 0, qPrintable(context));
        QCOMPARE(reasons.size(), 1);
        QVERIFY2(reasons.first().contains(u"does not contain any stream"), qPrintable(reasons.first()));
        verdict = QStringLiteral("fails: ") + reasons.first();
        return;
    }
    QVERIFY2(outcome.run.exitCode == 0,
             qPrintable(QStringLiteral("exit %1, reason \"%2\"\n").arg(outcome.run.exitCode).arg(reasons.join(u'|'))
                        + context));
    QVERIFY(reasons.isEmpty());
    const QJsonObject &probe = outcome.probe;
    QVERIFY2(!probe.isEmpty(), qPrintable(context));

    // The profile's container, with the streams there are to have.
    const QStringList containers = probe.value(QStringLiteral("format")).toObject()
                                       .value(QStringLiteral("format_name")).toString().split(u',');
    bool matches = false;
    for (const QString &container : ContainersOf(s.outputFormatName))
        matches = matches || containers.contains(container);
    QVERIFY2(matches, qPrintable(containers.join(u',')));
    const QList<QJsonObject> videos = Streams(probe, QStringLiteral("video"), false);
    const QList<QJsonObject> covers = Streams(probe, QStringLiteral("video"), true);
    const QList<QJsonObject> audios = Streams(probe, QStringLiteral("audio"), false);
    const QList<QJsonObject> sourceAudios = Streams(source, QStringLiteral("audio"), false);
    QCOMPARE(videos.size(), picture ? 1 : 0);
    QCOMPARE(covers.size(), cover ? 1 : 0);
    if (copies) {
        // Every sound track and every subtitle (the corpus has text ones only).
        QCOMPARE(audios.size(), sourceAudios.size());
        for (qsizetype i = 0; i < audios.size(); ++i) {
            QCOMPARE(audios.at(i).value(QStringLiteral("codec_name")).toString(),
                     CopiedSoundCodec(s, sourceAudios.at(i).value(QStringLiteral("codec_name")).toString()));
        }
        QCOMPARE(Streams(probe, QStringLiteral("subtitle"), false).size(),
                 Streams(source, QStringLiteral("subtitle"), false).size());
    } else {
        QCOMPARE(audios.size(), sound ? 1 : 0);
        // Nothing else but the format's own (a DVD's navigation packets).
        QCOMPARE(Streams(probe, QStringLiteral("subtitle"), false).size(), 0);
    }
    if (cover)
        QCOMPARE(covers.first().value(QStringLiteral("codec_name")).toString(), QStringLiteral("mjpeg"));
    if (sound && !copies && !IsAuto(s.boxes.audioCodec))
        QCOMPARE(audios.first().value(QStringLiteral("codec_name")).toString(), CodecOf(s.boxes.audioCodec));

    if (picture) {
        const QJsonObject video = videos.first();
        const bool gif = s.outputFormatName == u"gif";
        if (copies) {
            // The source's picture as it was, its pixels included.
            QCOMPARE(video.value(QStringLiteral("codec_name")).toString(),
                     sourceVideos.first().value(QStringLiteral("codec_name")).toString());
            QCOMPARE(video.value(QStringLiteral("pix_fmt")).toString(),
                     sourceVideos.first().value(QStringLiteral("pix_fmt")).toString());
        } else {
            if (!IsAuto(s.boxes.videoCodec))
                QCOMPARE(video.value(QStringLiteral("codec_name")).toString(), CodecOf(s.boxes.videoCodec));
            // A picture every player shows.
            const QString format = video.value(QStringLiteral("pix_fmt")).toString();
            QVERIFY2(gif || format == u"yuv420p" || format == u"yuvj420p", qPrintable(format));
        }
        const int width = video.value(QStringLiteral("width")).toInt();
        const int height = video.value(QStringLiteral("height")).toInt();
        if (NeedsEvenSides(s))
            QVERIFY2(width % 2 == 0 && height % 2 == 0, qPrintable(QStringLiteral("%1x%2").arg(width).arg(height)));
        // Its shape: the source's, or the source's inside the fixed frame's bars.
        const double shape = ShownAspect(Streams(source, QStringLiteral("video"), false).first());
        if (HasFixedFrame(s)) {
            // 4:3, but a DVD of a wide source is 16:9.
            const double expected = s.outputFormatName == u"dvd" && shape >= 1.54 ? 16.0 / 9.0 : 4.0 / 3.0;
            const double frame = ShownAspect(video);
            QVERIFY2(std::abs(frame / expected - 1.0) < 0.01, qPrintable(QString::number(frame)));
            const QSize area = outcome.pictureArea;
            QVERIFY(!area.isEmpty());
            const double inside = area.width() * PixelAspect(video) / area.height();
            QVERIFY2(std::abs(inside / shape - 1.0) < 0.1,
                     qPrintable(QStringLiteral("%1x%2 shows at %3, the source at %4")
                                    .arg(area.width()).arg(area.height()).arg(inside).arg(shape)));
        } else {
            // GIF players ignore the pixels' aspect.
            const double shown = ShownAspect(video, !gif);
            QVERIFY2(std::abs(shown / shape - 1.0) < 0.03,
                     qPrintable(QStringLiteral("%1x%2 shows at %3, the source at %4")
                                    .arg(width).arg(height).arg(shown).arg(shape)));
        }
    }
    // As long as the source.
    const double length = StreamSeconds(probe), sourceLength = StreamSeconds(source);
    QVERIFY2(std::abs(length - sourceLength) <= 0.5,
             qPrintable(QStringLiteral("%1 s of %2 s").arg(length).arg(sourceLength)));
    // And it plays to its end.
    QVERIFY2(outcome.decodes, qPrintable(outcome.decodeLog.left(1500)));
    verdict = QStringLiteral("ok");
}

// The table for the record: profile by kind.
void TestCorpus::cleanupTestCase()
{
    QString table;
    for (const ProfileCase &p : std::as_const(profiles_)) {
        for (const SourceKind &k : std::as_const(kinds_)) {
            const QString row = RowName(p, k);
            if (verdicts_.contains(row))
                table += row + QStringLiteral(": ") + verdicts_.value(row) + u'\n';
        }
    }
    qInfo().noquote() << table;
    // Where the time goes.
    QList<std::pair<qint64, QString>> times;
    for (auto it = outcomes_.cbegin(); it != outcomes_.cend(); ++it)
        times.append({it.value().engineMs, it.key()});
    std::sort(times.begin(), times.end(), std::greater<>());
    qint64 total = 0;
    for (const auto &time : std::as_const(times))
        total += time.first;
    QString slowest = QStringLiteral("engines: %1 s in all; slowest:").arg(total / 1000.0);
    for (qsizetype i = 0; i < std::min<qsizetype>(10, times.size()); ++i)
        slowest += QStringLiteral(" %1 (%2 s)").arg(times.at(i).second).arg(times.at(i).first / 1000.0);
    qInfo().noquote() << slowest;
}

QTEST_GUILESS_MAIN(TestCorpus)
#include "tst_corpus.moc"
