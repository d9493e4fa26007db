// The profiles that ship in data/profile, checked against the FFmpeg of this
// machine: every one loads, names only encoders and formats that FFmpeg has,
// and offers its defaults among its choices (tools/ tests convert a clip with
// each through the engine).
#include "base/inifile.h"
#include "engine/tvideoprofile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// initTestCase() runs first and fills the three members, which the later tests only read. If it
// fails or skips, Qt Test runs none of the others.
class TestProfileLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void libraryCoversTheCommonFormats();
    void everyProfile_data();
    void everyProfile();

private:
    static QString RunFfmpegTool(const QString &tool, const QStringList &args);
    QByteArray passphrase_;
    QSet<QString> encoders_;
    QSet<QString> muxers_;
};

namespace {

// Sorted by name, so the first path is the same on each run; libraryCoversTheCommonFormats()
// relies on that when it expects an mp4 profile with libx264 there.
QStringList ProfilePaths()
{
    QStringList paths;
    const QDir dir(SourceDir() + QStringLiteral("/data/profile"));
    for (const QString &name : dir.entryList({QStringLiteral("*.pf")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

// The label is more than text for messages: everyProfile() picks the rule for the choices by it. A
// label ending in "codecs" is checked against the encoders, "frame sizes" against width x height,
// and the others as numbers.
QList<std::pair<const char *, ProfileOption>> Groups(const TVideoProfile &p)
{
    return {{"video codecs", p.VideoCodecs()},   {"video bitrates", p.VideoBitrates()},
            {"frame rates", p.FrameRates()},     {"frame sizes", p.FrameSizes()},
            {"audio codecs", p.AudioCodecs()},   {"audio bitrates", p.AudioBitrates()},
            {"sample rates", p.SampleRates()},   {"channel counts", p.ChannelCounts()}};
}

// What a setting box shows for a profile's default, as the settings panel fills it.

} // namespace

QString TestProfileLibrary::RunFfmpegTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    // waitForFinished() also returns false when the tool cannot be started or needs more than 120
    // seconds. The failure is handed back as text, so that it appears in the message of the checks
    // at the end of initTestCase().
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
    // One type letter and five flags stand before the name, so " V....D libx264" yields libx264.
    // MultilineOption lets ^ match at each line and not just at the start of the output.
    static const QRegularExpression encoderLine(QStringLiteral("^ [VAS][A-Z.]{5} (\\S+)"),
                                                QRegularExpression::MultilineOption);
    for (const auto &m : encoderLine.globalMatch(encoders))
        encoders_.insert(m.captured(1));
    // " DE mp4 ..." or "  E mp4 ...": the E marks a format that can be written.
    const QString formats = RunFfmpegTool(QStringLiteral("ffmpeg"), {"-hide_banner", "-formats"});
    // The place after E is optional, so a listing with one more column, holding d or a blank, is
    // read as well as " DE mp4". A line without E does not match, since a profile needs a format
    // that can be written.
    static const QRegularExpression formatLine(QStringLiteral("^ [D ]E[d ]? (\\S+)"),
                                               QRegularExpression::MultilineOption);
    for (const auto &m : formatLine.globalMatch(formats)) {
        // One line can name several formats: "a,b" goes in as a and b, because a profile names a
        // single one.
        for (const QString &name : m.captured(1).split(u','))
            muxers_.insert(name);
    }
    // Two names that are expected in an ordinary FFmpeg show that the listings were run and
    // parsed. Without this, a changed layout would show up as an error in the profiles.
    QVERIFY2(encoders_.contains(QStringLiteral("aac")), qPrintable(encoders.left(500)));
    QVERIFY2(muxers_.contains(QStringLiteral("mp4")), qPrintable(formats.left(500)));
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
    // One row per file, so a failure names its profile and the others are still checked. A missing
    // directory would give no rows; the minimum of 25 files in libraryCoversTheCommonFormats()
    // catches that.
    for (const QString &path : ProfilePaths())
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
}

void TestProfileLibrary::everyProfile()
{
    QFETCH(QString, path);
    const QByteArray raw = ReadFileBytes(path);
    const QByteArray line = raw.left(raw.indexOf('\r'));
    // Counted in the bytes of the file itself, before LoadFromFile() interprets them: 14 fields
    // have 13 separators between them.
    QCOMPARE(line.count(kProfileFieldSeparator), kProfileFieldCount - 1); // 14 fields, no more

    TVideoProfile p;
    p.LoadFromFile(path, passphrase_);
    QVERIFY(!p.ProfileName().isEmpty());
    QVERIFY(!p.Extension().isEmpty() && !p.Extension().startsWith(u'.'));
    QVERIFY2(muxers_.contains(p.FormatName()), qPrintable(p.FormatName()));

    // Takes -1 or a size such as 320x240; a zero or a leading zero in either number is refused.
    static const QRegularExpression frameSize(QStringLiteral("^(-1|[1-9][0-9]*x[1-9][0-9]*)$"));
    // Takes -1, 25 or 29.97, but not "25." or ".5", and no other negative number.
    static const QRegularExpression number(QStringLiteral("^(-1|[0-9]+(\\.[0-9]+)?)$"));
    for (const auto &[name, option] : Groups(p)) {
        // split() keeps empty parts, so a doubled or trailing semicolon gives an empty choice,
        // which the check on each choice below then reports.
        const QStringList choices = option.Choices.split(u';');
        QVERIFY2(choices.contains(option.Default), name); // else a pick-only box shows nothing
        for (const QString &choice : choices) {
            QVERIFY2(!choice.isEmpty() && choice.trimmed() == choice, name);
            const QString group = QLatin1String(name);
            if (group.endsWith(u"codecs")) {
                // "copy" keeps the source's stream as it is: FFmpeg's word, no encoder.
                QVERIFY2(choice == u"-1" || choice == QLatin1String(kCopyCodec) || encoders_.contains(choice),
                         qPrintable(group + QStringLiteral(": ") + choice));
            } else if (group == u"frame sizes") {
                QVERIFY2(frameSize.match(choice).hasMatch(), qPrintable(choice));
            } else {
                QVERIFY2(number.match(choice).hasMatch(), qPrintable(group + QStringLiteral(": ") + choice));
            }
        }
    }
    // A profile that copies the streams offers nothing to choose.
    if (p.CopiesStreams()) {
        for (const auto &[name, option] : Groups(p))
            QVERIFY2(!option.Enabled && (option.Default == u"-1" || option.Default == QLatin1String(kCopyCodec)), name);
    }
    // Without video, the four groups that concern the picture must be switched off, whatever
    // choices they list.
    if (!p.HasVideo()) {
        QVERIFY(!p.VideoCodecs().Enabled && !p.VideoBitrates().Enabled);
        QVERIFY(!p.FrameRates().Enabled && !p.FrameSizes().Enabled);
    }
}

QTEST_GUILESS_MAIN(TestProfileLibrary)
#include "tst_profilelibrary.moc"
