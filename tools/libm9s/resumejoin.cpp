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
#include <limits>
#include <set>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// The containers whose files FFmpeg joins by copying packets, by the names
// -f and the extensions give them.
// Matroska is not among them: its muxer moves a file's times by the sound
// encoder's lead-in, and a rest joined to a part stopped in its first second
// lands a frame off. WebM with Vorbis sound joins in step; Opus sound does
// not (see ResumeRefusal).
const std::set<std::string> kJoinableFormats = {
    "mp4", "mov", "m4a", "m4v", "ipod", "3gp", "3g2",
    "mp3", "wav", "flac", "adts", "aac", "avi", "mpegts", "ts", "webm",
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
    if (const std::string *sound = ValueOf(command.outputOptions, "-c:a"); sound && *sound == "libopus")
        return "Opus sound begins with a lead-in of its own that a join loses";
    if (!kJoinableFormats.count(command.outputFormat))
        return "files of the format " + (command.outputFormat.empty() ? std::string("chosen") : command.outputFormat)
               + " cannot be joined without converting them again";
    return {};
}

namespace {

struct Packet { double pts, duration; bool key; };

// ffprobe's "pts_time,duration_time,flags" lines; lines without a time are
// left out.
std::vector<Packet> ReadPackets(std::string_view packetLines)
{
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
    return packets;
}

} // namespace

bool CrashedPartCut(std::string_view videoPackets, std::string_view audioPackets, double *cut, std::string *why)
{
    const std::vector<Packet> video = ReadPackets(videoPackets);
    const std::vector<Packet> audio = ReadPackets(audioPackets);
    *why = "the part a crash left holds no whole group of frames to go on from";
    if (video.empty()) {
        // The last packet may be cut short; the one before it is whole.
        if (audio.size() < 2)
            return false;
        double last = audio.front().pts, first = audio.front().pts;
        for (const Packet &packet : audio) {
            last = std::max(last, packet.pts);
            first = std::min(first, packet.pts);
        }
        *cut = last;
        return last > first;
    }
    double first = video.front().pts;
    for (const Packet &packet : video)
        first = std::min(first, packet.pts);
    // The sound's end: its packets are whole up to the last one.
    double soundEnd = std::numeric_limits<double>::infinity();
    if (!audio.empty()) {
        soundEnd = -soundEnd;
        for (const Packet &packet : audio)
            soundEnd = std::max(soundEnd, packet.pts);
    }
    bool found = false;
    for (const Packet &packet : video) {
        if (packet.key && packet.pts > first && packet.pts <= soundEnd && (!found || packet.pts > *cut)) {
            *cut = packet.pts;
            found = true;
        }
    }
    return found;
}

bool KeptPartEnd(std::string_view packetLines, double start, double *end, std::string *why, double *lastDuration)
{
    std::vector<Packet> packets = ReadPackets(packetLines);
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

double RestOffset(const KeptPart &part, const RestStart &restStart)
{
    // The rest's first picture (else sound) is placed where the kept part's
    // ends. A muxer that shifts a file's times (MPEG-TS) may have shifted
    // the two files apart.
    const double restZero = std::isfinite(restStart.picture) ? restStart.picture : part.start;
    return part.start + part.end - restZero;
}

double KeptSoundEnd(const KeptPart &part, const RestStart &restStart)
{
    // Half a frame early keeps every picture, whose decoding time is never
    // later than its showing time.
    double end = part.start + part.end - part.lastFrame / 2;
    // A container that keeps no record of the sound encoder's lead-in has
    // the rest's sound begin that much early: the kept sound ends before it,
    // so that none steps back.
    if (std::isfinite(restStart.sound))
        end = std::min(end, RestOffset(part, restStart) + restStart.sound);
    return end;
}

std::string JoinList(const std::string &kept, const KeptPart &part, const std::string &rest, const RestStart &restStart,
                     bool keptIsCut)
{
    // Each part is read from its own start (inpoint 0 keeps a sound's lead-in
    // where it was), the kept one up to where the rest begins, cut by each
    // packet's decoding time, unless it was cut before.
    std::string list = "ffconcat version 1.0\nfile " + ConcatQuoted(kept) + "\ninpoint 0\n";
    if (!keptIsCut)
        list += "outpoint " + Seconds(KeptSoundEnd(part, restStart)) + '\n';
    return list + "duration " + Seconds(RestOffset(part, restStart)) + "\nfile " + ConcatQuoted(rest) + "\ninpoint 0\n";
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

ArgumentList CutArguments(const std::string &part, double pictureEnd, double soundEnd, const FfmpegCommand &command,
                          const std::string &copy)
{
    // Every packet from its stream's end on goes, by the time it shows; the
    // times stay the part's own.
    const auto drop = [](double end) {
        return std::isfinite(end) ? "noise=drop=gte(pts*tb\\," + Seconds(end) + ")" : std::string("null");
    };
    ArgumentList args{"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-copyts", "-i", LocalFileArgument(part),
                      "-map", "0", "-c", "copy", "-bsf:v", drop(pictureEnd), "-bsf:a", drop(soundEnd),
                      // No delay of the muxer's own: the copy's times are the part's.
                      "-muxdelay", "0", "-muxpreload", "0"};
    if (const std::string *format = ValueOf(command.outputOptions, "-f"))
        args.insert(args.end(), {"-f", *format});
    args.push_back(LocalFileArgument(copy));
    return args;
}

#ifndef _WIN32

bool ProbeKeptPart(const std::string &ffmpeg, const std::string &path, KeptPart *part, std::string *why,
                   double *crashCut)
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
    // The last half minute of the packets is enough to see how the part
    // ends; a crash's part, whose length its header may not know, is read
    // whole.
    const auto packetsOf = [&](const std::string &index, std::string *lines) {
        ArgumentList args{"-v", "error", "-select_streams", index};
        if (haveDuration && duration > 40 && !crashCut)
            args.insert(args.end(), {"-read_intervals", Seconds(duration - 30) + "%"});
        args.insert(args.end(), {"-show_entries", "packet=pts_time,duration_time,flags", "-of", "csv=p=0",
                                 LocalFileArgument(path)});
        const CapturedRun packets = CaptureChild(ffprobe, args, std::chrono::seconds(120), 256 << 20);
        if (!packets.started || packets.timedOut || packets.exitCode != 0) {
            *why = "the kept part cannot be read ("
                   + (packets.lastLogLine.empty() ? std::string("ffprobe failed") : packets.lastLogLine) + ')';
            return false;
        }
        *lines = packets.output;
        return true;
    };
    if (crashCut) {
        std::string video, audio;
        return (!part->hasVideo || packetsOf(videoIndex, &video)) && (!part->hasAudio || packetsOf(audioIndex, &audio))
               && CrashedPartCut(video, audio, crashCut, why);
    }
    std::string lines;
    if (!packetsOf(part->hasVideo ? videoIndex : audioIndex, &lines))
        return false;
    part->start = part->hasVideo ? videoStart : std::max(0.0, audioStart);
    double lastDuration = 0;
    if (!KeptPartEnd(lines, part->start, &part->end, why, &lastDuration))
        return false;
    part->lastFrame = part->hasVideo ? lastDuration : 0;
    return true;
}

RestStart ProbeRestStart(const std::string &ffmpeg, const std::string &rest, const KeptPart &part)
{
    const std::string ffprobe = (std::filesystem::path(ffmpeg).parent_path() / "ffprobe").string();
    // The first number ffprobe answers; NaN when it answers none.
    const auto firstNumber = [&](ArgumentList args) {
        args.insert(args.begin(), {"-v", "error"});
        args.insert(args.end(), {"-of", "csv=p=0", LocalFileArgument(rest)});
        const CapturedRun run = CaptureChild(ffprobe, args, std::chrono::seconds(30), 1 << 12);
        const std::string line = run.output.substr(0, run.output.find_first_of(",\n"));
        double value = 0;
        return run.started && !run.timedOut && run.exitCode == 0 && ToDouble(line, &value)
                   ? value
                   : std::numeric_limits<double>::quiet_NaN();
    };
    RestStart start;
    // The picture's start is its earliest showing time, which a stream with
    // reordered frames does not show first.
    if (part.hasVideo)
        start.picture = firstNumber({"-select_streams", "V:0", "-show_entries", "stream=start_time"});
    if (part.hasAudio)
        start.sound = firstNumber({"-select_streams", "a:0", "-read_intervals", "%+#1", "-show_entries", "packet=dts_time"});
    return start;
}

namespace {

std::filesystem::path Beside(const std::string &target, std::string_view tag)
{
    const std::filesystem::path path(target);
    return path.parent_path() / PartFileName(path.filename().string(), tag);
}

// A copy of ours that goes however the resume ends.
struct RemovedAtEnd {
    std::filesystem::path path;
    ~RemovedAtEnd()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove(path, ignored);
    }
};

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
    // The part a crash left is gone on from through a copy cut back to where
    // it is whole; the part itself is only read.
    fs::path from = kept;
    const fs::path cutPath = Beside(target.string(), "kept");
    RemovedAtEnd cutCopy;
    FileInUse cutHold;
    if (IsPartFileName(kept.filename().string())) {
        KeptPart crashed;
        double cut = 0;
        if (!ProbeKeptPart(ffmpeg, kept.string(), &crashed, why, &cut))
            return -1;
        cutHold = MakeOwnFile(cutPath);
        if (!cutHold.IsHeld()) {
            *why = "no copy of the part a crash left could be made beside the output";
            return -1;
        }
        cutCopy.path = cutPath;
        WriteLog("libm9s: the part a crash left is cut back to " + Seconds(cut) + " s, where it is whole\n");
        const ArgumentList copy = CutArguments(kept.string(), cut, cut, command, cutPath.string());
        WriteLog("libm9s: " + DisplayCommandLine(ffmpeg, copy) + '\n');
        const CapturedRun copied = CaptureChild(ffmpeg, copy, std::chrono::hours(2), 1 << 16);
        if (!copied.started || copied.timedOut || copied.exitCode != 0) {
            *why = "the part a crash left could not be cut back ("
                   + (copied.lastLogLine.empty() ? std::string("ffmpeg failed") : copied.lastLogLine) + ')';
            return -1;
        }
        from = cutPath;
    }
    KeptPart part;
    if (!ProbeKeptPart(ffmpeg, from.string(), &part, why))
        return -1;

    const fs::path restPath = Beside(target.string(), "rest");
    FfmpegCommand rest;
    if (!RestCommand(command, part.end, restPath.string(), &rest)) {
        // Nothing is left to convert: the kept part is the whole job.
        WriteLog("libm9s: the kept part already holds the whole job\n");
        fs::copy_file(from, target, fs::copy_options::overwrite_existing, ec);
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
    WriteLog("libm9s: going on from " + Seconds(part.end) + " s of the kept part " + from.string() + '\n');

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
    const RestStart restStart = ProbeRestStart(ffmpeg, restPath.string(), part);
    // Where the part has picture and sound, the two streams' packets lie in
    // the file in no strict order of time: a join that cut the part where
    // its first packet passed a time would lose others before it. So its
    // sound is cut in a copy, packet by packet, and the copy is joined whole.
    fs::path head = from;
    const fs::path headPath = Beside(target.string(), "head");
    RemovedAtEnd headCopy;
    FileInUse headHold;
    if (part.hasVideo && part.hasAudio) {
        headHold = MakeOwnFile(headPath);
        const ArgumentList copy =
            CutArguments(from.string(), std::numeric_limits<double>::infinity(), KeptSoundEnd(part, restStart),
                         command, headPath.string());
        WriteLog("libm9s: " + DisplayCommandLine(ffmpeg, copy) + '\n');
        const CapturedRun copied = headHold.IsHeld() ? CaptureChild(ffmpeg, copy, std::chrono::hours(2), 1 << 16)
                                                     : CapturedRun{};
        if (headHold.IsHeld())
            headCopy.path = headPath;
        if (!copied.started || copied.timedOut || copied.exitCode != 0) {
            fs::remove(restPath, ec);
            *reason = "the kept part could not be made ready to join ("
                      + (copied.lastLogLine.empty() ? std::string("no copy could be made beside the output")
                                                    : copied.lastLogLine)
                      + ')';
            WriteLog("libm9s: " + *reason + '\n');
            return ExitFfmpegNotStarted;
        }
        head = headPath;
    }
    const std::string list = JoinList(head.string(), part, restPath.string(), restStart, head != from);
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
