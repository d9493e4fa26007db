#pragma once

#include <string>
#include <string_view>
#include <vector>

// The engine takes its task in the switch language that Taviro's command
// builder writes (protocol/engineswitches.h: " -i src -y -f avi -t 00:00:30
// -ss 00:01:00 -b 800k -vcodec mpeg4 ... target [-vtag MP4S]"), a language
// that stays fixed whatever FFmpeg is installed, and hands FFmpeg the
// equivalent argument list in FFmpeg's own switches.
//
// Arguments are bytes as the system passed them (UTF-8 on Linux); a path is
// handed on to FFmpeg unchanged, whatever its encoding.

using ArgumentList = std::vector<std::string>;

struct FfmpegCommand
{
    std::string source;          // as given after -i
    std::string target;          // the one argument that is not a switch or a value
    ArgumentList inputOptions;   // go before -i: seeking, trimming, decoder options
    ArgumentList outputOptions;  // go between the source and the target
    bool overwrite = false;      // -y was given
    bool watchInput = true;      // false: -nostdin, the input's end stops nothing
    bool debugLog = false;       // -debug: FFmpeg's log at its debug level
    int threads = 0;             // -threads: FFmpeg's threads for the job; 0: its own choice
    // "-vcodec copy -acodec copy" into a container with a plan of its own
    // (streamcopy.h): the streams and their codecs are chosen once the
    // source's streams are known, by AddStreamCopy.
    bool streamCopy = false;
    std::string outputFormat;    // the container: -f, else the target's extension
    std::string resumeFrom;      // -resumefrom: a kept shorter output to go on from

    // The whole argument list for ffmpeg (without the program itself),
    // with both paths in a form that ffmpeg can only read as a local file.
    ArgumentList ffmpegArguments() const;
};

struct ParsedCommand
{
    FfmpegCommand command;
    std::string error;           // empty when the command line is accepted
    bool ok() const { return error.empty(); }
};

// Checks and translates the engine's command line (without the program name).
// Refuses unknown switches, switches without their value, values that cannot
// be honoured and stray arguments, naming the culprit in `error`.
ParsedCommand ParseEngineCommandLine(const ArgumentList &arguments);

// Completes a streamCopy command: the plan's streams, or, when the source's
// streams could not be listed (plan null), FFmpeg's own choice of one
// picture and one sound, copied.
struct StreamCopyPlan;
void AddStreamCopy(FfmpegCommand &command, const StreamCopyPlan *plan);

// "hh:mm:ss[.fff]", "mm:ss", or plain seconds, as the time switches take them,
// to seconds written with "." (for example "00:01:02.5" gives "62.5").
// Returns an empty text when the value is no such time.
std::string TimeTextToSecondsText(std::string_view text, bool allowNegative);

// A path that ffmpeg reads as a protocol address ("concat:", "pipe:", "-",
// "http:...") is prefixed with "file:" so that it always names a local file.
std::string LocalFileArgument(const std::string &path);

// The argument list as one line for the log, each argument quoted when it
// holds blanks or quotes.
std::string DisplayCommandLine(const std::string &program, const ArgumentList &arguments);
