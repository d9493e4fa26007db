#include "enginecommand.h"

#include "protocol/engineswitches.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace {

struct SwitchRule;

// Everything the switches contribute; some of it (the filter chain, the video flags)
// is gathered from several switches and written once at the end.
struct Mapping
{
    FfmpegCommand command;
    QString error;
    QString format;
    QString videoEncoder;        // after the names are translated; empty: the container's own
    QString frameSize;
    QString cropTop, cropBottom, padTop, padBottom, padLeft, padRight, padColor;
    QStringList videoFlags;
    bool deinterlace = false;
    bool noVideo = false;
    bool hasMap = false;

    void refuse(const QString &text)
    {
        if (error.isEmpty())
            error = text;
    }
};

using Handler = void (*)(Mapping &, const SwitchRule &, const QString &value);

// What the engine does with one switch of the shared table.
struct SwitchRule
{
    FFSwitch id;
    Handler handle;
    const char *ffmpeg;          // FFmpeg's switch, fixed arguments or a reason, as the handler needs
};

QString Name(const SwitchRule &rule)
{
    const std::string_view name = SwitchRow(rule.id).name;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString Ffmpeg(const SwitchRule &rule)
{
    return QString::fromLatin1(rule.ffmpeg);
}

bool IsDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool IsHexColour(const QString &text)
{
    if (text.size() != 6)
        return false;
    for (QChar c : text) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

// Sizes end up inside a filter description, so only plain sizes ("640x480")
// and FFmpeg's size names ("vga", "hd720") may pass.
bool IsFrameSize(const QString &text)
{
    const int x = text.indexOf(u'x');
    if (x > 0 && IsDigits(QStringView(text).left(x)) && IsDigits(QStringView(text).mid(x + 1)))
        return true;
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

void ToOutput(Mapping &m, const SwitchRule &rule, const QString &value)
{
    m.command.outputOptions << Ffmpeg(rule) << value;
}

void ToInput(Mapping &m, const SwitchRule &rule, const QString &value)
{
    m.command.inputOptions << Ffmpeg(rule) << value;
}

void FixedOutput(Mapping &m, const SwitchRule &rule, const QString &)
{
    m.command.outputOptions << Ffmpeg(rule).split(u' ');
}

void FixedInput(Mapping &m, const SwitchRule &rule, const QString &)
{
    m.command.inputOptions << Ffmpeg(rule).split(u' ');
}

void VideoFlag(Mapping &m, const SwitchRule &rule, const QString &)
{
    m.videoFlags << Ffmpeg(rule);
}

void Refuse(Mapping &m, const SwitchRule &rule, const QString &)
{
    m.refuse(QStringLiteral("the switch %1 is not supported: %2")
                 .arg(Name(rule), Ffmpeg(rule)));
}

// A bitrate is a box's text followed by "k"; a bare "k", the unit of an empty
// box, means no bitrate was chosen.
void Bitrate(Mapping &m, const SwitchRule &rule, const QString &value)
{
    const QString number = value.trimmed();
    if (number.isEmpty() || number.compare(u"k", Qt::CaseInsensitive) == 0)
        return;
    m.command.outputOptions << Ffmpeg(rule) << value;
}

void Source(Mapping &m, const SwitchRule &, const QString &value)
{
    m.command.source = value;
}

void Overwrite(Mapping &m, const SwitchRule &, const QString &)
{
    m.command.overwrite = true;
}

void Format(Mapping &m, const SwitchRule &rule, const QString &value)
{
    // Muxer names are all lower case; a profile may have written "AVI".
    m.format = value.toLower();
    m.command.outputOptions << Ffmpeg(rule) << m.format;
}

// -t, -ss and -itsoffset are read on the source, before it is opened: the
// seek then lands on the exact frame and the duration counts from there.
void InputTime(Mapping &m, const SwitchRule &rule, const QString &value, bool allowNegative)
{
    const QString seconds = TimeTextToSecondsText(value, allowNegative);
    if (seconds.isEmpty()) {
        m.refuse(QStringLiteral("the switch %1 needs a time (hh:mm:ss or seconds), not \"%2\"")
                     .arg(Name(rule), value));
        return;
    }
    m.command.inputOptions << Ffmpeg(rule) << seconds;
}

void Duration(Mapping &m, const SwitchRule &rule, const QString &value)
{
    InputTime(m, rule, value, false);
}

void Start(Mapping &m, const SwitchRule &rule, const QString &value)
{
    // Every job carries a start, mostly 00:00:00; seeking to 0 would only
    // cost time and trouble sources that cannot seek.
    const QString seconds = TimeTextToSecondsText(value, false);
    if (!seconds.isEmpty() && seconds.toDouble() == 0.0)
        return;
    InputTime(m, rule, value, false);
}

void Offset(Mapping &m, const SwitchRule &rule, const QString &value)
{
    InputTime(m, rule, value, true);
}

void Metadata(Mapping &m, const SwitchRule &rule, const QString &value)
{
    m.command.outputOptions << QStringLiteral("-metadata") << Ffmpeg(rule) + u'=' + value;
}

void FrameSize(Mapping &m, const SwitchRule &rule, const QString &value)
{
    if (!IsFrameSize(value)) {
        m.refuse(QStringLiteral("the switch %1 needs a frame size such as 640x480, not \"%2\"")
                     .arg(Name(rule), value));
        return;
    }
    m.frameSize = value;
}

void Band(Mapping &m, const SwitchRule &rule, const QString &value)
{
    if (!IsDigits(value) || value.size() > 5) {
        m.refuse(QStringLiteral("the switch %1 needs a number of pixels, not \"%2\"")
                     .arg(Name(rule), value));
        return;
    }
    QString *band = rule.id == FFSwitch::CropTop      ? &m.cropTop
                    : rule.id == FFSwitch::CropBottom ? &m.cropBottom
                    : rule.id == FFSwitch::PadTop     ? &m.padTop
                    : rule.id == FFSwitch::PadBottom  ? &m.padBottom
                    : rule.id == FFSwitch::PadLeft    ? &m.padLeft
                                                      : &m.padRight;
    *band = value;
}

void PadColour(Mapping &m, const SwitchRule &rule, const QString &value)
{
    if (!IsHexColour(value)) {
        m.refuse(QStringLiteral("the switch %1 needs a colour as six hex digits RRGGBB, not \"%2\"")
                     .arg(Name(rule), value));
        return;
    }
    m.padColor = value;
}

// Encoder names that profiles carry (short forms such as "xvid" or "x264")
// and codec names for which FFmpeg would pick an experimental or missing
// encoder, each as the encoder that does the work.
QString VideoEncoderOf(const QString &name)
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("xvid"), QStringLiteral("libxvid")},
        {QStringLiteral("x264"), QStringLiteral("libx264")},
        {QStringLiteral("h264"), QStringLiteral("libx264")},
        {QStringLiteral("avc"), QStringLiteral("libx264")},
        {QStringLiteral("x265"), QStringLiteral("libx265")},
        {QStringLiteral("h265"), QStringLiteral("libx265")},
        {QStringLiteral("hevc"), QStringLiteral("libx265")},
        {QStringLiteral("vp8"), QStringLiteral("libvpx")},
        {QStringLiteral("vp9"), QStringLiteral("libvpx-vp9")},
        {QStringLiteral("theora"), QStringLiteral("libtheora")},
    };
    const QString lower = name.toLower();
    return aliases.value(lower, lower);
}

QString AudioEncoderOf(const QString &name)
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("mp3"), QStringLiteral("libmp3lame")},
        {QStringLiteral("lame"), QStringLiteral("libmp3lame")},
        {QStringLiteral("vorbis"), QStringLiteral("libvorbis")},
        {QStringLiteral("opus"), QStringLiteral("libopus")},
        {QStringLiteral("faac"), QStringLiteral("aac")},
        {QStringLiteral("libfaac"), QStringLiteral("aac")},
    };
    const QString lower = name.toLower();
    return aliases.value(lower, lower);
}

void VideoCodec(Mapping &m, const SwitchRule &rule, const QString &value)
{
    m.videoEncoder = VideoEncoderOf(value);
    m.command.outputOptions << Ffmpeg(rule) << m.videoEncoder;
}

void AudioCodec(Mapping &m, const SwitchRule &rule, const QString &value)
{
    m.command.outputOptions << Ffmpeg(rule) << AudioEncoderOf(value);
}

void NoVideo(Mapping &m, const SwitchRule &rule, const QString &)
{
    m.noVideo = true;
    m.command.outputOptions << Ffmpeg(rule);
}

void Deinterlace(Mapping &m, const SwitchRule &, const QString &)
{
    m.deinterlace = true;
}

void MotionEstimation(Mapping &m, const SwitchRule &rule, const QString &value)
{
    static const QHash<QString, QString> methods = {
        {QStringLiteral("zero"), QStringLiteral("zero")},
        {QStringLiteral("epzs"), QStringLiteral("epzs")},
        {QStringLiteral("x1"), QStringLiteral("xone")},
        {QStringLiteral("xone"), QStringLiteral("xone")},
    };
    const QString method = methods.value(value.toLower());
    if (method.isEmpty()) {
        m.refuse(QStringLiteral("the switch %1 takes zero, epzs or x1, not \"%2\"")
                     .arg(Name(rule), value));
        return;
    }
    m.command.outputOptions << Ffmpeg(rule) << method;
}

// Error resilience levels 0 to 4, as FFmpeg's error detection flags.
void ErrorResilience(Mapping &m, const SwitchRule &rule, const QString &value)
{
    static const QHash<QString, QString> levels = {
        {QStringLiteral("0"), QStringLiteral("ignore_err")},
        {QStringLiteral("1"), QStringLiteral("careful")},
        {QStringLiteral("2"), QStringLiteral("compliant")},
        {QStringLiteral("3"), QStringLiteral("aggressive")},
        {QStringLiteral("4"), QStringLiteral("aggressive")},
    };
    const QString flags = levels.value(value.trimmed());
    if (flags.isEmpty()) {
        m.refuse(QStringLiteral("the switch %1 takes a level from 0 to 4, not \"%2\"")
                     .arg(Name(rule), value));
        return;
    }
    m.command.inputOptions << Ffmpeg(rule) << flags;
}

// A stream is named "file.stream" (FFmpeg's own "file:stream" is taken as
// well); there is one source, file 0.
void StreamMap(Mapping &m, const SwitchRule &rule, const QString &value)
{
    QString stream = value;
    const int dot = stream.indexOf(u'.');
    if (dot == 1 && stream.startsWith(u'0') && IsDigits(QStringView(stream).mid(2)))
        stream[1] = u':';
    if (stream != u"0" && !stream.startsWith(u"0:")) {
        m.refuse(QStringLiteral("the switch %1 needs a stream of the one source, such as 0.1, not \"%2\"")
                     .arg(Name(rule), value));
        return;
    }
    m.hasMap = true;
    m.command.outputOptions << Ffmpeg(rule) << stream;
}

// One rule for every switch of the shared table, in its order; the output
// path, which has no switch, has none. The handlers run in this order
// whatever the order on the command line; when a switch is repeated, its
// last value counts.
constexpr SwitchRule kRules[] = {
    {FFSwitch::InputFile, Source, nullptr},
    {FFSwitch::Overwrite, Overwrite, nullptr},
    {FFSwitch::Format, Format, "-f"},
    {FFSwitch::Duration, Duration, "-t"},
    {FFSwitch::StartTime, Start, "-ss"},
    {FFSwitch::Title, Metadata, "title"},
    {FFSwitch::Author, Metadata, "artist"},
    {FFSwitch::Copyright, Metadata, "copyright"},
    {FFSwitch::Comment, Metadata, "comment"},
    {FFSwitch::Target, ToOutput, "-target"},
    {FFSwitch::HighQuality, FixedOutput, "-mbd:v rd"},
    {FFSwitch::ItsOffset, Offset, "-itsoffset"},
    {FFSwitch::VideoBitrate, Bitrate, "-b:v"},
    {FFSwitch::FrameRate, ToOutput, "-r"},
    {FFSwitch::FrameSize, FrameSize, nullptr},
    {FFSwitch::Aspect, ToOutput, "-aspect"},
    {FFSwitch::CropTop, Band, nullptr},
    {FFSwitch::CropBottom, Band, nullptr},
    {FFSwitch::PadTop, Band, nullptr},
    {FFSwitch::PadBottom, Band, nullptr},
    {FFSwitch::PadLeft, Band, nullptr},
    {FFSwitch::PadRight, Band, nullptr},
    {FFSwitch::PadColor, PadColour, nullptr},
    {FFSwitch::BitrateTolerance, ToOutput, "-bt:v"},
    {FFSwitch::MaxRate, ToOutput, "-maxrate:v"},
    {FFSwitch::MinRate, ToOutput, "-minrate:v"},
    {FFSwitch::BufferSize, ToOutput, "-bufsize:v"},
    {FFSwitch::VideoCodec, VideoCodec, "-c:v"},
    {FFSwitch::SameQuality, FixedOutput, "-q:v 2"},
    {FFSwitch::Pass, ToOutput, "-pass"},
    {FFSwitch::PassLogFile, ToOutput, "-passlogfile"},
    {FFSwitch::GopSize, ToOutput, "-g:v"},
    {FFSwitch::IntraOnly, FixedOutput, "-g:v 1"},
    {FFSwitch::QScale, ToOutput, "-q:v"},
    {FFSwitch::QMin, ToOutput, "-qmin:v"},
    {FFSwitch::QMax, ToOutput, "-qmax:v"},
    {FFSwitch::QDiff, ToOutput, "-qdiff:v"},
    {FFSwitch::QBlur, ToOutput, "-qblur:v"},
    {FFSwitch::QComp, ToOutput, "-qcomp:v"},
    {FFSwitch::RcInitialComplexity, ToOutput, "-rc_init_cplx:v"},
    {FFSwitch::BQFactor, ToOutput, "-b_qfactor:v"},
    {FFSwitch::IQFactor, ToOutput, "-i_qfactor:v"},
    {FFSwitch::BQOffset, ToOutput, "-b_qoffset:v"},
    {FFSwitch::IQOffset, ToOutput, "-i_qoffset:v"},
    {FFSwitch::RcEquation, ToOutput, "-rc_eq:v"},
    {FFSwitch::MotionEstimation, MotionEstimation, "-motion_est:v"},
    {FFSwitch::DctAlgorithm, ToOutput, "-dct:v"},
    {FFSwitch::IdctAlgorithm, ToOutput, "-idct:v"},
    {FFSwitch::ErrorResilience, ErrorResilience, "-err_detect:v"},
    {FFSwitch::ErrorConcealment, ToInput, "-ec:v"},
    {FFSwitch::BFrames, ToOutput, "-bf:v"},
    {FFSwitch::MbDecision, ToOutput, "-mbd:v"},
    {FFSwitch::FourMotionVectors, VideoFlag, "+mv4"},
    {FFSwitch::DataPartitioning, FixedOutput, "-data_partitioning:v 1"},
    {FFSwitch::BugWorkaround, ToInput, "-bug:v"},
    {FFSwitch::Strict, ToOutput, "-strict"},
    {FFSwitch::AdvancedIntraCoding, VideoFlag, "+aic"},
    {FFSwitch::UnlimitedMotionVectors, FixedOutput, "-umv:v 1"},
    {FFSwitch::Deinterlace, Deinterlace, nullptr},
    {FFSwitch::Interlace, VideoFlag, "+ildct+ilme"},
    {FFSwitch::Psnr, VideoFlag, "+psnr"},
    {FFSwitch::VideoStats, FixedOutput, "-vstats"},
    {FFSwitch::VideoHook, Refuse, "video hooks load program modules and are gone from FFmpeg"},
    {FFSwitch::VideoTag, ToOutput, "-tag:v"},
    {FFSwitch::NoVideo, NoVideo, "-vn"},
    {FFSwitch::AudioBitrate, Bitrate, "-b:a"},
    {FFSwitch::SampleRate, ToOutput, "-ar"},
    {FFSwitch::Channels, ToOutput, "-ac"},
    {FFSwitch::NoAudio, FixedOutput, "-an"},
    {FFSwitch::AudioCodec, AudioCodec, "-c:a"},
    {FFSwitch::VideoDevice, Refuse, "capture devices are not sources of this engine"},
    {FFSwitch::VideoChannel, Refuse, "capture devices are not sources of this engine"},
    {FFSwitch::TvStandard, Refuse, "capture devices are not sources of this engine"},
    {FFSwitch::Dv1394, Refuse, "capture devices are not sources of this engine"},
    {FFSwitch::AudioVideoSync, Refuse, "capture devices are not sources of this engine"},
    {FFSwitch::Map, StreamMap, "-map"},
    {FFSwitch::Debug, FixedOutput, "-loglevel debug"},
    {FFSwitch::Benchmark, FixedOutput, "-benchmark"},
    {FFSwitch::Hex, FixedOutput, "-hex"},
    {FFSwitch::BitExact, FixedOutput, "-bitexact"},
    {FFSwitch::PacketSize, ToOutput, "-ps:v"},
    {FFSwitch::ReadAtNativeRate, FixedInput, "-re"},
    {FFSwitch::Loop, FixedInput, "-stream_loop -1"},
};

constexpr bool RulesFollowTheTable()
{
    if (std::size(kRules) != kFFSwitchCount - 1)
        return false;
    for (std::size_t i = 0; i < std::size(kRules); ++i) {
        if (kRules[i].id != kFFSwitchTable[i].id)
            return false;
    }
    return true;
}
static_assert(RulesFollowTheTable(), "one rule per switch of the table, in its order");

// The rule of the switch an argument names; nullptr for anything else.
const SwitchRule *FindRule(const QString &argument)
{
    const std::optional<FFSwitch> id = FindSwitch(argument.toStdString());
    return id ? &kRules[static_cast<std::size_t>(*id)] : nullptr;
}

// Cropping, scaling, padding and deinterlacing as one filter chain, in the
// order the switches mean: crop the source, scale it to -s, add the bands.
// Every value in it has been checked to be a number or a size name.
QString VideoFilters(const Mapping &m)
{
    QStringList chain;
    if (m.deinterlace)
        chain << QStringLiteral("yadif");
    const QString top = m.cropTop.isEmpty() ? QStringLiteral("0") : m.cropTop;
    const QString bottom = m.cropBottom.isEmpty() ? QStringLiteral("0") : m.cropBottom;
    if (!m.cropTop.isEmpty() || !m.cropBottom.isEmpty())
        chain << QStringLiteral("crop=w=iw:h=ih-%1-%2:x=0:y=%1").arg(top, bottom);
    const bool padded = !m.padTop.isEmpty() || !m.padBottom.isEmpty() || !m.padLeft.isEmpty()
                        || !m.padRight.isEmpty();
    if (chain.isEmpty() && !padded)
        return {};
    if (!m.frameSize.isEmpty())
        chain << QStringLiteral("scale=s=%1").arg(m.frameSize);
    if (padded) {
        auto or0 = [](const QString &v) { return v.isEmpty() ? QStringLiteral("0") : v; };
        chain << QStringLiteral("pad=w=iw+%1+%2:h=ih+%3+%4:x=%1:y=%3:color=0x%5")
                     .arg(or0(m.padLeft), or0(m.padRight), or0(m.padTop), or0(m.padBottom),
                          m.padColor.isEmpty() ? QStringLiteral("000000") : m.padColor);
    }
    return chain.join(u',');
}

// H.264, HEVC and VP9 encoders keep a source's 4:4:4 or RGB pictures, which
// most players cannot show; converted files are meant to play anywhere.
bool NeedsPlayablePixelFormat(const Mapping &m)
{
    static const QSet<QString> encoders = {QStringLiteral("libx264"), QStringLiteral("libx265"),
                                           QStringLiteral("libvpx-vp9")};
    if (!m.videoEncoder.isEmpty())
        return encoders.contains(m.videoEncoder);
    static const QHash<QString, QString> defaults = {
        {QStringLiteral("mp4"), QStringLiteral("libx264")},
        {QStringLiteral("mov"), QStringLiteral("libx264")},
        {QStringLiteral("ipod"), QStringLiteral("libx264")},
        {QStringLiteral("matroska"), QStringLiteral("libx264")},
        {QStringLiteral("f4v"), QStringLiteral("libx264")},
        {QStringLiteral("webm"), QStringLiteral("libvpx-vp9")},
        {QStringLiteral("m4v"), QStringLiteral("libx264")},
        {QStringLiteral("mkv"), QStringLiteral("libx264")},
    };
    QString format = m.format;
    if (format.isEmpty()) {
        const int dot = m.command.target.lastIndexOf(u'.');
        if (dot >= 0)
            format = m.command.target.mid(dot + 1).toLower();
    }
    return encoders.contains(defaults.value(format));
}

} // namespace

QStringList FfmpegCommand::ffmpegArguments() const
{
    QStringList args;
    // Without -y FFmpeg would ask on its standard input whether to overwrite,
    // and wait for an answer that never comes; -n fails at once instead.
    args << (overwrite ? QStringLiteral("-y") : QStringLiteral("-n"));
    args << inputOptions;
    args << QStringLiteral("-i") << LocalFileArgument(source);
    args << outputOptions;
    args << LocalFileArgument(target);
    return args;
}

ParsedCommand ParseEngineCommandLine(const QStringList &arguments)
{
    Mapping m;
    QHash<const SwitchRule *, QString> given;

    for (qsizetype i = 0; i < arguments.size() && m.error.isEmpty(); ++i) {
        const QString &arg = arguments.at(i);
        if (const SwitchRule *rule = FindRule(arg)) {
            if (IsFlagSwitch(rule->id)) {
                given.insert(rule, QString());
                continue;
            }
            // A value may start with "-" (-strict -2, -itsoffset -1.5), but it
            // may not be another switch: that is a switch without its value.
            if (i + 1 >= arguments.size() || FindRule(arguments.at(i + 1))) {
                m.refuse(QStringLiteral("the switch %1 needs a value").arg(arg));
                break;
            }
            given.insert(rule, arguments.at(++i));
        } else if (arg.size() > 1 && arg.startsWith(u'-')) {
            m.refuse(QStringLiteral("unknown switch %1").arg(arg));
        } else if (!m.command.target.isEmpty()) {
            m.refuse(QStringLiteral("more than one output path: \"%1\" and \"%2\" (a path with blanks "
                                    "must be passed as one argument)")
                         .arg(m.command.target, arg));
        } else if (arg.isEmpty()) {
            m.refuse(QStringLiteral("an empty argument where the output path was expected"));
        } else {
            m.command.target = arg;
        }
    }

    if (m.error.isEmpty()) {
        for (const SwitchRule &rule : kRules) {
            const auto it = given.constFind(&rule);
            if (it != given.cend())
                rule.handle(m, rule, it.value());
        }
    }
    if (m.error.isEmpty() && m.command.source.isEmpty())
        m.refuse(QStringLiteral("no source file: the switch -i is missing or empty"));
    if (m.error.isEmpty() && m.command.target.isEmpty())
        m.refuse(QStringLiteral("no output file: the output path must follow the switches"));
    if (!m.error.isEmpty())
        return {FfmpegCommand(), m.error};

    QStringList &out = m.command.outputOptions;
    const bool copyVideo = m.videoEncoder == u"copy";
    if (!m.noVideo && !copyVideo) {
        const QString filters = VideoFilters(m);
        if (!filters.isEmpty()) // holds the scaling to -s as well
            out << QStringLiteral("-vf") << filters;
        else if (!m.frameSize.isEmpty())
            out << QStringLiteral("-s") << m.frameSize;
        if (!m.videoFlags.isEmpty())
            out << QStringLiteral("-flags:v") << m.videoFlags.join(QString());
        if (NeedsPlayablePixelFormat(m))
            out << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    }
    // A conversion carries picture and sound only: a subtitle or data stream
    // that the target cannot hold would otherwise fail the whole job.
    if (!m.hasMap)
        out << QStringLiteral("-sn") << QStringLiteral("-dn");
    return {m.command, QString()};
}

QString TimeTextToSecondsText(const QString &text, bool allowNegative)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-')) {
        if (!allowNegative)
            return {};
        negative = true;
        t.remove(0, 1);
    }
    const QStringList parts = t.split(u':');
    if (parts.size() > 3)
        return {};
    QString last = parts.last();
    QString fraction;
    const int dot = last.indexOf(u'.');
    if (dot >= 0) {
        fraction = last.mid(dot + 1);
        last.truncate(dot);
        if (!fraction.isEmpty() && !IsDigits(fraction))
            return {};
    }
    qint64 seconds = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = i + 1 == parts.size() ? last : parts.at(i);
        // Nine digits keep the sum far from overflowing.
        if (!IsDigits(part) || part.size() > 9)
            return {};
        seconds = seconds * 60 + part.toLongLong();
    }
    QString result = QString::number(seconds);
    if (!fraction.isEmpty())
        result += u'.' + fraction;
    return negative ? u'-' + result : result;
}

QString LocalFileArgument(const QString &path)
{
    if (QDir::isAbsolutePath(path))
        return path;
    return QStringLiteral("file:") + path;
}

QString DisplayCommandLine(const QString &program, const QStringList &arguments)
{
    QStringList shown;
    for (const QString &arg : QStringList(program) + arguments) {
        const bool plain = !arg.isEmpty() && !arg.contains(u' ') && !arg.contains(u'"')
                           && !arg.contains(u'\'') && !arg.contains(u'\t');
        if (plain) {
            shown << arg;
        } else {
            QString quoted = arg;
            quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
            shown << u'"' + quoted + u'"';
        }
    }
    return shown.join(u' ');
}
