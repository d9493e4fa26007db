/*
 * Turns one job's texts into an engine command, as a line for the log and as an argument list for
 * the start. The helpers first reduce "auto" to an empty value, the setters fill ffmpeg, and both
 * forms are then built from it. Whatever is added after that must go into both forms, or the log
 * would no longer match what runs.
 */
#include "jobcommand.h"

#include "progress.h"
#include "tffmpeg.h"

namespace {

bool IsAuto(const QString &text)
{
    return text.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
}

QString BoxValue(const QString &text)
{
    return IsAuto(text) ? QString() : text;
}

// Bitrates are entered in kilobits per second. An empty box means no value,
// like "auto", rather than a bare "k" that no engine reads.
QString BitrateValue(const QString &text)
{
    // "128" becomes "128k"; "Auto" in any case becomes empty.
    return IsAuto(text) || text.isEmpty() ? QString() : text + u'k';
}

// Only these two ratios pass; any other text, "auto" included, counts as no aspect.
QString AspectValue(const QString &text)
{
    if (text == u"4:3" || text == u"16:9")
        return text;
    return {};
}

} // namespace

EngineCommand AssembleJobCommand(TFFMpeg &ffmpeg, const JobCommandInput &job, bool logEnabled,
                                 const CommandLogSink &log)
{
    ffmpeg.setStartTime(TrimBlanks(job.startText));
    ffmpeg.setDuration(TrimBlanks(job.durationText));
    ffmpeg.setAspect(AspectValue(job.boxes.aspect));
    ffmpeg.setInputFile(job.sourcePath);
    ffmpeg.setOutputFile(job.targetPath);
    ffmpeg.setOverwrite(true);
    ffmpeg.setFormat(job.outputFormatName);
    ffmpeg.setNoVideo(!job.hasVideo);

    const SettingBoxTexts &b = job.boxes;
    ffmpeg.setVideoCodec(BoxValue(b.videoCodec));
    ffmpeg.setVideoBitrate(BitrateValue(b.videoBitrate));
    ffmpeg.setFrameRate(BoxValue(b.frameRate));
    ffmpeg.setFrameSize(BoxValue(b.videoSize));
    ffmpeg.setAudioCodec(BoxValue(b.audioCodec));
    ffmpeg.setAudioBitrate(BitrateValue(b.audioBitrate));
    ffmpeg.setSampleRate(BoxValue(b.sampleRate));
    ffmpeg.setChannels(BoxValue(b.channel));

    EngineCommand command;
    command.text = ffmpeg.BuildCommandLine();
    command.argv = ffmpeg.BuildArguments();
    // The engine's tag for MPEG-4 video in ASF; it goes after the output path.
    if (job.outputExtension == u"asf") {
        command.text += QStringLiteral(" -vtag MP4S");
        command.argv << QStringLiteral("-vtag") << QStringLiteral("MP4S");
    }
    // 0 adds no switch, and larger counts are capped at kMaxJobThreads.
    if (job.threads > 0) {
        const QString count = QString::number(qMin(job.threads, kMaxJobThreads));
        const QString name = QString::fromLatin1(kThreadsSwitch.data(), qsizetype(kThreadsSwitch.size()));
        command.text += u' ' + name + u' ' + count;
        command.argv << name << count;
    }
    const QString engine = job.programFolder + TFFMpeg::EngineFileName();
    // The built line already begins with the engine's name and needs only the folder, while the
    // argument list lacks the program and gets the full path.
    command.text.prepend(job.programFolder);
    command.argv.prepend(engine);

    // Calling an empty std::function throws, so the sink is tested too.
    if (logEnabled && log)
        log(command.text);
    return command;
}
