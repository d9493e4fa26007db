#include "engineprogress.h"
#include "enginetext.h"

#include "protocol/progressmarkers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// A line longer than this is no line FFmpeg writes for us; dropping it keeps
// a runaway log from growing the buffer.
constexpr std::size_t kMaxLine = 64 * 1024;

template <typename Reader>
void SplitLines(std::string &pending, std::string_view bytes, Reader &&read)
{
    pending += bytes;
    std::size_t start = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const char c = pending[i];
        // FFmpeg ends its statistics line with a carriage return only.
        if (c == '\n' || c == '\r') {
            read(std::string_view(pending).substr(start, i - start));
            start = i + 1;
        }
    }
    pending.erase(0, start);
    if (pending.size() > kMaxLine)
        pending.clear();
}

bool ReadInt64(std::string_view text, long long *value)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return false;
    *value = v;
    return true;
}

// One field of FFmpeg's "hh:mm:ss.ff": digits only. Nine of them are far more
// than any real duration has and keep the sum of the fields far from
// overflowing; a longer field is no duration of ours.
constexpr std::size_t kMaxFieldDigits = 9;

bool ReadField(std::string_view text, long long *value)
{
    if (text.empty() || text.size() > kMaxFieldDigits)
        return false;
    long long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

void ProgressReader::feed(std::string_view bytes)
{
    SplitLines(pending_, bytes, [this](std::string_view line) { readLine(line); });
}

void ProgressReader::readLine(std::string_view line)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0)
        return;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    long long number = 0;
    if (key == "out_time_us") {
        // "N/A" before the first packet; a negative start of an audio stream.
        if (ReadInt64(value, &number) && number > outTimeUs_)
            outTimeUs_ = number;
    } else if (key == "frame") {
        if (ReadInt64(value, &number) && number > frames_)
            frames_ = number;
    } else if (key == "progress") {
        if (Trimmed(value) == "end")
            ended_ = true;
    }
}

LogDurationScanner::LogDurationScanner(std::string_view sourceArgument)
    : nameLineBreaks_(std::size_t(std::count(sourceArgument.begin(), sourceArgument.end(), '\n')
                                  + std::count(sourceArgument.begin(), sourceArgument.end(), '\r')))
{
}

std::optional<long long> LogDurationScanner::feed(std::string_view bytes)
{
    if (done_)
        return std::nullopt;
    std::optional<long long> found;
    SplitLines(pending_, bytes, [this, &found](std::string_view line) {
        if (!done_ && !found)
            found = readLine(line);
    });
    if (found)
        done_ = true;
    if (done_)
        pending_.clear();
    return found;
}

std::optional<long long> LogDurationScanner::readLine(std::string_view line)
{
    if (StartsWith(line, "Stream mapping:") || StartsWith(line, "Output #")) {
        done_ = true; // the input has been described without a duration
        return std::nullopt;
    }
    if (!headingSeen_) {
        // "Input #0, avi, from '<source>':", the source's line breaks
        // included; the lines of the name are not FFmpeg's.
        if (StartsWith(line, "Input #0, ")) {
            headingSeen_ = true;
            nameLinesLeft_ = nameLineBreaks_;
        }
        return std::nullopt;
    }
    if (nameLinesLeft_ > 0) {
        --nameLinesLeft_;
        return std::nullopt;
    }
    // The input's own line has exactly two leading blanks; tags that happen
    // to be called "duration" stand deeper and in another form, and FFmpeg
    // indents every further line of a tag's value.
    constexpr std::string_view prefix = "  Duration: ";
    if (!StartsWith(line, prefix))
        return std::nullopt;
    const std::string_view rest = line.substr(prefix.size());
    const std::string_view value = rest.substr(0, rest.find(','));
    const std::vector<std::string_view> hms = Split(value, ':');
    if (hms.size() != 3)
        return std::nullopt; // "N/A": no duration known
    const std::vector<std::string_view> secondsParts = Split(hms[2], '.');
    long long hours = 0, minutes = 0, seconds = 0, hundredths = 0;
    if (secondsParts.size() > 2 || !ReadField(hms[0], &hours) || !ReadField(hms[1], &minutes)
        || !ReadField(secondsParts[0], &seconds))
        return std::nullopt;
    if (secondsParts.size() > 1 && !ReadField((std::string(secondsParts[1]) + "00").substr(0, 2), &hundredths))
        return std::nullopt;
    done_ = true;
    return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
}

std::string MarkerNeutraliser::feed(std::string_view bytes)
{
    constexpr std::string_view stem = kMarkerStem;
    constexpr std::string_view neutral = kNeutralStem;
    std::string text = std::exchange(held_, std::string());
    text += bytes;
    // Marker stems never overlap, so the neutral form never makes a new one;
    // both have the same length.
    for (std::size_t at = text.find(stem); at != std::string::npos; at = text.find(stem, at + stem.size()))
        text.replace(at, stem.size(), neutral);
    for (std::size_t n = std::min(text.size(), stem.size() - 1); n > 0; --n) {
        if (StartsWith(stem, std::string_view(text).substr(text.size() - n))) {
            held_ = text.substr(text.size() - n);
            text.resize(text.size() - n);
            break;
        }
    }
    return text;
}

std::string MarkerNeutraliser::flush()
{
    return std::exchange(held_, std::string());
}

std::string DurationMarker(long long centiseconds)
{
    const long long cs = std::max(centiseconds, 0LL);
    char value[64];
    std::snprintf(value, sizeof value, "%02lld:%02lld:%02lld.%02lld", cs / 360000, cs / 6000 % 60, cs / 100 % 60,
                  cs % 100);
    return std::string(kDurationOpen) + value + kDurationClose + '\n';
}

std::string TimeMarker(long long microseconds)
{
    const long long cs = std::max(microseconds, 0LL) / 10000;
    char value[48];
    std::snprintf(value, sizeof value, "%lld.%02lld", cs / 100, cs % 100);
    return std::string(kTimeOpen) + value + kTimeClose + '\n';
}
