// Arbitrary engine command lines (arguments separated by NUL bytes) and
// arbitrary FFmpeg output: parsing never crashes, an accepted command names
// its source and target, nothing from outside reaches the filter chain but
// numbers, sizes and colours (beside the engine's own expressions), the
// relayed log holds no marker text, and a failure's reason is one line of
// UTF-8 without a marker stem.
#include "enginecommand.h"
#include "engineprogress.h"
#include "enginereason.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// No quote, bracket, semicolon or blank: nothing that starts another
// filter's input, a graph of its own or a text FFmpeg would read further.
bool IsSafeFilterText(const std::string &text)
{
    for (char c : text) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9')
                          || c == '=' || c == ':' || c == '+' || c == '-' || c == ',' || c == '(' || c == ')'
                          || c == '*' || c == '/' || c == '\\' || c == '.';
        if (!safe)
            return false;
    }
    return true;
}

bool IsUtf8Line(const std::string &text)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
        const std::size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        if (c >= 0x80 && (c < 0xc2 || c > 0xf4))
            return false;
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

bool IsSecondsText(const std::string &text)
{
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits = true;
        else if (text[i] == '.' && !point && digits)
            point = true;
        else
            return false;
    }
    return digits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    ArgumentList args;
    for (std::size_t start = 0;;) {
        const std::size_t nul = bytes.find('\0', start);
        args.push_back(bytes.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
        if (nul == std::string::npos)
            break;
        start = nul + 1;
    }

    const ParsedCommand parsed = ParseEngineCommandLine(args);
    if (parsed.ok()) {
        const ArgumentList ffmpeg = parsed.command.ffmpegArguments();
        if (parsed.command.source.empty() || parsed.command.target.empty())
            abort();
        if (ffmpeg.back() != LocalFileArgument(parsed.command.target))
            abort();
        const auto vf = std::find(ffmpeg.begin(), ffmpeg.end(), "-vf");
        if (vf != ffmpeg.end() && !IsSafeFilterText(*(vf + 1)))
            abort();
    }
    for (const std::string &arg : args) {
        const std::string seconds = TimeTextToSecondsText(arg, true);
        if (!seconds.empty() && !IsSecondsText(seconds))
            abort();
    }

    // The first argument stands for the source's name, which FFmpeg prints
    // into the log as it stands.
    ProgressReader progress;
    LogDurationScanner duration(args.front());
    MarkerNeutraliser neutraliser;
    FfmpegLogReader levels;
    std::string relayed, untagged;
    for (std::size_t at = 0; at < bytes.size(); at += 7) {
        const std::string chunk = bytes.substr(at, 7);
        untagged += levels.feed(chunk);
        progress.feed(chunk);
        if (const auto cs = duration.feed(chunk); cs && *cs < 0)
            abort();
        const std::string part = neutraliser.feed(chunk);
        if (part.find("ffmpeg_release_") != std::string::npos)
            abort();
        relayed += part;
    }
    relayed += neutraliser.flush();
    // Everything relayed, in order, with only the marker texts changed.
    std::string expected = bytes;
    for (std::size_t at = expected.find("ffmpeg_release_"); at != std::string::npos;
         at = expected.find("ffmpeg_release_", at + 1))
        expected[at + 14] = '-';
    if (relayed != expected)
        abort();
    // The level tags go, nothing else: the rest comes in order.
    untagged += levels.flush();
    std::size_t from = 0;
    for (char c : untagged) {
        from = bytes.find(c, from);
        if (from == std::string::npos)
            abort();
        ++from;
    }
    if (levels.cause().find_first_of("\r\n") != std::string::npos)
        abort();
    const std::string reason = ReasonLine(levels.cause());
    if (!IsUtf8Line(reason) || reason.find("ffmpeg_release_") != std::string::npos || reason.size() > 1003)
        abort();
    const std::string marker = TimeMarker(progress.outTimeMicroseconds());
    if (progress.outTimeMicroseconds() < 0 || marker.empty() || marker.back() != '\n')
        abort();
    return 0;
}
