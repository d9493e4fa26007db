#pragma once

#include <QString>
#include <QStringList>

// The engine takes its task in the switch language that Taviro's command
// builder writes (protocol/engineswitches.h: " -i src -y -f avi -t 00:00:30
// -ss 00:01:00 -b 800k -vcodec mpeg4 ... target [-vtag MP4S]"), a language
// that stays fixed whatever FFmpeg is installed, and hands FFmpeg the
// equivalent argument list in FFmpeg's own switches.

struct FfmpegCommand
{
    QString source;              // as given after -i
    QString target;              // the one argument that is not a switch or a value
    QStringList inputOptions;    // go before -i: seeking, trimming, decoder options
    QStringList outputOptions;   // go between the source and the target
    bool overwrite = false;      // -y was given

    // The whole argument list for ffmpeg (without the program itself),
    // with both paths in a form that ffmpeg can only read as a local file.
    QStringList ffmpegArguments() const;
};

struct ParsedCommand
{
    FfmpegCommand command;
    QString error;               // empty when the command line is accepted
    bool ok() const { return error.isEmpty(); }
};

// Checks and translates the engine's command line (without the program name).
// Refuses unknown switches, switches without their value, values that cannot
// be honoured and stray arguments, naming the culprit in `error`.
ParsedCommand ParseEngineCommandLine(const QStringList &arguments);

// "hh:mm:ss[.fff]", "mm:ss", or plain seconds, as the time switches take them,
// to seconds written with "." (for example "00:01:02.5" gives "62.5").
// Returns an empty text when the value is no such time.
QString TimeTextToSecondsText(const QString &text, bool allowNegative);

// A path that ffmpeg reads as a protocol address ("concat:", "pipe:", "-",
// "http:...") is prefixed with "file:" so that it always names a local file.
QString LocalFileArgument(const QString &path);

// The argument list as one line for the log, each argument quoted when it
// holds blanks or quotes.
QString DisplayCommandLine(const QString &program, const QStringList &arguments);
