#pragma once

#include "enginecommand.h"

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
//     Matroska, WebM, MP3, WAV, FLAC, AAC, AVI, MPEG-TS);
//   - the command must convert (a copying profile starts at a key frame, not
//     where the kept part ends), in one pass, without a shifted input;
//   - the kept part must be readable (an MP4 cut off before its index is
//     not) and its picture must end on a whole group of frames: frames
//     missing before its last one (a conversion killed mid-group) would
//     freeze the picture at the join.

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

// The rest's command: the same conversion of the source from `from`
// seconds into the job's output on, into restTarget. False when nothing of
// the job is left after `from` (a trimmed job that was stopped at its end).
bool RestCommand(const FfmpegCommand &command, double from, const std::string &restTarget, FfmpegCommand *rest);

// The concat demuxer's list joining the kept part and the rest, which
// begins where the part ends. The part's sound is cut half a frame before
// its picture ends, where it has one: the rest's sound begins with its
// encoder's lead-in, and so the two meet in step. Paths are absolute and
// hold no line break.
std::string JoinList(const std::string &kept, const KeptPart &part, const std::string &rest);

// FFmpeg's arguments that join the parts listed in `list` into target,
// copying every stream.
ArgumentList JoinArguments(const std::string &list, const FfmpegCommand &command);

#ifndef _WIN32
// ffprobe's look at the kept part: false with the reason when it cannot be read.
bool ProbeKeptPart(const std::string &ffmpeg, const std::string &path, KeptPart *part, std::string *why);

// The whole resume of one job. Returns the engine's status, or -1 with
// `why` set when the job has to start over instead (nothing written then).
int RunResume(const std::string &ffmpeg, const FfmpegCommand &command, std::string *why, std::string *reason);
#endif
