// Every shipped profile, with the settings its defaults put into the boxes,
// converts a clip into the profile's container and codecs.
//
// The command is built here the way the command assembly builds it from the
// boxes (switch order, "auto" left out, "k" behind the bitrates, -vn for a
// profile without video, the tag for asf), so that the shipped data and the
// engine are checked together. Profiles must be plain lines; an enciphered
// one is reported rather than skipped.

#include "enginesupport.h"

#include "support/testsupport.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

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

const QString kSeparator = QStringLiteral("[QUENSAR]");

// What a setting box shows after the profile is selected: the default when it
// is one of the choices ("-1" shown as "auto"); otherwise the default as typed
// text in an editable box and nothing in a pick-only one.
QString BoxText(const QString &group, bool editable)
{
    const QStringList parts = group.split(u'|');
    const QString defaultValue = parts.value(0);
    const QStringList choices = parts.value(1).split(u';', Qt::SkipEmptyParts);
    if (choices.contains(defaultValue))
        return defaultValue == u"-1" ? QStringLiteral("auto") : defaultValue;
    return editable ? defaultValue : QString();
}

// The switch with its value, or nothing for "auto" in any letter case.
QString Switch(const QString &name, const QString &text, const QString &suffix = QString())
{
    if (text.toLower() == u"auto")
        return {};
    if (text.isEmpty() && suffix.isEmpty())
        return {};
    return QStringLiteral(" %1 %2%3 ").arg(name, text, suffix);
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
    return probed.value(lower, {lower});
}

QStringList ProfileFiles()
{
    const QDir folder(SourceDir() + QStringLiteral("/data/profile"));
    QStringList files;
    for (const QString &name : folder.entryList({QStringLiteral("*.pf")}, QDir::Files, QDir::Name))
        files << folder.filePath(name);
    return files;
}

} // namespace

void TestEngineProfiles::initTestCase()
{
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
    const QByteArray bytes = ReadFileBytes(file);
    const QString line = QString::fromLatin1(bytes.left(bytes.indexOf('\n') < 0 ? bytes.size() : bytes.indexOf('\n')))
                             .remove(u'\r');
    QVERIFY2(line.contains(kSeparator), "not a plain profile line");
    const QStringList f = line.split(kSeparator);
    QVERIFY2(f.size() >= 14, qPrintable(QStringLiteral("%1 fields").arg(f.size())));

    const QString extension = f.at(2);
    const QString format = f.at(3);
    const bool hasVideo = f.at(8) != u"0";
    const QString videoCodec = BoxText(f.at(4), false);
    const QString audioCodec = BoxText(f.at(9), false);

    QString command = QStringLiteral(" -i %SRC%  -y ");
    if (!format.isEmpty())
        command += QStringLiteral(" -f %1 ").arg(format);
    command += QStringLiteral(" -ss 00:00:00 ");
    if (hasVideo) {
        command += Switch(QStringLiteral("-b"), BoxText(f.at(5), true), QStringLiteral("k"));
        command += Switch(QStringLiteral("-r"), BoxText(f.at(6), true));
        command += Switch(QStringLiteral("-s"), BoxText(f.at(7), true));
        command += Switch(QStringLiteral("-vcodec"), videoCodec);
    } else {
        command += QStringLiteral(" -vn ");
    }
    command += Switch(QStringLiteral("-ab"), BoxText(f.at(10), true), QStringLiteral("k"));
    command += Switch(QStringLiteral("-ar"), BoxText(f.at(11), true));
    command += Switch(QStringLiteral("-ac"), BoxText(f.at(12), false));
    command += Switch(QStringLiteral("-acodec"), audioCodec);
    command += QStringLiteral(" %OUT%");
    if (extension == u"asf")
        command += QStringLiteral(" -vtag MP4S");

    const QString target = dir_.filePath(QStringLiteral("out.") + extension);
    QFile::remove(target);
    const EngineResult run = RunEngine(EngineArguments(command, source_, target));
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(command + u'\n' + QString::fromLocal8Bit(run.err.right(1500))));

    const QJsonObject probe = Probe(target);
    QVERIFY2(!probe.isEmpty(), qPrintable(command));
    if (!format.isEmpty()) {
        const QStringList probed = probe.value(QStringLiteral("format")).toObject()
                                       .value(QStringLiteral("format_name")).toString().split(u',');
        bool matches = false;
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
    QCOMPARE(!video.isEmpty(), hasVideo);
    QVERIFY2(!audio.isEmpty() || silent.contains(format.toLower()), "no sound in the output");
    if (hasVideo && !videoCodec.isEmpty() && videoCodec.toLower() != u"auto" && videoCodec.toLower() != u"copy")
        QCOMPARE(video.value(QStringLiteral("codec_name")).toString(), CodecOf(videoCodec));
    if (!audioCodec.isEmpty() && audioCodec.toLower() != u"auto" && audioCodec.toLower() != u"copy")
        QCOMPARE(audio.value(QStringLiteral("codec_name")).toString(), CodecOf(audioCodec));
    if (extension == u"asf" && !video.isEmpty())
        QCOMPARE(video.value(QStringLiteral("codec_tag_string")).toString(), QStringLiteral("MP4S"));
}

QTEST_GUILESS_MAIN(TestEngineProfiles)
#include "tst_libm9s_profiles.moc"
