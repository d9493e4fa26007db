// The profiles that ship in data/profile, checked against the FFmpeg of this
// machine: every one loads, names only encoders and formats that FFmpeg has,
// offers its defaults among its choices, and converts a short clip.
#include "engine/jobcommand.h"
#include "engine/tffmpeg.h"
#include "engine/tvideoprofile.h"
#include "shell/inifile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestProfileLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void libraryCoversTheCommonFormats();
    void everyProfile_data();
    void everyProfile();
    void convertsAClip_data();
    void convertsAClip();

private:
    static QString RunFfmpegTool(const QString &tool, const QStringList &args);
    QByteArray passphrase_;
    QSet<QString> encoders_;
    QSet<QString> muxers_;
    QTemporaryDir work_;
    QString source_;
};

namespace {

QStringList ProfilePaths()
{
    QStringList paths;
    const QDir dir(SourceDir() + QStringLiteral("/data/profile"));
    for (const QString &name : dir.entryList({QStringLiteral("*.pf")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

QList<std::pair<const char *, ProfileOption>> Groups(const TVideoProfile &p)
{
    return {{"video codecs", p.VideoCodecs()},   {"video bitrates", p.VideoBitrates()},
            {"frame rates", p.FrameRates()},     {"frame sizes", p.FrameSizes()},
            {"audio codecs", p.AudioCodecs()},   {"audio bitrates", p.AudioBitrates()},
            {"sample rates", p.SampleRates()},   {"channel counts", p.ChannelCounts()}};
}

// What a setting box shows for a profile's default, as the settings panel fills it.
QString BoxText(const ProfileOption &o)
{
    return o.Default == u"-1" ? QStringLiteral("auto") : o.Default;
}

} // namespace

QString TestProfileLibrary::RunFfmpegTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<failed> ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TestProfileLibrary::initTestCase()
{
    passphrase_ = ReadProfilePassphrase(IniFile(SourceDir() + QStringLiteral("/data/config.ini")));
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed (scripts/setup.sh installs it)");

    // " V....D libx264   libx264 H.264 ..." after the line of dashes.
    const QString encoders = RunFfmpegTool(QStringLiteral("ffmpeg"), {"-hide_banner", "-encoders"});
    static const QRegularExpression encoderLine(QStringLiteral("^ [VAS][A-Z.]{5} (\\S+)"),
                                                QRegularExpression::MultilineOption);
    for (const auto &m : encoderLine.globalMatch(encoders))
        encoders_.insert(m.captured(1));
    // " DE mp4 ..." or "  E mp4 ...": the E marks a format that can be written.
    const QString formats = RunFfmpegTool(QStringLiteral("ffmpeg"), {"-hide_banner", "-formats"});
    static const QRegularExpression formatLine(QStringLiteral("^ [D ]E[d ]? (\\S+)"),
                                               QRegularExpression::MultilineOption);
    for (const auto &m : formatLine.globalMatch(formats)) {
        for (const QString &name : m.captured(1).split(u','))
            muxers_.insert(name);
    }
    QVERIFY2(encoders_.contains(QStringLiteral("aac")), qPrintable(encoders.left(500)));
    QVERIFY2(muxers_.contains(QStringLiteral("mp4")), qPrintable(formats.left(500)));

    // One second of picture and stereo sound.
    source_ = work_.filePath(QStringLiteral("source clip.avi"));
    const QString made = RunFfmpegTool(QStringLiteral("ffmpeg"),
        {"-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
         "testsrc=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
         "-ac", "2", "-c:v", "mpeg4", "-c:a", "pcm_s16le", "-y", source_});
    QVERIFY2(!made.startsWith(u"<failed>"), qPrintable(made));
}

void TestProfileLibrary::libraryCoversTheCommonFormats()
{
    const QStringList paths = ProfilePaths();
    QVERIFY(paths.size() >= 25);
    TVideoProfile first;
    first.LoadFromFile(paths.first(), passphrase_);
    QCOMPARE(first.Extension(), QStringLiteral("mp4"));
    QCOMPARE(first.VideoCodecs().Default, QStringLiteral("libx264"));

    QSet<QString> extensions;
    for (const QString &path : paths) {
        TVideoProfile p;
        p.LoadFromFile(path, passphrase_);
        extensions.insert(p.Extension());
    }
    for (const char *ext : {"mp4", "mkv", "mov", "webm", "avi", "wmv", "asf", "flv", "mpg", "3gp", "ogv", "gif",
                            "mp3", "m4a", "ogg", "opus", "flac", "wav", "ac3", "mp2", "aiff"})
        QVERIFY2(extensions.contains(QLatin1String(ext)), ext);
}

void TestProfileLibrary::everyProfile_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &path : ProfilePaths())
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
}

void TestProfileLibrary::everyProfile()
{
    QFETCH(QString, path);
    const QByteArray raw = ReadFileBytes(path);
    const QByteArray line = raw.left(raw.indexOf('\r'));
    QCOMPARE(line.count(kProfileFieldSeparator), kProfileFieldCount - 1); // 14 fields, no more

    TVideoProfile p;
    p.LoadFromFile(path, passphrase_);
    QVERIFY(!p.ProfileName().isEmpty());
    QVERIFY(!p.Extension().isEmpty() && !p.Extension().startsWith(u'.'));
    QVERIFY2(muxers_.contains(p.FormatName()), qPrintable(p.FormatName()));

    static const QRegularExpression frameSize(QStringLiteral("^(-1|[1-9][0-9]*x[1-9][0-9]*)$"));
    static const QRegularExpression number(QStringLiteral("^(-1|[0-9]+(\\.[0-9]+)?)$"));
    for (const auto &[name, option] : Groups(p)) {
        const QStringList choices = option.Choices.split(u';');
        QVERIFY2(choices.contains(option.Default), name); // else a pick-only box shows nothing
        for (const QString &choice : choices) {
            QVERIFY2(!choice.isEmpty() && choice.trimmed() == choice, name);
            const QString group = QLatin1String(name);
            if (group.endsWith(u"codecs")) {
                QVERIFY2(choice == u"-1" || encoders_.contains(choice), qPrintable(group + QStringLiteral(": ") + choice));
            } else if (group == u"frame sizes") {
                QVERIFY2(frameSize.match(choice).hasMatch(), qPrintable(choice));
            } else {
                QVERIFY2(number.match(choice).hasMatch(), qPrintable(group + QStringLiteral(": ") + choice));
            }
        }
    }
    if (!p.HasVideo()) {
        QVERIFY(!p.VideoCodecs().Enabled && !p.VideoBitrates().Enabled);
        QVERIFY(!p.FrameRates().Enabled && !p.FrameSizes().Enabled);
    }
}

void TestProfileLibrary::convertsAClip_data()
{
    everyProfile_data();
}

void TestProfileLibrary::convertsAClip()
{
    QFETCH(QString, path);
    TVideoProfile p;
    p.LoadFromFile(path, passphrase_);

    JobCommandInput job;
    job.boxes = {BoxText(p.VideoCodecs()), BoxText(p.VideoBitrates()), BoxText(p.FrameRates()),
                 BoxText(p.FrameSizes()), QStringLiteral("auto"), BoxText(p.AudioCodecs()),
                 BoxText(p.AudioBitrates()), BoxText(p.SampleRates()), BoxText(p.ChannelCounts())};
    job.outputFormatName = p.FormatName();
    job.outputExtension = p.Extension();
    job.hasVideo = p.HasVideo();
    job.programFolder = QStringLiteral("/");
    job.sourcePath = source_;
    job.targetPath = work_.filePath(QFileInfo(path).completeBaseName() + u'.' + p.Extension());
    job.startText = QStringLiteral("00:00:00");
    job.durationText = QStringLiteral("00:00:01");
    TFFMpeg ffmpeg;
    QStringList args = AssembleJobCommand(ffmpeg, job, false, {}).arguments();

    // Today's FFmpeg under the engine's old switch names, as the engine maps them.
    for (QString &a : args) {
        if (a == u"-b")
            a = QStringLiteral("-b:v");
        else if (a == u"-ab")
            a = QStringLiteral("-b:a");
    }
    if (args.size() > 2 && args.at(args.size() - 2) == u"-vtag") {
        const QString tag = args.takeLast();
        args.removeLast();
        args.insert(args.size() - 1, QStringLiteral("-tag:v"));
        args.insert(args.size() - 1, tag);
    }
    const QString out = RunFfmpegTool(QStringLiteral("ffmpeg"),
                                      QStringList{"-hide_banner", "-loglevel", "error", "-nostdin"} + args);
    QVERIFY2(!out.startsWith(u"<failed>"), qPrintable(args.join(u' ') + u'\n' + out));

    const QString streams = RunFfmpegTool(QStringLiteral("ffprobe"),
        {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", job.targetPath});
    QCOMPARE(streams.contains(u"video"), p.HasVideo());
    QCOMPARE(streams.contains(u"audio"), p.AudioCodecs().Default != u"-1");
}

QTEST_GUILESS_MAIN(TestProfileLibrary)
#include "tst_profilelibrary.moc"
