#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TFFMpeg;

// The current texts of the nine setting boxes of the settings panel.
struct SettingBoxTexts {
    QString videoCodec;
    QString videoBitrate;
    QString frameRate;
    QString videoSize;
    QString aspect;
    QString audioCodec;
    QString audioBitrate;
    QString sampleRate;
    QString channel;

    friend bool operator==(const SettingBoxTexts &, const SettingBoxTexts &) = default;
};

// Everything one job's command is made of.
struct JobCommandInput {
    SettingBoxTexts boxes;
    QString outputFormatName;  // the profile's engine format, empty for none
    QString outputExtension;   // the profile's extension, without the dot
    bool hasVideo = true;      // the profile's video flag
    QString programFolder;     // the program's folder, with the trailing separator
    QString sourcePath;
    QString targetPath;
    QString startText;
    QString durationText;      // empty when the job has no duration of its own
    int threads = 0;           // FFmpeg's threads for the job; 0 leaves them to FFmpeg
};

// One job's engine command in its two forms.
struct EngineCommand {
    // What the log records: the engine's full path and the switches as one line.
    QString text;
    // What the engine is started with: its full path first, then each switch
    // and each value as one argument. Never split, never through a shell, so a
    // value with blanks or a typed "-switch" stays one argument.
    QStringList argv;

    QString program() const { return argv.value(0); }
    QStringList arguments() const { return argv.mid(1); }
};

using CommandLogSink = std::function<void(const QString &)>;

// Fills ffmpeg from one job, builds its command, adds the "asf" tag and the
// program's folder, and hands the text to log when logging is on. Every
// property the job sets is written on every call, so nothing of one job's
// settings reaches the next.
EngineCommand AssembleJobCommand(TFFMpeg &ffmpeg, const JobCommandInput &job, bool logEnabled,
                                 const CommandLogSink &log);
