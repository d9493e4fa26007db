#include "enginecommand.h"

#include "protocol/partfile.h"
#include "enginetext.h"
#include "streamcopy.h"

#include "protocol/engineswitches.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <optional>
#include <utility>

namespace {

struct SwitchRule;

// Everything the switches contribute; some of it (the filter chain, the video flags)
// is gathered from several switches and written once at the end.
struct Mapping
{
    FfmpegCommand command;
    std::string error;
    std::string format;
    std::string videoEncoder;    // after the names are translated; empty: the container's own
    std::string audioEncoder;    // likewise
    std::string frameSize;
    std::string aspect;
    std::string cropTop, cropBottom, padTop, padBottom, padLeft, padRight, padColor;
    std::string videoFlags;
    bool deinterlace = false;
    bool noVideo = false;
    bool noAudio = false;
    bool hasMap = false;
    bool audioBitrate = false;
    bool sampleRate = false;

    void refuse(std::string text)
    {
        if (error.empty())
            error = std::move(text);
    }
};

using Handler = void (*)(Mapping &, const SwitchRule &, const std::string &value);

// What the engine does with one switch of the shared table.
struct SwitchRule
{
    FFSwitch id;
    Handler handle;
    const char *ffmpeg;          // FFmpeg's switch, fixed arguments or a reason, as the handler needs
};

std::string Name(const SwitchRule &rule)
{
    return std::string(SwitchRow(rule.id).name);
}

std::string Quoted(const std::string &value)
{
    return '"' + value + '"';
}

// Switch and codec names are ASCII; other bytes stay as they are.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

bool IsDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool IsHexColour(std::string_view text)
{
    if (text.size() != 6)
        return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

// Sizes end up inside a filter description, so only plain sizes ("640x480")
// and FFmpeg's size names ("vga", "hd720") may pass.
bool IsFrameSize(std::string_view text)
{
    const std::size_t x = text.find('x');
    if (x != std::string_view::npos && x > 0 && IsDigits(text.substr(0, x)) && IsDigits(text.substr(x + 1)))
        return true;
    if (text.empty())
        return false;
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

void Append(ArgumentList &list, std::initializer_list<std::string> items)
{
    list.insert(list.end(), items);
}

// A rule's fixed arguments, separated by blanks.
void AppendWords(ArgumentList &list, std::string_view words)
{
    std::size_t start = 0;
    while (start <= words.size()) {
        const std::size_t blank = std::min(words.find(' ', start), words.size());
        list.emplace_back(words.substr(start, blank - start));
        start = blank + 1;
    }
}

void ToOutput(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    Append(m.command.outputOptions, {rule.ffmpeg, value});
}

void ToInput(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    Append(m.command.inputOptions, {rule.ffmpeg, value});
}

void FixedOutput(Mapping &m, const SwitchRule &rule, const std::string &)
{
    AppendWords(m.command.outputOptions, rule.ffmpeg);
}

void FixedInput(Mapping &m, const SwitchRule &rule, const std::string &)
{
    AppendWords(m.command.inputOptions, rule.ffmpeg);
}

void VideoFlag(Mapping &m, const SwitchRule &rule, const std::string &)
{
    m.videoFlags += rule.ffmpeg;
}

void Refuse(Mapping &m, const SwitchRule &rule, const std::string &)
{
    m.refuse("the switch " + Name(rule) + " is not supported: " + rule.ffmpeg);
}

// A bitrate is a box's text followed by "k"; a bare "k", the unit of an empty
// box, means no bitrate was chosen.
void Bitrate(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    const std::string_view number = Trimmed(value);
    if (number.empty() || Lower(number) == "k")
        return;
    if (rule.id == FFSwitch::AudioBitrate)
        m.audioBitrate = true;
    Append(m.command.outputOptions, {rule.ffmpeg, value});
}

void SampleRate(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    m.sampleRate = true;
    ToOutput(m, rule, value);
}

void Aspect(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    m.aspect = value;
    ToOutput(m, rule, value);
}

void DebugLog(Mapping &m, const SwitchRule &, const std::string &)
{
    m.command.debugLog = true;
}

void Source(Mapping &m, const SwitchRule &, const std::string &value)
{
    m.command.source = value;
}

void Overwrite(Mapping &m, const SwitchRule &, const std::string &)
{
    m.command.overwrite = true;
}

void Format(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    // Muxer names are all lower case; a profile may have written "AVI".
    m.format = Lower(value);
    Append(m.command.outputOptions, {rule.ffmpeg, m.format});
}

// -t, -ss and -itsoffset are read on the source, before it is opened: the
// seek then lands on the exact frame and the duration counts from there.
void InputTime(Mapping &m, const SwitchRule &rule, const std::string &value, bool allowNegative)
{
    const std::string seconds = TimeTextToSecondsText(value, allowNegative);
    if (seconds.empty()) {
        m.refuse("the switch " + Name(rule) + " needs a time (hh:mm:ss or seconds), not " + Quoted(value));
        return;
    }
    Append(m.command.inputOptions, {rule.ffmpeg, seconds});
}

void Duration(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    InputTime(m, rule, value, false);
}

// Whether a seconds text (digits, perhaps a fraction) says 0.
bool IsZeroSeconds(std::string_view seconds)
{
    return seconds.find_first_not_of("0.") == std::string_view::npos;
}

void Start(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    // Every job carries a start, mostly 00:00:00; seeking to 0 would only
    // cost time and trouble sources that cannot seek.
    const std::string seconds = TimeTextToSecondsText(value, false);
    if (!seconds.empty() && IsZeroSeconds(seconds))
        return;
    InputTime(m, rule, value, false);
}

void Offset(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    InputTime(m, rule, value, true);
}

void Metadata(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    Append(m.command.outputOptions, {"-metadata", rule.ffmpeg + ('=' + value)});
}

void FrameSize(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    if (!IsFrameSize(value)) {
        m.refuse("the switch " + Name(rule) + " needs a frame size such as 640x480, not " + Quoted(value));
        return;
    }
    m.frameSize = value;
}

void Band(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    if (!IsDigits(value) || value.size() > 5) {
        m.refuse("the switch " + Name(rule) + " needs a number of pixels, not " + Quoted(value));
        return;
    }
    std::string *band = rule.id == FFSwitch::CropTop      ? &m.cropTop
                        : rule.id == FFSwitch::CropBottom ? &m.cropBottom
                        : rule.id == FFSwitch::PadTop     ? &m.padTop
                        : rule.id == FFSwitch::PadBottom  ? &m.padBottom
                        : rule.id == FFSwitch::PadLeft    ? &m.padLeft
                                                          : &m.padRight;
    *band = value;
}

void PadColour(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    if (!IsHexColour(value)) {
        m.refuse("the switch " + Name(rule) + " needs a colour as six hex digits RRGGBB, not " + Quoted(value));
        return;
    }
    m.padColor = value;
}

using NameTable = std::map<std::string_view, std::string_view>;

std::string Lookup(const NameTable &table, const std::string &key, const std::string &otherwise)
{
    const auto it = table.find(key);
    return it != table.end() ? std::string(it->second) : otherwise;
}

// Encoder names that profiles carry (short forms such as "xvid" or "x264")
// and codec names for which FFmpeg would pick an experimental or missing
// encoder, each as the encoder that does the work.
std::string VideoEncoderOf(const std::string &name)
{
    static const NameTable aliases = {
        {"xvid", "libxvid"}, {"x264", "libx264"}, {"h264", "libx264"}, {"avc", "libx264"},
        {"x265", "libx265"}, {"h265", "libx265"}, {"hevc", "libx265"}, {"vp8", "libvpx"},
        {"vp9", "libvpx-vp9"}, {"theora", "libtheora"},
    };
    const std::string lower = Lower(name);
    return Lookup(aliases, lower, lower);
}

std::string AudioEncoderOf(const std::string &name)
{
    static const NameTable aliases = {
        {"mp3", "libmp3lame"}, {"lame", "libmp3lame"}, {"vorbis", "libvorbis"},
        {"opus", "libopus"},   {"faac", "aac"},        {"libfaac", "aac"},
    };
    const std::string lower = Lower(name);
    return Lookup(aliases, lower, lower);
}

void VideoCodec(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    m.videoEncoder = VideoEncoderOf(value);
    Append(m.command.outputOptions, {rule.ffmpeg, m.videoEncoder});
}

void AudioCodec(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    m.audioEncoder = AudioEncoderOf(value);
    Append(m.command.outputOptions, {rule.ffmpeg, m.audioEncoder});
}

// The output's container: the format given, else the target's extension.
std::string OutputFormat(const Mapping &m)
{
    if (!m.format.empty())
        return m.format;
    const std::string &target = m.command.target;
    const std::size_t dot = target.rfind('.');
    if (dot == std::string::npos || target.find('/', dot) != std::string::npos)
        return {};
    return Lower(std::string_view(target).substr(dot + 1));
}

// Sound formats that hold a cover picture beside the sound.
bool HoldsCover(const std::string &format)
{
    return format == "mp3" || format == "ipod" || format == "m4a" || format == "flac";
}

void NoVideo(Mapping &m, const SwitchRule &rule, const std::string &)
{
    m.noVideo = true;
    m.command.outputOptions.emplace_back(rule.ffmpeg);
}

void NoAudio(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    m.noAudio = true;
    FixedOutput(m, rule, value);
}

void Deinterlace(Mapping &m, const SwitchRule &, const std::string &)
{
    m.deinterlace = true;
}

void MotionEstimation(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    static const NameTable methods = {{"zero", "zero"}, {"epzs", "epzs"}, {"x1", "xone"}, {"xone", "xone"}};
    const std::string method = Lookup(methods, Lower(value), {});
    if (method.empty()) {
        m.refuse("the switch " + Name(rule) + " takes zero, epzs or x1, not " + Quoted(value));
        return;
    }
    Append(m.command.outputOptions, {rule.ffmpeg, method});
}

// Error resilience levels 0 to 4, as FFmpeg's error detection flags.
void ErrorResilience(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    static const NameTable levels = {
        {"0", "ignore_err"}, {"1", "careful"}, {"2", "compliant"}, {"3", "aggressive"}, {"4", "aggressive"},
    };
    const std::string flags = Lookup(levels, std::string(Trimmed(value)), {});
    if (flags.empty()) {
        m.refuse("the switch " + Name(rule) + " takes a level from 0 to 4, not " + Quoted(value));
        return;
    }
    Append(m.command.inputOptions, {rule.ffmpeg, flags});
}

// A stream is named "file.stream" (FFmpeg's own "file:stream" is taken as
// well); there is one source, file 0.
void StreamMap(Mapping &m, const SwitchRule &rule, const std::string &value)
{
    std::string stream = value;
    if (stream.size() > 1 && stream[0] == '0' && stream[1] == '.' && IsDigits(std::string_view(stream).substr(2)))
        stream[1] = ':';
    if (stream != "0" && stream.rfind("0:", 0) != 0) {
        m.refuse("the switch " + Name(rule) + " needs a stream of the one source, such as 0.1, not " + Quoted(value));
        return;
    }
    m.hasMap = true;
    Append(m.command.outputOptions, {rule.ffmpeg, stream});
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
    {FFSwitch::Aspect, Aspect, "-aspect"},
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
    {FFSwitch::SampleRate, SampleRate, "-ar"},
    {FFSwitch::Channels, ToOutput, "-ac"},
    {FFSwitch::NoAudio, NoAudio, "-an"},
    {FFSwitch::AudioCodec, AudioCodec, "-c:a"},
    {FFSwitch::VideoDevice, Refuse, "capture devices are not sources of this engine"},
    {FFSwitch::VideoChannel, Refuse, "capture devices are not sources of this engine"},
    {FFSwitch::TvStandard, Refuse, "capture devices are not sources of this engine"},
    {FFSwitch::Dv1394, Refuse, "capture devices are not sources of this engine"},
    {FFSwitch::AudioVideoSync, Refuse, "capture devices are not sources of this engine"},
    {FFSwitch::Map, StreamMap, "-map"},
    {FFSwitch::Debug, DebugLog, nullptr},
    {FFSwitch::Benchmark, FixedOutput, "-benchmark"},
    {FFSwitch::Hex, FixedOutput, "-hex"},
    {FFSwitch::BitExact, FixedOutput, "-bitexact"},
    {FFSwitch::PacketSize, ToOutput, "-ps:v"},
    {FFSwitch::ReadAtNativeRate, FixedInput, "-re"},
    {FFSwitch::Loop, FixedInput, "-stream_loop -1"},
};

constexpr std::size_t kRuleCount = std::size(kRules);

constexpr bool RulesFollowTheTable()
{
    if (kRuleCount != kFFSwitchCount - 1)
        return false;
    for (std::size_t i = 0; i < kRuleCount; ++i) {
        if (kRules[i].id != kFFSwitchTable[i].id)
            return false;
    }
    return true;
}
static_assert(RulesFollowTheTable(), "one rule per switch of the table, in its order");

// The rule of the switch an argument names; nullptr for anything else.
const SwitchRule *FindRule(std::string_view argument)
{
    const std::optional<FFSwitch> id = FindSwitch(argument);
    return id ? &kRules[static_cast<std::size_t>(*id)] : nullptr;
}

std::string Or0(const std::string &value)
{
    return value.empty() ? std::string("0") : value;
}

// The encoder that makes the picture: the one named, else the container's own.
std::string PictureEncoder(const Mapping &m)
{
    if (!m.videoEncoder.empty())
        return m.videoEncoder;
    static const NameTable defaults = {
        {"mp4", "libx264"}, {"mov", "libx264"},      {"ipod", "libx264"}, {"matroska", "libx264"},
        {"f4v", "libx264"}, {"webm", "libvpx-vp9"}, {"m4v", "libx264"},  {"mkv", "libx264"},
        {"3gp", "h263"},    {"3g2", "h263"},
    };
    return Lookup(defaults, OutputFormat(m), {});
}

// What the encoder takes of a picture's sides: a multiple of some number,
// and a least size.
struct SideRule
{
    int multiple = 1;
    int minimum = 1;
    bool any() const { return multiple == 1 && minimum == 1; }
};

// Encoders of 4:2:0 pictures that refuse odd sides (x264 in the yuv420p we
// give it, x265, Xvid, the WMV encoders, and the usual hardware ones) need
// a multiple of 2, H.263+ one of 4. x265 refuses pictures under 16 pixels a
// side, and FFmpeg cannot read Theora narrower than 17. The others take any
// size, and their pictures are left as they are.
SideRule SidesFor(const Mapping &m)
{
    const std::string encoder = PictureEncoder(m);
    if (encoder == "h263p")
        return {4, 4};
    if (encoder == "libx265")
        return {2, 16};
    if (encoder == "libtheora")
        return {1, 18};
    static const std::set<std::string_view> even = {
        "libx264", "libxvid", "wmv1", "wmv2", "libsvtav1", "libkvazaar", "libopenh264",
    };
    const bool hardware = encoder.rfind("h264_", 0) == 0 || encoder.rfind("hevc_", 0) == 0;
    if (even.count(encoder) || hardware)
        return {2, 2};
    return {};
}

// A plain "WxH" size as its two numbers.
std::optional<std::pair<long, long>> SizeNumbers(std::string_view size)
{
    const std::size_t x = size.find('x');
    if (x == std::string_view::npos || x == 0 || x > 5 || size.size() - x - 1 > 5 || !IsDigits(size.substr(0, x))
        || !IsDigits(size.substr(x + 1)))
        return std::nullopt;
    return std::pair{std::stol(std::string(size.substr(0, x))), std::stol(std::string(size.substr(x + 1)))};
}

long RoundedDown(long side, SideRule rule)
{
    return std::max<long>(rule.minimum, side / rule.multiple * rule.multiple);
}

// Containers and encoders whose picture has one size only (a Video CD's,
// a DVD's, H.263's few), whatever the shape of the source.
bool HasFixedFrame(const Mapping &m)
{
    const std::string format = OutputFormat(m);
    const std::string encoder = PictureEncoder(m);
    return SizeNumbers(m.frameSize)
           && (format == "vcd" || format == "svcd" || format == "dvd" || encoder == "h263" || encoder == "h261");
}

// The display aspect of a fixed frame as the filters read it ("4/3"): the
// one asked for, else 4:3, the shape of every such frame (their pixels are
// not square: 352x288 at 12:11, 720x576 at 16:15); a DVD may also be 16:9,
// and is made so for a source wider than halfway between the two (the
// expression is read on the source's display aspect and, as the frame then
// shows the same, again on the padded frame's).
std::string FrameAspect(const Mapping &m)
{
    const std::string_view aspect = Trimmed(m.aspect);
    const std::size_t colon = aspect.find_first_of(":/");
    if (colon != std::string_view::npos && colon < 6 && IsDigits(aspect.substr(0, colon))
        && IsDigits(aspect.substr(colon + 1)) && aspect.size() - colon - 1 < 6
        && std::stol(std::string(aspect.substr(0, colon))) > 0 && std::stol(std::string(aspect.substr(colon + 1))) > 0)
        return std::string(aspect.substr(0, colon)) + '/' + std::string(aspect.substr(colon + 1));
    if (OutputFormat(m) == "dvd")
        return "if(gte(dar\\,1.54)\\,16/9\\,4/3)";
    return "4/3";
}

// The source's picture, whatever its shape, fitted whole into the fixed
// frame with black bars, as it shows on the frame's display aspect: the
// scale filter's "dar" is the source's display aspect, with its rotation
// already applied. Commas inside the expressions are escaped from the chain.
std::string FitIntoFrame(long width, long height, const std::string &aspect)
{
    const std::string w = std::to_string(width), h = std::to_string(height), d = '(' + aspect + ')';
    return "scale=w=if(gt(dar\\," + d + ")\\," + w + "\\,max(2\\,2*round(" + w + "*dar/" + d + "/2))):h=if(gt(dar\\,"
           + d + ")\\,max(2\\,2*round(" + h + '*' + d + "/dar/2))\\," + h + "),pad=w=" + w + ":h=" + h
           + ":x=(ow-iw)/2:y=(oh-ih)/2,setdar=dar=" + aspect;
}

// The source's picture scaled to fit within a chosen size, its shape kept in
// square pixels: for formats whose players ignore the pixels' aspect (a GIF
// in a browser), where a stretched size with its aspect noted would show
// squeezed.
std::string FitWithin(long width, long height)
{
    const std::string w = std::to_string(width), h = std::to_string(height), box = '(' + w + '/' + h + ')';
    return "scale=w=if(gt(dar\\," + box + ")\\," + w + "\\,max(2\\,2*round(" + h + "*dar/2))):h=if(gt(dar\\," + box
           + ")\\,max(2\\,2*round(" + w + "/dar/2))\\," + h + "),setsar=1";
}

// Both sides down to the encoder's multiple, and up to its least size; the
// scale filter keeps the display aspect by adjusting the pixels' aspect. A
// picture that already fits passes untouched.
std::string RoundSides(SideRule rule)
{
    const std::string least = std::to_string(rule.minimum), n = std::to_string(rule.multiple);
    const auto side = [&](const char *input) {
        const std::string rounded = rule.multiple == 1 ? input : "trunc(" + std::string(input) + '/' + n + ")*" + n;
        return "max(" + least + "\\," + rounded + ')';
    };
    return "scale=w=" + side("iw") + ":h=" + side("ih");
}

struct PictureSteps
{
    std::string filters;   // for -vf
    std::string size;      // for -s, when the size is the only step
};

// Cropping, scaling, padding and deinterlacing as one filter chain, in the
// order the switches mean: crop the source, scale it to -s, add the bands;
// then what the target needs: a fixed frame filled with bars, sides the
// encoder takes. Every value in it has been checked to be a number or a
// size name.
PictureSteps VideoFilters(const Mapping &m)
{
    ArgumentList chain;
    if (m.deinterlace)
        chain.emplace_back("yadif");
    if (!m.cropTop.empty() || !m.cropBottom.empty()) {
        const std::string top = Or0(m.cropTop);
        chain.push_back("crop=w=iw:h=ih-" + top + '-' + Or0(m.cropBottom) + ":x=0:y=" + top);
    }
    const bool padded = !m.padTop.empty() || !m.padBottom.empty() || !m.padLeft.empty() || !m.padRight.empty();
    const SideRule sides = SidesFor(m);
    const auto numbers = SizeNumbers(m.frameSize);
    std::string size = m.frameSize;
    if (numbers && !sides.any()) {
        size = std::to_string(RoundedDown(numbers->first, sides)) + 'x'
               + std::to_string(RoundedDown(numbers->second, sides));
    }
    const bool fixed = HasFixedFrame(m);
    const bool squarePixels = numbers && (OutputFormat(m) == "gif" || PictureEncoder(m) == "gif");
    // The size alone goes as -s, as it always has.
    if (!size.empty() && !fixed && !squarePixels && chain.empty() && !padded && (numbers || sides.any()))
        return {{}, size};

    if (fixed) {
        constexpr SideRule even{2, 2};
        chain.push_back(
            FitIntoFrame(RoundedDown(numbers->first, even), RoundedDown(numbers->second, even), FrameAspect(m)));
    }
    else if (squarePixels)
        chain.push_back(FitWithin(numbers->first, numbers->second));
    else if (!size.empty())
        chain.push_back("scale=s=" + size);
    if (padded) {
        const std::string left = Or0(m.padLeft), top = Or0(m.padTop);
        chain.push_back("pad=w=iw+" + left + '+' + Or0(m.padRight) + ":h=ih+" + top + '+' + Or0(m.padBottom)
                        + ":x=" + left + ":y=" + top + ":color=0x"
                        + (m.padColor.empty() ? std::string("000000") : m.padColor));
    }
    // A size of the source's, or bands of any width, may not fit.
    if (!sides.any() && (size.empty() || padded || !numbers))
        chain.push_back(RoundSides(sides));
    std::string joined;
    for (const std::string &step : chain)
        joined += (joined.empty() ? "" : ",") + step;
    return {joined, {}};
}

// H.264, HEVC, VP9 and Theora encoders keep a source's 4:4:4 or RGB
// pictures, MPEG-2 its 4:2:2 ones, which most players (and every DVD
// player) cannot show; converted files are meant to play anywhere.
bool NeedsPlayablePixelFormat(const Mapping &m)
{
    static const std::set<std::string_view> keepers = {"libx264", "libx265", "libvpx-vp9", "libtheora", "mpeg2video"};
    return keepers.count(PictureEncoder(m)) > 0;
}

} // namespace

ArgumentList FfmpegCommand::ffmpegArguments() const
{
    ArgumentList args;
    // Without -y FFmpeg would ask on its standard input whether to overwrite,
    // and wait for an answer that never comes; -n fails at once instead.
    args.emplace_back(overwrite ? "-y" : "-n");
    // The same count for the filters, the decoder (before -i) and the encoder.
    const std::string threadCount = std::to_string(threads);
    if (threads > 0)
        Append(args, {"-filter_threads", threadCount, "-threads", threadCount});
    args.insert(args.end(), inputOptions.begin(), inputOptions.end());
    Append(args, {"-i", LocalFileArgument(source)});
    args.insert(args.end(), outputOptions.begin(), outputOptions.end());
    if (threads > 0)
        Append(args, {"-threads", threadCount});
    // Where what a crash leaves can be gone on from, each packet goes to the
    // file as it is made: the part holds all that was converted, not all but
    // FFmpeg's last buffer (for a small file, nothing).
    if (CrashPartIsReadable(outputFormat))
        Append(args, {"-flush_packets", "1"});
    args.push_back(LocalFileArgument(target));
    return args;
}

ParsedCommand ParseEngineCommandLine(const ArgumentList &arguments)
{
    Mapping m;
    std::array<std::optional<std::string>, kRuleCount> given;

    for (std::size_t i = 0; i < arguments.size() && m.error.empty(); ++i) {
        const std::string &arg = arguments[i];
        if (arg == kNoInputWatchSwitch) {
            m.command.watchInput = false;
        } else if (arg == kThreadsSwitch) {
            const std::string value = i + 1 < arguments.size() ? arguments[++i] : std::string();
            const int count = IsDigits(value) && value.size() <= 2 ? std::stoi(value) : 0;
            if (count < 1 || count > kMaxJobThreads)
                m.refuse("the switch " + arg + " needs a count of threads from 1 to "
                         + std::to_string(kMaxJobThreads));
            m.command.threads = count;
        } else if (arg == kResumeFromSwitch) {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty() || FindRule(arguments[i + 1])) {
                m.refuse("the switch " + arg + " needs a file");
                break;
            }
            m.command.resumeFrom = arguments[++i];
        } else if (const SwitchRule *rule = FindRule(arg)) {
            const std::size_t index = std::size_t(rule - kRules);
            if (IsFlagSwitch(rule->id)) {
                given[index] = std::string();
                continue;
            }
            // A value may start with "-" (-strict -2, -itsoffset -1.5), but it
            // may not be another switch: that is a switch without its value.
            if (i + 1 >= arguments.size() || FindRule(arguments[i + 1])) {
                m.refuse("the switch " + arg + " needs a value");
                break;
            }
            given[index] = arguments[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            m.refuse("unknown switch " + arg);
        } else if (!m.command.target.empty()) {
            m.refuse("more than one output path: " + Quoted(m.command.target) + " and " + Quoted(arg)
                     + " (a path with blanks must be passed as one argument)");
        } else if (arg.empty()) {
            m.refuse("an empty argument where the output path was expected");
        } else {
            m.command.target = arg;
        }
    }

    if (m.error.empty()) {
        for (std::size_t i = 0; i < kRuleCount; ++i) {
            if (given[i])
                kRules[i].handle(m, kRules[i], *given[i]);
        }
    }
    if (m.error.empty() && m.command.source.empty())
        m.refuse("no source file: the switch -i is missing or empty");
    if (m.error.empty() && m.command.target.empty())
        m.refuse("no output file: the output path must follow the switches");
    if (!m.error.empty())
        return {FfmpegCommand(), m.error};

    ArgumentList &out = m.command.outputOptions;
    m.command.outputFormat = OutputFormat(m);
    if (m.videoEncoder == "copy" && m.audioEncoder == "copy" && !m.hasMap && !m.noVideo && !m.noAudio
        && PlansStreamCopy(m.command.outputFormat)) {
        // The codecs go per stream once the source's streams are known.
        for (const char *codec : {"-c:v", "-c:a"}) {
            const auto at = std::find(out.begin(), out.end(), codec);
            if (at != out.end())
                out.erase(at, at + 2);
        }
        m.command.streamCopy = true;
        return {m.command, std::string()};
    }
    if (m.noVideo && !m.hasMap && HoldsCover(OutputFormat(m))) {
        // No picture, but a song's cover stays its cover: every stream that
        // is a picture of its own is dropped before FFmpeg chooses (the
        // specifier V leaves out attached pictures), and the cover is copied.
        Append(m.command.inputOptions, {"-discard:V", "all"});
        if (const auto vn = std::find(out.begin(), out.end(), "-vn"); vn != out.end())
            out.erase(vn);
        const auto codec = std::find(out.begin(), out.end(), "-c:v");
        if (codec != out.end())
            *(codec + 1) = "copy";
        else
            Append(out, {"-c:v", "copy"});
        m.videoEncoder = "copy";
        m.noVideo = false;
    } else if (!m.noVideo && !m.hasMap) {
        // A song's cover is never taken for the picture: FFmpeg would choose
        // it when there is no other picture. The specifier V leaves out
        // attached pictures; a song then converts to its sound alone.
        Append(m.command.inputOptions, {"-discard:v", "all", "-discard:V", "none"});
    }
    const bool copyVideo = m.videoEncoder == "copy";
    if (!m.noVideo && !copyVideo) {
        const PictureSteps picture = VideoFilters(m);
        if (!picture.filters.empty()) // holds the scaling to -s as well
            Append(out, {"-vf", picture.filters});
        else if (!picture.size.empty())
            Append(out, {"-s", picture.size});
        if (!m.videoFlags.empty())
            Append(out, {"-flags:v", m.videoFlags});
        if (NeedsPlayablePixelFormat(m))
            Append(out, {"-pix_fmt", "yuv420p"});
    }
    // Vorbis at a bit rate takes only some sample rates, fewer the fewer the
    // channels (160 kbit/s fails at 8 kHz, every rate fails at 96 kHz). When
    // the rate is left to the source, FFmpeg picks the nearer of the two at
    // which every bit rate a profile offers works.
    if (!m.noAudio && m.audioEncoder == "libvorbis" && m.audioBitrate && !m.sampleRate)
        Append(out, {"-af", "aformat=sample_rates=48000|44100"});
    // A conversion carries picture and sound only: a subtitle or data stream
    // that the target cannot hold would otherwise fail the whole job.
    if (!m.hasMap)
        Append(out, {"-sn", "-dn"});
    return {m.command, std::string()};
}

void AddStreamCopy(FfmpegCommand &command, const StreamCopyPlan *plan)
{
    ArgumentList &out = command.outputOptions;
    if (plan) {
        out.insert(out.end(), plan->outputOptions.begin(), plan->outputOptions.end());
        return;
    }
    // As a conversion chooses: the picture that is not a cover, one sound.
    Append(command.inputOptions, {"-discard:v", "all", "-discard:V", "none"});
    Append(out, {"-c:v", "copy", "-c:a", "copy", "-sn", "-dn"});
}

std::string TimeTextToSecondsText(std::string_view text, bool allowNegative)
{
    std::string_view t = Trimmed(text);
    bool negative = false;
    if (!t.empty() && t.front() == '-') {
        if (!allowNegative)
            return {};
        negative = true;
        t.remove_prefix(1);
    }
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t colon = t.find(':', start);
        parts.push_back(t.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    if (parts.size() > 3)
        return {};
    std::string_view fraction;
    const std::size_t dot = parts.back().find('.');
    if (dot != std::string_view::npos) {
        fraction = parts.back().substr(dot + 1);
        parts.back() = parts.back().substr(0, dot);
        if (!fraction.empty() && !IsDigits(fraction))
            return {};
    }
    long long seconds = 0;
    for (std::string_view part : parts) {
        // Nine digits keep the sum far from overflowing.
        if (!IsDigits(part) || part.size() > 9)
            return {};
        seconds = seconds * 60 + std::stoll(std::string(part));
    }
    std::string result = std::to_string(seconds);
    if (!fraction.empty())
        result += '.' + std::string(fraction);
    return negative ? '-' + result : result;
}

std::string LocalFileArgument(const std::string &path)
{
    if (std::filesystem::path(path).is_absolute())
        return path;
    return "file:" + path;
}

std::string DisplayCommandLine(const std::string &program, const ArgumentList &arguments)
{
    std::string shown;
    auto show = [&shown](const std::string &arg) {
        if (!shown.empty())
            shown += ' ';
        if (!arg.empty() && arg.find_first_of(" \"'\t") == std::string::npos) {
            shown += arg;
            return;
        }
        shown += '"';
        for (char c : arg) {
            if (c == '\\' || c == '"')
                shown += '\\';
            shown += c;
        }
        shown += '"';
    };
    show(program);
    for (const std::string &arg : arguments)
        show(arg);
    return shown;
}
