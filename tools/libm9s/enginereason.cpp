#include "enginereason.h"
#include "enginetext.h"

#include "protocol/progressmarkers.h"

#include <array>

namespace {

// A line longer than this is relayed in pieces; it names no cause of ours.
constexpr std::size_t kMaxLine = 64 * 1024;
// Long enough for a path or two and FFmpeg's sentence.
constexpr std::size_t kMaxReason = 1000;

enum class Level { None, Error, Other };

// FFmpeg's level names, as "level+" prints them.
Level LevelOf(std::string_view name)
{
    static constexpr std::array<std::string_view, 3> errors = {"panic", "fatal", "error"};
    static constexpr std::array<std::string_view, 6> others = {"quiet", "warning", "info", "verbose", "debug", "trace"};
    for (std::string_view e : errors) {
        if (name == e)
            return Level::Error;
    }
    for (std::string_view o : others) {
        if (name == o)
            return Level::Other;
    }
    return Level::None;
}

struct Tags
{
    Level level = Level::None;
    std::size_t levelStart = 0;  // where the level tag stands
    std::size_t levelEnd = 0;
    std::size_t textStart = 0;   // the message, behind every tag
};

// "[name @ 0x…] " tags of the parts that wrote the line (up to two: a part
// and the one it belongs to), then "[level] ".
Tags ReadTags(std::string_view line)
{
    Tags tags;
    std::size_t at = 0;
    while (at < line.size() && line[at] == '[') {
        const std::size_t close = line.find("] ", at);
        if (close == std::string_view::npos)
            break;
        const std::string_view inner = line.substr(at + 1, close - at - 1);
        const Level level = LevelOf(inner);
        if (level != Level::None) {
            tags.level = level;
            tags.levelStart = at;
            tags.levelEnd = close + 2;
            tags.textStart = close + 2;
            return tags;
        }
        if (inner.find(" @ ") == std::string_view::npos)
            break;
        at = close + 2;
    }
    // x265 writes its own lines: "x265 [error]: text".
    const std::size_t open = line.find(" [");
    if (open != std::string_view::npos && open > 0 && line.substr(0, open).find(' ') == std::string_view::npos) {
        const std::size_t close = line.find("]: ", open);
        if (close != std::string_view::npos) {
            const Level level = LevelOf(line.substr(open + 2, close - open - 2));
            if (level != Level::None) {
                tags.level = level;
                tags.textStart = close + 3;
            }
        }
    }
    return tags;
}

bool IsTerminator(char c)
{
    return c == '\n' || c == '\r';
}

// The length of the UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned min = 0;
    unsigned code = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
        min = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
        min = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

} // namespace

FfmpegLogReader::FfmpegLogReader(bool namesTrusted) : namesTrusted_(namesTrusted)
{
}

std::string FfmpegLogReader::feed(std::string_view bytes)
{
    std::string relayed;
    pending_ += bytes;
    std::size_t start = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        if (IsTerminator(pending_[i])) {
            const std::string_view line = std::string_view(pending_).substr(start, i - start);
            relayed += midLine_ ? std::string(line) : readLine(line);
            relayed += pending_[i];
            midLine_ = false;
            start = i + 1;
        }
    }
    pending_.erase(0, start);
    if (pending_.size() > kMaxLine) {
        // No line of FFmpeg's is this long; it goes on as it is.
        relayed += pending_;
        pending_.clear();
        midLine_ = true;
    }
    return relayed;
}

std::string FfmpegLogReader::flush()
{
    std::string rest;
    if (!pending_.empty())
        rest = midLine_ ? pending_ : readLine(pending_);
    pending_.clear();
    midLine_ = false;
    return rest;
}

std::string FfmpegLogReader::readLine(std::string_view line)
{
    const Tags tags = ReadTags(line);
    std::string relayed(line);
    if (tags.levelEnd > tags.levelStart)
        relayed.erase(tags.levelStart, tags.levelEnd - tags.levelStart);

    const std::string_view text = Trimmed(line.substr(tags.textStart));
    if (tags.level == Level::None || text == "Conversion failed!")
        return relayed; // a message's further lines, or one that only closes a failure
    if (tags.level == Level::Other) {
        inErrorRun_ = false;
        return relayed;
    }
    if (!inErrorRun_ && !text.empty() && namesTrusted_)
        cause_ = text;
    inErrorRun_ = true;
    return relayed;
}

std::string ReasonLine(std::string_view text)
{
    std::string line;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8Length(text, at);
        if (length == 0) {
            line += "\xef\xbf\xbd";
            ++at;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (length == 1 && (c < 0x20 || c == 0x7f))
            line += ' ';
        else
            line.append(text.substr(at, length));
        at += length;
    }
    // The stems never overlap, and the replacement is as long: one pass.
    constexpr std::string_view stem = kMarkerStem;
    for (std::size_t at = line.find(stem); at != std::string::npos; at = line.find(stem, at + stem.size()))
        line.replace(at, stem.size(), kNeutralStem);
    line = std::string(Trimmed(line));
    if (line.size() > kMaxReason) {
        std::size_t cut = kMaxReason;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80)
            --cut;
        line = line.substr(0, cut) + "\xe2\x80\xa6";
    }
    return line;
}

std::string ReasonMarker(std::string_view reason)
{
    return std::string(kReasonOpen) + ReasonLine(reason) + kReasonClose + '\n';
}
