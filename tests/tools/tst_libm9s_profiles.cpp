// Every shipped profile, with the settings its defaults put into the boxes,
// converts a clip through the command assembly and the real engine into the
// profile's container and codecs.

#include "enginesupport.h"

#include "engine/jobcommand.h"
#include "engine/tffmpeg.h"
#include "engine/tvideoprofile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// Turns each profile file into a data row, fills a job from the profile's defaults as the window's
// boxes would, and runs the assembled command. The output is then probed against the same values
// that went into the job, so a profile serves as both input and expectation. Setup has to come
// first, since it makes the clip that the rows convert and skips the test when there are no
// profiles. Values that name nothing definite, such as auto, copy or an empty format, are left out
// of the comparison.
class TestEngineProfiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void profileConverts_data();
    void profileConverts();

private:
    QTemporaryDir dir_;
    QString source_;
};

namespace {

// What a setting box shows once the profile is chosen (every shipped default
// is among its choices; "-1" is shown as "auto").
QString BoxText(const ProfileOption &o)
{
    return o.Default == u"-1" ? QStringLiteral("auto") : o.Default;
}

QStringList ProfileFiles()
{
    // Read from the source tree, so a newly added .pf file gets its row without a change here;
    // sorting by name keeps the row order stable.
    const QDir folder(SourceDir() + QStringLiteral("/data/profile"));
    QStringList files;
    for (const QString &name : folder.entryList({QStringLiteral("*.pf")}, QDir::Files, QDir::Name))
        files << folder.filePath(name);
    return files;
}

} // namespace

void TestEngineProfiles::initTestCase()
{
    // A skip during setup skips the test functions as well, so an empty folder does not count as a
    // failure.
    if (ProfileFiles().isEmpty())
        QSKIP("no profiles in data/profile yet");
    QVERIFY(dir_.isValid());
    source_ = dir_.filePath(QStringLiteral("source.avi"));
    const QString error = MakeAvClip(source_, 1.0);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestEngineProfiles::profileConverts_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &file : ProfileFiles())
        QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
}

void TestEngineProfiles::profileConverts()
{
    QFETCH(QString, file);
    TVideoProfile p;
    p.LoadFromFile(file, {});
    const QString extension = p.Extension();
    const QString format = p.FormatName();
    const bool hasVideo = p.HasVideo();
    const QString videoCodec = BoxText(p.VideoCodecs());
    const QString audioCodec = BoxText(p.AudioCodecs());

    JobCommandInput job;
    // The boxes go by position, not by name: four for the picture, then a fixed auto, then the
    // codec, bitrate, rate and channels of the sound. Swapping two would still compile and put a
    // value behind the wrong switch.
    job.boxes = {videoCodec, BoxText(p.VideoBitrates()), BoxText(p.FrameRates()),
                 BoxText(p.FrameSizes()), QStringLiteral("auto"), audioCodec,
                 BoxText(p.AudioBitrates()), BoxText(p.SampleRates()), BoxText(p.ChannelCounts())};
    job.outputFormatName = format;
    job.outputExtension = extension;
    job.hasVideo = hasVideo;
    // The folder is handed over with its closing slash; the check of command.program() below
    // confirms that the assembly arrives at the same engine path.
    job.programFolder = QFileInfo(EnginePath()).absolutePath() + u'/';
    job.sourcePath = source_;
    job.targetPath = dir_.filePath(QStringLiteral("out.") + extension);
    job.startText = QStringLiteral("00:00:00");
    job.durationText = QString();
    // Profiles with the same extension share one target, so an earlier output has to go, or it
    // could be probed in place of a missing new one.
    QFile::remove(job.targetPath);
    TFFMpeg ffmpeg;
    const EngineCommand command = AssembleJobCommand(ffmpeg, job, false, {});
    QCOMPARE(command.program(), EnginePath());
    const QString target = job.targetPath;

    const EngineResult run = RunEngine(command.arguments());
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(command.text + u'\n' + QString::fromLocal8Bit(run.err.right(1500))));

    const QJsonObject probe = Probe(target);
    QVERIFY2(!probe.isEmpty(), qPrintable(command.text));
    if (!format.isEmpty()) {
        const QStringList probed = probe.value(QStringLiteral("format")).toObject()
                                       .value(QStringLiteral("format_name")).toString().split(u',');
        bool matches = false;
        // One format can be known by several container names, and the probe may list several too;
        // a single name in common is enough.
        for (const QString &container : ContainersOf(format))
            matches = matches || probed.contains(container);
        QVERIFY2(matches, qPrintable(QStringLiteral("%1 gave %2").arg(format, probed.join(u','))));
    }
    const QJsonObject video = FirstStream(probe, QStringLiteral("video"));
    const QJsonObject audio = FirstStream(probe, QStringLiteral("audio"));
    // Containers for pictures alone keep no sound.
    static const QSet<QString> silent = {QStringLiteral("gif"), QStringLiteral("apng"), QStringLiteral("webp"),
                                         QStringLiteral("image2"), QStringLiteral("mjpeg"), QStringLiteral("rawvideo"),
                                         QStringLiteral("h264"), QStringLiteral("m4v"), QStringLiteral("mpeg1video"),
                                         QStringLiteral("mpeg2video"), QStringLiteral("yuv4mpegpipe")};
    // Works both ways: a lost picture fails, and so does a video stream in the output of a sound
    // profile.
    QCOMPARE(!video.isEmpty(), hasVideo);
    // The set only excuses missing sound; it does not demand that such a format has none.
    QVERIFY2(!audio.isEmpty() || silent.contains(format.toLower()), "no sound in the output");
    // With auto the engine chooses the codec and with copy the source decides, so the profile
    // gives no name to compare.
    if (hasVideo && !videoCodec.isEmpty() && videoCodec.toLower() != u"auto" && videoCodec.toLower() != u"copy")
        QCOMPARE(video.value(QStringLiteral("codec_name")).toString(), CodecOf(videoCodec));
    if (!audioCodec.isEmpty() && audioCodec.toLower() != u"auto" && audioCodec.toLower() != u"copy")
        QCOMPARE(audio.value(QStringLiteral("codec_name")).toString(), CodecOf(audioCodec));
    if (extension == u"asf" && !video.isEmpty())
        QCOMPARE(video.value(QStringLiteral("codec_tag_string")).toString(), QStringLiteral("MP4S"));
}

QTEST_GUILESS_MAIN(TestEngineProfiles)
#include "tst_libm9s_profiles.moc"
