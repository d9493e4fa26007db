#pragma once

#include "protocol/engineswitches.h"

#include <QString>
#include <QStringList>

#include <array>

// The command builder: one property per engine switch (the table in
// protocol/engineswitches.h), text options empty and flags clear until set.
// A property keeps its value until it is set again.
class TFFMpeg
{
public:
    // Plain assignment, no checks, no trimming. Setting the text of a flag
    // row, or the flag of a text row, is a programming error.
    void setText(FFSwitch id, const QString &value);
    const QString &text(FFSwitch id) const;
    void setFlag(FFSwitch id, bool on);
    bool flag(FFSwitch id) const;

    void setInputFile(const QString &v) { setText(FFSwitch::InputFile, v); }
    const QString &InputFile() const { return text(FFSwitch::InputFile); }
    void setOverwrite(bool v) { setFlag(FFSwitch::Overwrite, v); }
    bool Overwrite() const { return flag(FFSwitch::Overwrite); }
    void setFormat(const QString &v) { setText(FFSwitch::Format, v); }
    const QString &Format() const { return text(FFSwitch::Format); }
    void setDuration(const QString &v) { setText(FFSwitch::Duration, v); }
    const QString &Duration() const { return text(FFSwitch::Duration); }
    void setStartTime(const QString &v) { setText(FFSwitch::StartTime, v); }
    const QString &StartTime() const { return text(FFSwitch::StartTime); }
    void setNoVideo(bool v) { setFlag(FFSwitch::NoVideo, v); }
    bool NoVideo() const { return flag(FFSwitch::NoVideo); }
    void setVideoBitrate(const QString &v) { setText(FFSwitch::VideoBitrate, v); }
    const QString &VideoBitrate() const { return text(FFSwitch::VideoBitrate); }
    void setFrameRate(const QString &v) { setText(FFSwitch::FrameRate, v); }
    const QString &FrameRate() const { return text(FFSwitch::FrameRate); }
    void setFrameSize(const QString &v) { setText(FFSwitch::FrameSize, v); }
    const QString &FrameSize() const { return text(FFSwitch::FrameSize); }
    void setAspect(const QString &v) { setText(FFSwitch::Aspect, v); }
    const QString &Aspect() const { return text(FFSwitch::Aspect); }
    void setVideoCodec(const QString &v) { setText(FFSwitch::VideoCodec, v); }
    const QString &VideoCodec() const { return text(FFSwitch::VideoCodec); }
    void setAudioBitrate(const QString &v) { setText(FFSwitch::AudioBitrate, v); }
    const QString &AudioBitrate() const { return text(FFSwitch::AudioBitrate); }
    void setSampleRate(const QString &v) { setText(FFSwitch::SampleRate, v); }
    const QString &SampleRate() const { return text(FFSwitch::SampleRate); }
    void setChannels(const QString &v) { setText(FFSwitch::Channels, v); }
    const QString &Channels() const { return text(FFSwitch::Channels); }
    void setAudioCodec(const QString &v) { setText(FFSwitch::AudioCodec, v); }
    const QString &AudioCodec() const { return text(FFSwitch::AudioCodec); }
    void setNoAudio(bool v) { setFlag(FFSwitch::NoAudio, v); }
    bool NoAudio() const { return flag(FFSwitch::NoAudio); }
    void setOutputFile(const QString &v) { setText(FFSwitch::OutputFile, v); }
    const QString &OutputFile() const { return text(FFSwitch::OutputFile); }

    // The engine's bare file name (protocol/enginefiles.h); it lies in the
    // program's folder.
    static QString EngineFileName();

    // The command line as text: the engine's name, then every set switch in
    // table order, values verbatim. Each switch carries one blank in front
    // and, but for the output path at the end, one behind, so neighbours are
    // two blanks apart. This is the form the log records.
    QString BuildCommandLine() const;
    // The same switches as the arguments the engine is started with: each
    // switch and each value one argument, never split at blanks.
    QStringList BuildArguments() const;

private:
    template <typename Visit>
    void forEachSetSwitch(Visit &&visit) const;

    std::array<QString, kFFSwitchCount> texts_;
    std::array<bool, kFFSwitchCount> flags_{};
};
