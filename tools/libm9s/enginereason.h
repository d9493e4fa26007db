#pragma once

#include <string>
#include <string_view>

// Why a job failed, in one line that Taviro shows beside the job.

// Reads FFmpeg's log as FFmpeg writes it with "-loglevel level+info": each
// message that starts a line names its level in brackets, behind the tags of
// the parts that wrote it ("[libx264 @ 0x55…] [error] width not divisible by
// 2 (321x241)"). The reader hands the log on without the level tags, so that
// it reads as FFmpeg's usual log, and keeps the line that names the cause of
// a failure: the first of the last run of error lines. A failure ends with
// such a run, the cause first and its consequences after it ("Error
// initializing output stream …"); errors FFmpeg got over (a damaged frame)
// stand earlier, apart from it.
class FfmpegLogReader
{
public:
    // namesTrusted: false when the source's or the target's name holds a
    // line break. FFmpeg prints names as they stand, and a line of a name
    // could then pass for one of FFmpeg's errors; no cause is taken then.
    explicit FfmpegLogReader(bool namesTrusted = true);

    // The log to relay: whole lines, each without its level tag. The start
    // of a line is kept back until its end comes (FFmpeg ends every line,
    // its progress line with a carriage return).
    std::string feed(std::string_view bytes);
    // What is still kept back, at the end of the log.
    std::string flush();

    // The cause's line without its tags; empty when FFmpeg wrote no error.
    const std::string &cause() const { return cause_; }

private:
    std::string readLine(std::string_view line);

    std::string pending_;
    std::string cause_;
    bool inErrorRun_ = false;
    bool midLine_ = false;       // a line too long to keep was relayed in part
    bool namesTrusted_ = true;
};

// A reason as the marker carries it: one line of UTF-8 (bytes that are not
// UTF-8 become U+FFFD, control characters blanks), no marker stem in it, at
// most about a thousand bytes.
std::string ReasonLine(std::string_view text);

// The reason marker, the reason between its texts, and a line break.
std::string ReasonMarker(std::string_view reason);
