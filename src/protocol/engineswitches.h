#pragma once

// The switch language between Taviro and its engine: every switch that the
// command builder (engine/tffmpeg.h) writes and the engine (tools/libm9s)
// reads, in the order the builder writes them. Both sides take the names
// from here, so they cannot drift apart. Plain C++ without Qt, so that the
// engine program can read it whatever it is built with.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// Rows Title to VideoTag form the video block, which NoVideo replaces.
enum class FFSwitch {
    InputFile, Overwrite, Format, Duration, StartTime,
    Title, Author, Copyright, Comment, Target, HighQuality, ItsOffset,
    VideoBitrate, FrameRate, FrameSize, Aspect,
    CropTop, CropBottom, PadTop, PadBottom, PadLeft, PadRight, PadColor,
    BitrateTolerance, MaxRate, MinRate, BufferSize, VideoCodec, SameQuality,
    Pass, PassLogFile, GopSize, IntraOnly, QScale, QMin, QMax, QDiff, QBlur, QComp,
    RcInitialComplexity, BQFactor, IQFactor, BQOffset, IQOffset, RcEquation,
    MotionEstimation, DctAlgorithm, IdctAlgorithm, ErrorResilience, ErrorConcealment,
    BFrames, MbDecision, FourMotionVectors, DataPartitioning, BugWorkaround, Strict,
    AdvancedIntraCoding, UnlimitedMotionVectors, Deinterlace, Interlace, Psnr, VideoStats,
    VideoHook, VideoTag,
    NoVideo,
    AudioBitrate, SampleRate, Channels, NoAudio, AudioCodec,
    VideoDevice, VideoChannel, TvStandard, Dv1394, AudioVideoSync, Map,
    Debug, Benchmark, Hex, BitExact, PacketSize, ReadAtNativeRate, Loop,
    OutputFile,
};

inline constexpr std::size_t kFFSwitchCount = static_cast<std::size_t>(FFSwitch::OutputFile) + 1;

// A switch of the engine itself, never handed to FFmpeg: the engine does not
// watch its standard input, so its end does not stop the conversion. For
// commands that run where nobody holds that input open (a farm's runner);
// such an engine still stops on SIGTERM, SIGINT and SIGHUP.
inline constexpr std::string_view kNoInputWatchSwitch = "-nostdin";

// A switch of the engine itself, followed by a count of 1 to kMaxJobThreads:
// how many threads FFmpeg may use for the job's decoding, filters and
// encoding. Without it FFmpeg takes as many as the machine has, which is
// right for one job at a time; jobs that run side by side share the cores.
inline constexpr std::string_view kThreadsSwitch = "-threads";
inline constexpr int kMaxJobThreads = 64;

// A switch of the engine itself, followed by the path of a finished shorter
// output of the same job (a stopped conversion's): the engine converts only
// what that file lacks and joins the two into the output path without
// converting the kept part again. Where the two cannot be joined cleanly it
// converts from the start and says so (the restart marker,
// protocol/progressmarkers.h). The kept file itself is only read.
inline constexpr std::string_view kResumeFromSwitch = "-resumefrom";

// A flag stands alone; a value switch is followed by its value as the next
// argument.
enum class SwitchArity { Flag, Value };

struct FFSwitchRow {
    FFSwitch id;
    // As the command line writes it ("-vcodec"); empty for the output path,
    // which is a value without a switch and comes last.
    std::string_view name;
    SwitchArity arity;
};

inline constexpr std::array<FFSwitchRow, kFFSwitchCount> kFFSwitchTable{{
    {FFSwitch::InputFile, "-i", SwitchArity::Value},
    {FFSwitch::Overwrite, "-y", SwitchArity::Flag},
    {FFSwitch::Format, "-f", SwitchArity::Value},
    {FFSwitch::Duration, "-t", SwitchArity::Value},
    {FFSwitch::StartTime, "-ss", SwitchArity::Value},
    {FFSwitch::Title, "-title", SwitchArity::Value},
    {FFSwitch::Author, "-author", SwitchArity::Value},
    {FFSwitch::Copyright, "-copyright", SwitchArity::Value},
    {FFSwitch::Comment, "-comment", SwitchArity::Value},
    {FFSwitch::Target, "-target", SwitchArity::Value},
    {FFSwitch::HighQuality, "-hq", SwitchArity::Flag},
    {FFSwitch::ItsOffset, "-itsoffset", SwitchArity::Value},
    {FFSwitch::VideoBitrate, "-b", SwitchArity::Value},
    {FFSwitch::FrameRate, "-r", SwitchArity::Value},
    {FFSwitch::FrameSize, "-s", SwitchArity::Value},
    {FFSwitch::Aspect, "-aspect", SwitchArity::Value},
    {FFSwitch::CropTop, "-croptop", SwitchArity::Value},
    {FFSwitch::CropBottom, "-cropbottom", SwitchArity::Value},
    {FFSwitch::PadTop, "-padtop", SwitchArity::Value},
    {FFSwitch::PadBottom, "-padbottom", SwitchArity::Value},
    {FFSwitch::PadLeft, "-padleft", SwitchArity::Value},
    {FFSwitch::PadRight, "-padright", SwitchArity::Value},
    {FFSwitch::PadColor, "-padcolor", SwitchArity::Value},
    {FFSwitch::BitrateTolerance, "-bt", SwitchArity::Value},
    {FFSwitch::MaxRate, "-maxrate", SwitchArity::Value},
    {FFSwitch::MinRate, "-minrate", SwitchArity::Value},
    {FFSwitch::BufferSize, "-bufsize", SwitchArity::Value},
    {FFSwitch::VideoCodec, "-vcodec", SwitchArity::Value},
    {FFSwitch::SameQuality, "-sameq", SwitchArity::Flag},
    {FFSwitch::Pass, "-pass", SwitchArity::Value},
    {FFSwitch::PassLogFile, "-passlogfile", SwitchArity::Value},
    {FFSwitch::GopSize, "-g", SwitchArity::Value},
    {FFSwitch::IntraOnly, "-intra", SwitchArity::Flag},
    {FFSwitch::QScale, "-qscale", SwitchArity::Value},
    {FFSwitch::QMin, "-qmin", SwitchArity::Value},
    {FFSwitch::QMax, "-qmax", SwitchArity::Value},
    {FFSwitch::QDiff, "-qdiff", SwitchArity::Value},
    {FFSwitch::QBlur, "-qblur", SwitchArity::Value},
    {FFSwitch::QComp, "-qcomp", SwitchArity::Value},
    {FFSwitch::RcInitialComplexity, "-rc_init_cplx", SwitchArity::Value},
    {FFSwitch::BQFactor, "-b_qfactor", SwitchArity::Value},
    {FFSwitch::IQFactor, "-i_qfactor", SwitchArity::Value},
    {FFSwitch::BQOffset, "-b_qoffset", SwitchArity::Value},
    {FFSwitch::IQOffset, "-i_qoffset", SwitchArity::Value},
    {FFSwitch::RcEquation, "-rc_eq", SwitchArity::Value},
    {FFSwitch::MotionEstimation, "-me", SwitchArity::Value},
    {FFSwitch::DctAlgorithm, "-dct_algo", SwitchArity::Value},
    {FFSwitch::IdctAlgorithm, "-idct_algo", SwitchArity::Value},
    {FFSwitch::ErrorResilience, "-er", SwitchArity::Value},
    {FFSwitch::ErrorConcealment, "-ec", SwitchArity::Value},
    {FFSwitch::BFrames, "-bf", SwitchArity::Value},
    {FFSwitch::MbDecision, "-mdb", SwitchArity::Value},
    {FFSwitch::FourMotionVectors, "-4mv", SwitchArity::Flag},
    {FFSwitch::DataPartitioning, "-part", SwitchArity::Flag},
    {FFSwitch::BugWorkaround, "-bug", SwitchArity::Value},
    {FFSwitch::Strict, "-strict", SwitchArity::Value},
    {FFSwitch::AdvancedIntraCoding, "-aic", SwitchArity::Flag},
    {FFSwitch::UnlimitedMotionVectors, "-umv", SwitchArity::Flag},
    {FFSwitch::Deinterlace, "-deinterlace", SwitchArity::Flag},
    {FFSwitch::Interlace, "-interlace", SwitchArity::Flag},
    {FFSwitch::Psnr, "-psnr", SwitchArity::Flag},
    {FFSwitch::VideoStats, "-vstats", SwitchArity::Flag},
    {FFSwitch::VideoHook, "-vhook", SwitchArity::Value},
    {FFSwitch::VideoTag, "-vtag", SwitchArity::Value},
    {FFSwitch::NoVideo, "-vn", SwitchArity::Flag},
    {FFSwitch::AudioBitrate, "-ab", SwitchArity::Value},
    {FFSwitch::SampleRate, "-ar", SwitchArity::Value},
    {FFSwitch::Channels, "-ac", SwitchArity::Value},
    {FFSwitch::NoAudio, "-an", SwitchArity::Flag},
    {FFSwitch::AudioCodec, "-acodec", SwitchArity::Value},
    {FFSwitch::VideoDevice, "-vd", SwitchArity::Value},
    {FFSwitch::VideoChannel, "-vc", SwitchArity::Value},
    {FFSwitch::TvStandard, "-tvstd", SwitchArity::Value},
    {FFSwitch::Dv1394, "-dv1394", SwitchArity::Flag},
    {FFSwitch::AudioVideoSync, "-av", SwitchArity::Value},
    {FFSwitch::Map, "-map", SwitchArity::Value},
    {FFSwitch::Debug, "-debug", SwitchArity::Flag},
    {FFSwitch::Benchmark, "-benchmark", SwitchArity::Flag},
    {FFSwitch::Hex, "-hex", SwitchArity::Flag},
    {FFSwitch::BitExact, "-bitexact", SwitchArity::Flag},
    {FFSwitch::PacketSize, "-ps", SwitchArity::Value},
    {FFSwitch::ReadAtNativeRate, "-re", SwitchArity::Flag},
    {FFSwitch::Loop, "-loop", SwitchArity::Flag},
    {FFSwitch::OutputFile, "", SwitchArity::Value},
}};

constexpr const FFSwitchRow &SwitchRow(FFSwitch id)
{
    return kFFSwitchTable[static_cast<std::size_t>(id)];
}

constexpr bool IsFlagSwitch(FFSwitch id)
{
    return SwitchRow(id).arity == SwitchArity::Flag;
}

constexpr bool IsInVideoBlock(FFSwitch id)
{
    return id >= FFSwitch::Title && id <= FFSwitch::VideoTag;
}

// The switch that a command-line argument names; none for anything else,
// the output path included.
constexpr std::optional<FFSwitch> FindSwitch(std::string_view argument)
{
    if (argument.empty())
        return std::nullopt;
    for (const FFSwitchRow &row : kFFSwitchTable) {
        if (row.name == argument)
            return row.id;
    }
    return std::nullopt;
}

namespace engineswitches_detail {

constexpr bool RowsFollowTheEnum()
{
    for (std::size_t i = 0; i < kFFSwitchCount; ++i) {
        if (static_cast<std::size_t>(kFFSwitchTable[i].id) != i)
            return false;
    }
    return true;
}

// Every switch a single word that starts with "-" and no two alike, so that
// an argument names at most one switch; only the output path has no name.
constexpr bool NamesAreDistinctSwitches()
{
    for (std::size_t i = 0; i < kFFSwitchCount; ++i) {
        const std::string_view name = kFFSwitchTable[i].name;
        const bool output = kFFSwitchTable[i].id == FFSwitch::OutputFile;
        if (output != name.empty())
            return false;
        if (output)
            continue;
        if (name.size() < 2 || name.front() != '-' || name.find(' ') != std::string_view::npos)
            return false;
        for (std::size_t j = i + 1; j < kFFSwitchCount; ++j) {
            if (kFFSwitchTable[j].name == name)
                return false;
        }
    }
    return true;
}

} // namespace engineswitches_detail

static_assert(engineswitches_detail::RowsFollowTheEnum(), "one row per switch, in the order of FFSwitch");
static_assert(engineswitches_detail::NamesAreDistinctSwitches(), "switch names are distinct words starting with '-'");
static_assert(SwitchRow(FFSwitch::OutputFile).arity == SwitchArity::Value, "the output path is a value");
static_assert(!FindSwitch(""), "an empty argument is no switch");
static_assert(!FindSwitch(kNoInputWatchSwitch), "the engine's own switch is not one of FFmpeg's");
static_assert(!FindSwitch(kThreadsSwitch), "the engine's own switch is not one of FFmpeg's");
