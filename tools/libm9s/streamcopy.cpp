/*
 * Decides, stream by stream, how a source is rewrapped into MP4, MOV or Matroska, and words the
 * result as FFmpeg arguments. ProbeSourceStreams runs ffprobe and hands its text to
 * ParseStreamList, which yields the kind of list PlanStreamCopy takes; PlansStreamCopy tells
 * beforehand whether a format has a plan at all. The codec sets hold the choices for each
 * container, apart from the rotation check and the mov_text case. A plan with a refusal carries
 * neither arguments nor notes.
 */
#include "streamcopy.h"

#include "childprocess.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

enum class Family { None, Mp4, Mov, Matroska };

// The match is exact and in lower case: "m4v" gives Mp4, while "MP4" or an unlisted format gives
// None.
Family FamilyOf(const std::string &format)
{
    if (format == "mp4" || format == "m4v" || format == "ipod")
        return Family::Mp4;
    if (format == "mov")
        return Family::Mov;
    if (format == "matroska" || format == "mkv")
        return Family::Matroska;
    return Family::None;
}

const char *ShownName(Family family)
{
    switch (family) {
    case Family::Mp4: return "MP4";
    case Family::Mov: return "MOV";
    case Family::Matroska: return "MKV";
    case Family::None: break;
    }
    return "";
}

using CodecSet = std::set<std::string_view>;

// What each container holds so that players play it. FFmpeg would write a
// few more into MOV (WMV, Flash video, FFV1 under their own tags), but no
// player of MOV files reads them; such a source belongs in MKV. Matroska
// holds every codec FFmpeg copies.
const CodecSet kMp4Video = {"h264", "hevc", "mpeg4", "mpeg2video", "mpeg1video", "vp9", "av1", "mjpeg"};
const CodecSet kMovVideo = {"h264", "hevc", "mpeg4", "mpeg2video", "mpeg1video", "mjpeg", "prores",
                            "dvvideo", "dnxhd", "rawvideo", "png", "h263", "qtrle"};
// FLAC in MP4 is still experimental in FFmpeg, Vorbis there non-standard,
// and MP2 there reads back as MP3 (one tag for both).
const CodecSet kMp4Audio = {"aac", "mp3", "ac3", "eac3", "opus", "alac", "dts"};
// Uncompressed sound is copied into MOV but becomes AAC in MP4, whose set names no PCM kind. Opus
// and DTS go the other way.
const CodecSet kMovAudio = {"aac", "mp3", "mp2", "ac3", "eac3", "alac", "pcm_s16le", "pcm_s16be", "pcm_s24le",
                            "pcm_s24be", "pcm_s32le", "pcm_s32be", "pcm_f32le", "pcm_f32be", "pcm_f64le",
                            "pcm_f64be", "pcm_u8", "pcm_s8", "pcm_alaw", "pcm_mulaw"};
// Subtitles FFmpeg reads as text, which it can write as another text kind.
const CodecSet kTextSubtitles = {"subrip", "srt", "ass", "ssa", "webvtt", "mov_text", "text", "microdvd",
                                 "subviewer", "subviewer1", "sami", "realtext", "jacosub", "mpl2", "pjs",
                                 "vplayer", "stl"};
// A text kind missing here, such as mov_text, is still found in kTextSubtitles and so is converted
// rather than left out.
const CodecSet kMatroskaSubtitles = {"subrip", "srt", "ass", "ssa", "webvtt", "dvd_subtitle",
                                     "hdmv_pgs_subtitle", "dvb_subtitle"};

bool Takes(const CodecSet &set, const std::string &codec)
{
    return set.count(codec) > 0;
}

// Matroska and None both reach the default and accept any codec, so a format without a plan is
// never refused here; PlansStreamCopy has to be asked first.
bool TakesVideo(Family family, const std::string &codec)
{
    switch (family) {
    case Family::Mp4: return Takes(kMp4Video, codec);
    case Family::Mov: return Takes(kMovVideo, codec);
    default: return true;
    }
}

bool TakesAudio(Family family, const std::string &codec)
{
    switch (family) {
    case Family::Mp4: return Takes(kMp4Audio, codec);
    case Family::Mov: return Takes(kMovAudio, codec);
    default: return true;
    }
}

// Finds a value by walking the parts between the bars. The whole key must match up to its "=":
// "index" does not match "xindex=1". A missing key and an empty value both come back as an empty
// string.
std::string Field(std::string_view line, std::string_view key)
{
    std::size_t start = 0;
    while (start <= line.size()) {
        // For the last part find gives npos, and min turns that into the line's length; start then
        // becomes length + 1, which ends the loop.
        const std::size_t end = std::min(line.find('|', start), line.size());
        const std::string_view part = line.substr(start, end - start);
        if (part.size() > key.size() && part.substr(0, key.size()) == key && part[key.size()] == '=')
            return std::string(part.substr(key.size() + 1));
        start = end + 1;
    }
    return {};
}

} // namespace

std::vector<SourceStream> ParseStreamList(std::string_view text)
{
    std::vector<SourceStream> streams;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string index = Field(line, "index");
        // Lines without a plain number as index are skipped. Six digits at most also keep
        // std::stoi from throwing on a number too large for an int.
        if (index.empty() || index.find_first_not_of("0123456789") != std::string::npos || index.size() > 6)
            continue;
        SourceStream stream;
        stream.index = std::stoi(index);
        stream.type = Field(line, "codec_type");
        stream.codec = Field(line, "codec_name");
        stream.cover = Field(line, "disposition:attached_pic") == "1";
        // The sign is taken off first so that the rest can be checked as digits: "-90" gives
        // negative and "90", hence -90. Anything else, such as "90.5" or seven digits, leaves the
        // rotation at 0.
        const std::string rotation = Field(line, "rotation");
        const bool negative = !rotation.empty() && rotation[0] == '-';
        const std::string digits = rotation.substr(negative ? 1 : 0);
        if (!digits.empty() && digits.size() < 7 && digits.find_first_not_of("0123456789") == std::string::npos)
            stream.rotation = (negative ? -1 : 1) * std::stoi(digits);
        // A file with programs (MPEG-TS) has its streams listed under each
        // program first, then once more with all their fields: one each.
        const auto same = std::find_if(streams.begin(), streams.end(),
                                       [&](const SourceStream &s) { return s.index == stream.index; });
        // The later listing replaces the earlier one in its old place, so the streams keep the
        // order in which they first appeared.
        if (same != streams.end())
            *same = std::move(stream);
        else
            streams.push_back(std::move(stream));
    }
    return streams;
}

bool PlansStreamCopy(const std::string &format)
{
    return FamilyOf(format) != Family::None;
}

// Goes over the list three times, so the picture comes first in the output, then the sound, then
// the subtitles, whatever their order in the source. A refusal can only arise in the first pass,
// before anything is mapped.
StreamCopyPlan PlanStreamCopy(const std::string &format, const std::vector<SourceStream> &streams)
{
    const Family family = FamilyOf(format);
    const std::string container = ShownName(family);
    StreamCopyPlan plan;
    ArgumentList &out = plan.outputOptions;
    int outputIndex = 0;
    // "-map" names a stream by its index in the source, "-c:" by its place in the output, so the
    // two are counted apart. If source streams 0, 2 and 5 are mapped, they are numbered 0, 1 and
    // 2.
    const auto map = [&](const SourceStream &stream) {
        out.insert(out.end(), {"-map", "0:" + std::to_string(stream.index)});
        return std::to_string(outputIndex++);
    };

    for (const SourceStream &stream : streams) {
        // A source with no picture but a cover passes through this loop untouched and gets a plan
        // for its other streams.
        if (stream.type != "video" || stream.cover)
            continue;
        if (!TakesVideo(family, stream.codec)) {
            plan.refusal = "the video (" + stream.codec + ") cannot be copied into " + container
                           + "; choose a profile that converts the video, or the MKV one that copies it";
            return plan;
        }
        // The remainder lets whole turns through: 0, 360 and -360 give 0, while -90 stays -90 and
        // is refused.
        if (family == Family::Matroska && stream.rotation % 360 != 0) {
            plan.refusal = "the video is stored turned by " + std::to_string(stream.rotation)
                           + " degrees, which MKV cannot note, so the copy would show it on its side; "
                             "choose the MP4 or MOV one that copies it, or a profile that converts the video";
            return plan;
        }
        out.insert(out.end(), {"-c:" + map(stream), "copy"});
        // Only the first picture is judged and mapped; a second one is neither copied nor able to
        // cause a refusal.
        break;
    }
    for (const SourceStream &stream : streams) {
        if (stream.type != "audio")
            continue;
        if (TakesAudio(family, stream.codec)) {
            out.insert(out.end(), {"-c:" + map(stream), "copy"});
        } else {
            out.insert(out.end(), {"-c:" + map(stream), "aac"});
            plan.notes.push_back("the sound of stream " + std::to_string(stream.index) + " (" + stream.codec
                                 + ") is converted to AAC: " + container + " cannot hold it");
        }
    }
    for (const SourceStream &stream : streams) {
        if (stream.type != "subtitle")
            continue;
        // The branches run from copying to converting to leaving out. subrip is in both sets, so
        // Matroska has to be asked about copying first or it would be converted needlessly.
        const bool text = Takes(kTextSubtitles, stream.codec);
        if (family == Family::Matroska && Takes(kMatroskaSubtitles, stream.codec)) {
            out.insert(out.end(), {"-c:" + map(stream), "copy"});
        } else if (family != Family::Matroska && stream.codec == "mov_text") {
            out.insert(out.end(), {"-c:" + map(stream), "copy"});
        } else if (text) {
            const char *kind = family == Family::Matroska ? "srt" : "mov_text";
            out.insert(out.end(), {"-c:" + map(stream), kind});
            plan.notes.push_back("the subtitles of stream " + std::to_string(stream.index) + " (" + stream.codec
                                 + ") are converted to " + kind);
        } else {
            // Reached by kinds in neither set, for example hdmv_pgs_subtitle going into MP4: it is
            // not mapped and takes no output number.
            plan.notes.push_back("the subtitles of stream " + std::to_string(stream.index) + " (" + stream.codec
                                 + ") are left out: " + container + " cannot hold them");
        }
    }
    return plan;
}

#ifndef _WIN32

bool ProbeSourceStreams(const std::string &ffmpeg, const std::string &source, std::vector<SourceStream> *streams,
                        std::string *error)
{
    namespace fs = std::filesystem;
    // The tool is looked for in ffmpeg's own folder, not on the search path: /opt/ff/ffmpeg leads
    // to /opt/ff/ffprobe.
    const fs::path ffprobe = fs::path(ffmpeg).parent_path() / "ffprobe";
    std::error_code ec;
    if (!fs::is_regular_file(ffprobe, ec)) {
        *error = "ffprobe was not found beside " + ffmpeg;
        return false;
    }
    // The fields asked for here are the ones ParseStreamList looks up by name; a change to one
    // needs the other. "p=0" leaves out the section name, so that a line starts directly with a
    // key.
    const ArgumentList args = {"-v", "error", "-show_entries",
                               "stream=index,codec_type,codec_name:stream_disposition=attached_pic:stream_side_data=rotation",
                               "-of", "compact=p=0", LocalFileArgument(source)};
    // A local file lists its streams at once; a bound keeps a source that
    // never answers (a pipe in disguise) from holding the job for ever.
    const CapturedRun run = CaptureChild(ffprobe.string(), args, std::chrono::seconds(30), 1 << 20);
    // The checks go from start to time to exit code, since the exit code says something only about
    // a child that ran to its end. The caller's list is untouched on each failure.
    if (!run.started) {
        *error = run.lastLogLine;
        return false;
    }
    if (run.timedOut) {
        *error = "ffprobe did not list the source's streams in time";
        return false;
    }
    if (run.exitCode != 0) {
        *error = run.lastLogLine.empty() ? std::string("ffprobe could not read the source") : run.lastLogLine;
        return false;
    }
    const std::string &text = run.output;
    *streams = ParseStreamList(text);
    return true;
}

#endif
