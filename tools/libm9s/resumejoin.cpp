#include "resumejoin.h"

#include "childprocess.h"
#include "enginelog.h"
#include "enginerun.h"
#include "protocol/engineexit.h"
#include "protocol/fileinuse.h"
#include "protocol/partfile.h"
#include "protocol/samefile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// The containers whose files FFmpeg joins by copying packets, by the names
// -f and the extensions give them.
// Matroska and WebM are not among them: they keep no record of the sound
// encoder's lead-in, so the rest's first sound can step back in time behind
// the kept part's last.
const std::set<std::string> kJoinableFormats = {
    "mp4", "mov", "m4a", "m4v", "ipod", "3gp", "3g2",
    "mp3", "wav", "flac", "adts", "aac", "avi", "mpegts", "ts",
};

std::string Seconds(double value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// The value after `name` in a list of switches, or nothing.
const std::string *ValueOf(const ArgumentList &list, std::string_view name)
{
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        if (list[i] == name)
            return &list[i + 1];
    }
    return nullptr;
}

bool Holds(const ArgumentList &list, std::string_view name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::vector<std::string> Fields(std::string_view line, char separator)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(separator, start);
        fields.emplace_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

bool ToDouble(const std::string &text, double *value)
{
    if (text.empty() || text == "N/A")
        return false;
    char *end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(*value);
}

std::string ConcatQuoted(const std::string &path)
{
    std::string quoted = "'";
    for (char c : path) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace

std::string ResumeRefusal(const FfmpegCommand &command)
{
    if (command.streamCopy)
        return "a copied stream begins at a key frame, not where the kept part ends";
    if (Holds(command.outputOptions, "-pass"))
        return "a conversion in two passes cannot go on from the middle";
    if (Holds(command.inputOptions, "-itsoffset"))
        return "a shifted source cannot be joined exactly";
    if (!kJoinableFormats.count(command.outputFormat))
        return "files of the format " + (command.outputFormat.empty() ? std::string("chosen") : command.outputFormat)
               + " cannot be joined without converting them again";
    return {};
}

bool KeptPartEnd(std::string_view packetLines, double start, double *end, std::string *why, double *lastDuration)
{
    struct Packet { double pts, duration; bool key; };
    std::vector<Packet> packets;
    std::size_t from = 0;
    while (from < packetLines.size()) {
        std::size_t to = packetLines.find('\n', from);
        if (to == std::string_view::npos)
            to = packetLines.size();
        const std::vector<std::string> fields = Fields(packetLines.substr(from, to - from), ',');
        from = to + 1;
        Packet packet{};
        if (fields.size() < 3 || !ToDouble(fields[0], &packet.pts))
            continue;
        if (!ToDouble(fields[1], &packet.duration))
            packet.duration = 0;
        packet.key = !fields[2].empty() && fields[2][0] == 'K';
        packets.push_back(packet);
    }
    if (packets.empty()) {
        *why = "the kept part holds nothing to go on from";
        return false;
    }
    // In the order they show, from the last key frame on: a frame missing
    // there (a group of frames cut off before its end) would leave a hole at
    // the join. Holes before it are the encoder's own (a frame it skipped).
    std::sort(packets.begin(), packets.end(), [](const Packet &a, const Packet &b) { return a.pts < b.pts; });
    std::size_t lastKey = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].key)
            lastKey = i;
    }
    for (std::size_t i = lastKey + 1; i < packets.size(); ++i) {
        const double step = packets[i].pts - packets[i - 1].pts;
        const double expected = packets[i - 1].duration > 0 ? packets[i - 1].duration : step;
        if (step > expected * 1.5 + 1e-6) {
            *why = "the kept part ends in the middle of a group of frames";
            return false;
        }
    }
    const Packet &last = packets.back();
    *end = last.pts + last.duration - start;
    if (lastDuration)
        *lastDuration = last.duration;
    if (*end <= 0) {
        *why = "the kept part holds nothing to go on from";
        return false;
    }
    return true;
}

bool RestCommand(const FfmpegCommand &command, double from, const std::string &restTarget, FfmpegCommand *rest)
{
    *rest = command;
    rest->target = restTarget;
    rest->overwrite = true;
    rest->resumeFrom.clear();
    ArgumentList input;
    double start = 0, duration = -1;
    for (std::size_t i = 0; i < command.inputOptions.size(); ++i) {
        const std::string &option = command.inputOptions[i];
        if ((option == "-ss" || option == "-t") && i + 1 < command.inputOptions.size()) {
            double value = 0;
            ToDouble(command.inputOptions[i + 1], &value);
            (option == "-ss" ? start : duration) = value;
            ++i;
            continue;
        }
        input.push_back(option);
    }
    input.insert(input.end(), {"-ss", Seconds(start + from)});
    if (duration >= 0) {
        // Less than half a frame left is nothing to convert.
        if (duration - from < 0.02)
            return false;
        input.insert(input.end(), {"-t", Seconds(duration - from)});
    }
    rest->inputOptions = input;
    return true;
}

std::string JoinList(const std::string &kept, const KeptPart &part, const std::string &rest)
{
    // Each part is read from its own start (inpoint 0 keeps a sound's lead-in
    // where it was), the kept one up to where the rest begins. The cut goes
    // by each packet's decoding time, which for a picture is never later
    // than its showing time: half a frame early keeps every picture.
    return "ffconcat version 1.0\nfile " + ConcatQuoted(kept) + "\ninpoint 0\noutpoint "
           + Seconds(part.start + part.end - part.lastFrame / 2) + "\nduration " + Seconds(part.end) + "\nfile "
           + ConcatQuoted(rest) + "\ninpoint 0\n";
}

ArgumentList JoinArguments(const std::string &list, const FfmpegCommand &command)
{
    ArgumentList args{"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "concat", "-safe", "0",
                      "-i", LocalFileArgument(list), "-map", "0",
                      // FLAC's header counts the samples of the first file it
                      // copies from; the sound is lossless, so it is encoded
                      // again instead, sample for sample the same.
                      "-c", command.outputFormat == "flac" ? "flac" : "copy",
                      // The parts' own times: the kept part's picture starts at
                      // 0 as it did, and the rest follows where it ended.
                      "-copyts"};
    if (const std::string *format = ValueOf(command.outputOptions, "-f"))
        args.insert(args.end(), {"-f", *format});
    args.push_back(LocalFileArgument(command.target));
    return args;
}

#ifndef _WIN32

bool ProbeKeptPart(const std::string &ffmpeg, const std::string &path, KeptPart *part, std::string *why)
{
    namespace fs = std::filesystem;
    const std::string ffprobe = (fs::path(ffmpeg).parent_path() / "ffprobe").string();
    const CapturedRun streams = CaptureChild(
        ffprobe, {"-v", "error", "-show_entries", "format=duration:stream=index,codec_type,start_time:stream_disposition=attached_pic", "-of", "compact=p=0",
                  LocalFileArgument(path)},
        std::chrono::seconds(30), 1 << 16);
    if (!streams.started || streams.timedOut || streams.exitCode != 0) {
        *why = "the kept part cannot be read ("
               + (streams.lastLogLine.empty() ? std::string("ffprobe failed") : streams.lastLogLine) + ')';
        return false;
    }
    double duration = 0, videoStart = 0, audioStart = 0;
    std::string videoIndex, audioIndex;
    bool haveDuration = false;
    std::size_t from = 0;
    const std::string &text = streams.output;
    while (from < text.size()) {
        std::size_t to = text.find('\n', from);
        if (to == std::string::npos)
            to = text.size();
        std::string type, start, index;
        bool cover = false;
        for (const std::string &field : Fields(std::string_view(text).substr(from, to - from), '|')) {
            if (field.rfind("codec_type=", 0) == 0)
                type = field.substr(11);
            else if (field.rfind("start_time=", 0) == 0)
                start = field.substr(11);
            else if (field.rfind("index=", 0) == 0)
                index = field.substr(6);
            else if (field == "disposition:attached_pic=1")
                cover = true;
            else if (field.rfind("duration=", 0) == 0)
                haveDuration = ToDouble(field.substr(9), &duration);
        }
        from = to + 1;
        double value = 0;
        ToDouble(start, &value);
        // A cover is no picture to go on from.
        if (type == "video" && !cover && !part->hasVideo) {
            part->hasVideo = true;
            videoStart = value;
            videoIndex = index;
        } else if (type == "audio" && !part->hasAudio) {
            part->hasAudio = true;
            audioStart = value;
            audioIndex = index;
        }
    }
    if (!part->hasVideo && !part->hasAudio) {
        *why = "the kept part holds no picture and no sound";
        return false;
    }
    // The last half minute of the packets is enough to see how the part ends.
    ArgumentList args{"-v", "error", "-select_streams", part->hasVideo ? videoIndex : audioIndex};
    if (haveDuration && duration > 40)
        args.insert(args.end(), {"-read_intervals", Seconds(duration - 30) + "%"});
    args.insert(args.end(), {"-show_entries", "packet=pts_time,duration_time,flags", "-of", "csv=p=0",
                             LocalFileArgument(path)});
    const CapturedRun packets = CaptureChild(ffprobe, args, std::chrono::seconds(60), 64 << 20);
    if (!packets.started || packets.timedOut || packets.exitCode != 0) {
        *why = "the kept part cannot be read ("
               + (packets.lastLogLine.empty() ? std::string("ffprobe failed") : packets.lastLogLine) + ')';
        return false;
    }
    part->start = part->hasVideo ? videoStart : std::max(0.0, audioStart);
    double lastDuration = 0;
    if (!KeptPartEnd(packets.output, part->start, &part->end, why, &lastDuration))
        return false;
    part->lastFrame = part->hasVideo ? lastDuration : 0;
    return true;
}

namespace {

std::filesystem::path Beside(const std::string &target, std::string_view tag)
{
    const std::filesystem::path path(target);
    return path.parent_path() / PartFileName(path.filename().string(), tag);
}

// A fresh file of ours beside the target, held while we use it; a leftover
// of an earlier crash at that name goes first.
FileInUse MakeOwnFile(const std::filesystem::path &path)
{
    RemoveIfLeftover(path.string());
    int error = 0;
    return FileInUse::CreateExclusive(path.string(), &error);
}

} // namespace

int RunResume(const std::string &ffmpeg, const FfmpegCommand &command, std::string *why, std::string *reason)
{
    namespace fs = std::filesystem;
    *why = ResumeRefusal(command);
    if (!why->empty())
        return -1;
    std::error_code ec;
    const fs::path kept = fs::absolute(command.resumeFrom, ec);
    const fs::path target = fs::absolute(command.target, ec);
    if (ec || kept.string().find_first_of("\r\n") != std::string::npos
        || target.string().find_first_of("\r\n") != std::string::npos) {
        *why = "a path with a line break cannot be joined";
        return -1;
    }
    if (IsSameFile(kept, target)) {
        *why = "the kept part is the output itself";
        return -1;
    }
    KeptPart part;
    if (!ProbeKeptPart(ffmpeg, kept.string(), &part, why))
        return -1;

    const fs::path restPath = Beside(target.string(), "rest");
    FfmpegCommand rest;
    if (!RestCommand(command, part.end, restPath.string(), &rest)) {
        // Nothing is left to convert: the kept part is the whole job.
        WriteLog("libm9s: the kept part already holds the whole job\n");
        fs::copy_file(kept, target, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            *reason = "the kept part could not be copied to " + command.target + ": " + ec.message();
            return ExitFfmpegNotStarted;
        }
        return ExitConverted;
    }
    const FileInUse restHold = MakeOwnFile(restPath);
    if (!restHold.IsHeld()) {
        *why = "no file for the rest could be made beside the output";
        return -1;
    }
    WriteLog("libm9s: going on from " + Seconds(part.end) + " s of the kept part " + kept.string() + '\n');

    EngineRun run(ffmpeg, rest);
    run.setTimeOffset((long long)std::llround(part.end * 1e6));
    const int status = run.exec();
    if (status != ExitConverted) {
        fs::remove(restPath, ec);
        *reason = run.reason();
        return status;
    }

    // Joined into the output path; the kept part stays as it is until the
    // joined file is put in its place.
    const fs::path listPath = Beside(target.string(), "join");
    const FileInUse listHold = MakeOwnFile(listPath);
    const std::string list = JoinList(kept.string(), part, restPath.string());
    if (!listHold.IsHeld() || !listHold.WriteAll(list.data(), list.size())) {
        fs::remove(restPath, ec);
        fs::remove(listPath, ec);
        *reason = "the parts could not be joined: no list could be written beside " + command.target;
        return ExitFfmpegNotStarted;
    }
    const ArgumentList join = JoinArguments(listPath.string(), command);
    WriteLog("libm9s: " + DisplayCommandLine(ffmpeg, join) + '\n');
    // Copying packets takes a few seconds even for a film; the bound only
    // keeps a hung FFmpeg from holding the job for ever.
    const CapturedRun joined = CaptureChild(ffmpeg, join, std::chrono::hours(2), 1 << 16);
    fs::remove(restPath, ec);
    fs::remove(listPath, ec);
    if (!joined.started || joined.timedOut || joined.exitCode != 0) {
        *reason = "the kept part and the rest could not be joined ("
                  + (joined.lastLogLine.empty() ? std::string("ffmpeg failed") : joined.lastLogLine) + ')';
        WriteLog("libm9s: " + *reason + '\n');
        return joined.exitCode > 0 && joined.exitCode < 126 ? joined.exitCode : ExitFfmpegCrashed;
    }
    return ExitConverted;
}

#endif
