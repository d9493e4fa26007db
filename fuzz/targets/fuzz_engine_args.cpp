// Arbitrary engine command lines (arguments separated by NUL bytes) and
// arbitrary FFmpeg output: parsing never crashes, an accepted command names
// its source and target, nothing from outside reaches the filter chain but
// numbers, sizes and colours, and the relayed log holds no marker text.
#include "enginecommand.h"
#include "engineprogress.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool IsSafeFilterText(const QString &text)
{
    for (QChar c : text) {
        const bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'F') || (c >= u'0' && c <= u'9')
                          || c == u'=' || c == u':' || c == u'+' || c == u'-' || c == u',';
        if (!safe)
            return false;
    }
    return true;
}

bool IsSecondsText(const QString &text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text.at(i) >= u'0' && text.at(i) <= u'9')
            digits = true;
        else if (text.at(i) == u'.' && !point && digits)
            point = true;
        else
            return false;
    }
    return digits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QStringList args;
    for (const QByteArray &piece : bytes.split('\0'))
        args << QString::fromUtf8(piece);

    const ParsedCommand parsed = ParseEngineCommandLine(args);
    if (parsed.ok()) {
        const QStringList ffmpeg = parsed.command.ffmpegArguments();
        if (parsed.command.source.isEmpty() || parsed.command.target.isEmpty())
            abort();
        if (ffmpeg.last() != LocalFileArgument(parsed.command.target))
            abort();
        const qsizetype vf = ffmpeg.indexOf(QStringLiteral("-vf"));
        if (vf >= 0 && !IsSafeFilterText(ffmpeg.at(vf + 1)))
            abort();
    }
    for (const QString &arg : args) {
        const QString seconds = TimeTextToSecondsText(arg, true);
        if (!seconds.isEmpty() && !IsSecondsText(seconds))
            abort();
    }

    // The first argument stands for the source's name, which FFmpeg prints
    // into the log as it stands.
    ProgressReader progress;
    LogDurationScanner duration(args.first());
    MarkerNeutraliser neutraliser;
    QByteArray relayed;
    for (qsizetype at = 0; at < bytes.size(); at += 7) {
        const QByteArray chunk = bytes.mid(at, 7);
        progress.feed(chunk);
        if (const auto cs = duration.feed(chunk); cs && *cs < 0)
            abort();
        const QByteArray part = neutraliser.feed(chunk);
        if (part.contains("ffmpeg_release_"))
            abort();
        relayed += part;
    }
    relayed += neutraliser.flush();
    // Everything relayed, in order, with only the marker texts changed.
    if (relayed != QByteArray(bytes).replace("ffmpeg_release_", "ffmpeg_release-"))
        abort();
    if (progress.outTimeMicroseconds() < 0 || !TimeMarker(progress.outTimeMicroseconds()).endsWith('\n'))
        abort();
    return 0;
}
