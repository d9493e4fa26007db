#pragma once

#include "enginecommand.h"

#include <limits>
#include <string>
#include <string_view>

// Going on from a kept part (-resumefrom): a stopped job's output is a whole,
// shorter file. The engine converts the source from where that file's
// picture ends (its sound, when it has no picture) with the same switches,
// and joins the kept part and the rest by copying their packets: the kept
// part is never converted again, and the joined file has the codecs and
// settings of a conversion that ran through.
//
// The join is only tried where it comes out clean; otherwise the job starts
// over and the reason says why:
//   - the container must take copied packets from two files (MP4, MOV,
//     MP3, WAV, FLAC, AAC, AVI, MPEG-TS, WebM; not Matroska, whose muxer
//     moves a file's times by the sound encoder's lead-in);
//   - the command must convert (a copying profile starts at a key frame, not
//     where the kept part ends), in one pass, without a shifted input, and
//     not to Opus sound, whose own lead-in a join loses;
//   - the kept part must be readable (an MP4 cut off before its index is
//     not) and its picture must end on a whole group of frames: frames
//     missing before its last one (a conversion killed mid-group) would
//     freeze the picture at the join.
// The part a crash left (one of our part files, protocol/partfile.h) ends
// wherever the crash cut it; it is first copied, cut back to its last whole
// group of frames, and the copy is gone on from.

struct KeptPart
{
    double end = 0;          // seconds of the job's output the kept part holds
    double start = 0;        // where its picture (else its sound) starts in the file's own times
    double lastFrame = 0;    // the last picture's duration; 0 for a part without picture
    bool hasVideo = false;
    bool hasAudio = false;
};

// "" when the command's output can be joined from two parts, else why not.
std::string ResumeRefusal(const FfmpegCommand &command);

// Where the kept part ends, from the packets of its picture (else its
// sound) as ffprobe lists them: "pts_time,duration_time,flags" lines.
// `start` is the stream's start time. False with the reason when the part
// cannot be cut there cleanly.
bool KeptPartEnd(std::string_view packetLines, double start, double *end, std::string *why,
                 double *lastDuration = nullptr);

// Where the part a crashed conversion left is cut back to, from its
// packets as ffprobe lists them ("pts_time,duration_time,flags" lines, the
// picture's and the sound's apart; either may be empty). A crash cuts the
// file anywhere: its last group of frames may lack frames, its last packet
// its end, and the sound may trail the picture. So a picture is cut before
// its last key frame that the sound reaches, and a part with sound alone
// before its last packet. False with the reason when nothing whole is left.
bool CrashedPartCut(std::string_view videoPackets, std::string_view audioPackets, double *cut, std::string *why);

// FFmpeg's arguments that copy a kept part into `copy`, its picture's
// packets up to pictureEnd and its sound's up to soundEnd (seconds in the
// part's own times; infinity keeps all): a crash's part cut back
// (CrashedPartCut), a part's sound cut for the join.
ArgumentList CutArguments(const std::string &part, double pictureEnd, double soundEnd, const FfmpegCommand &command,
                          const std::string &copy);

// The rest's command: the same conversion of the source from `from`
// seconds into the job's output on, into restTarget. False when nothing of
// the job is left after `from` (a trimmed job that was stopped at its end).
bool RestCommand(const FfmpegCommand &command, double from, const std::string &restTarget, FfmpegCommand *rest);

// Where the rest begins in its own file's times: its first picture's
// showing time and its first sound packet's decoding time; NaN for what it
// lacks or what cannot be read.
struct RestStart
{
    double picture = std::numeric_limits<double>::quiet_NaN();
    double sound = std::numeric_limits<double>::quiet_NaN();
};

// Where the rest's times begin in the joined file's: its own times are
// moved on by this much.
double RestOffset(const KeptPart &part, const RestStart &restStart);
// Where the kept part's sound ends, in its own times: half a frame before
// its picture ends, where it has one (the rest's sound begins with its
// encoder's lead-in, and so the two meet in step), and before the rest's
// sound begins, where that begins earlier still.
double KeptSoundEnd(const KeptPart &part, const RestStart &restStart);

// The concat demuxer's list joining the kept part and the rest, which
// begins where the part ends. The kept part is cut at KeptSoundEnd, unless
// keptIsCut says it was cut before. Paths are absolute and hold no line
// break.
std::string JoinList(const std::string &kept, const KeptPart &part, const std::string &rest,
                     const RestStart &restStart = {}, bool keptIsCut = false);

// FFmpeg's arguments that join the parts listed in `list` into target,
// copying every stream.
ArgumentList JoinArguments(const std::string &list, const FfmpegCommand &command);

#ifndef _WIN32
// ffprobe's look at where the rest begins.
RestStart ProbeRestStart(const std::string &ffmpeg, const std::string &rest, const KeptPart &part);

// ffprobe's look at the kept part: false with the reason when it cannot be read.
// With crashCut, the part is what a crash left: *crashCut is set to where it
// is to be cut back to (CrashedPartCut), and the part's end is not looked for.
bool ProbeKeptPart(const std::string &ffmpeg, const std::string &path, KeptPart *part, std::string *why,
                   double *crashCut = nullptr);

// The whole resume of one job. Returns the engine's status, or -1 with
// `why` set when the job has to start over instead (nothing written then).
int RunResume(const std::string &ffmpeg, const FfmpegCommand &command, std::string *why, std::string *reason);
#endif
