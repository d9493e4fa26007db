/*
 * Builds and reads the length-prefixed messages that pass between the program and its media
 * reader. The Write functions return a whole frame as one string, and the Take functions look for
 * one at the front of the bytes gathered so far. They set their outputs only when they return
 * Taken, so after Incomplete the caller can append more bytes and call again. After Taken the next
 * frame starts *used bytes further on.
 */
#include "probeanswer.h"

#include <charconv>
#include <limits>

namespace {

// The longest header line: a kind, two numbers and their spaces.
constexpr size_t kMaxHeader = 64;

// A decimal number without sign, spaces or leading zeros (but "0").
bool ReadCount(std::string_view text, uint64_t *value)
{
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return false;
    // For an unsigned type from_chars refuses a minus sign, and a number past 64 bits is an error
    // and does not wrap. The end check refuses "12x".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

// Unlike ReadCount this takes a minus sign and leading zeros.
bool ReadSigned(std::string_view text, int64_t *value)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

// The header line at the front of data, without its newline; Incomplete or
// Broken when there is no whole one of a sane length.
ProbeFrame HeaderLine(std::string_view data, std::string_view *line)
{
    // Ten bytes without a newline may still grow into a header; 64 without one cannot, so the wait
    // for more ends there.
    const size_t end = data.substr(0, kMaxHeader).find('\n');
    if (end == std::string_view::npos)
        return data.size() < kMaxHeader ? ProbeFrame::Incomplete : ProbeFrame::Broken;
    *line = data.substr(0, end);
    return ProbeFrame::Taken;
}

bool ReadFlag(std::string_view text, bool *flag)
{
    if (text != "0" && text != "1")
        return false;
    *flag = text == "1";
    return true;
}

} // namespace

// The sizes are not checked here: an empty path, a field over kProbeMaxField or a thumbnail
// request without a file name is Broken to TakeProbeRequest. A path "/a b" without a thumbnail
// gives "I 4 0\n/a b".
std::string WriteProbeRequest(const ProbeRequest &request)
{
    const std::string &file = request.thumbnail ? request.thumbnailFile : std::string();
    std::string out = request.thumbnail ? "T " : "I ";
    out += std::to_string(request.path.size()) + ' ' + std::to_string(file.size()) + '\n';
    out += request.path;
    out += file;
    return out;
}

ProbeFrame TakeProbeRequest(std::string_view data, ProbeRequest *request, size_t *used)
{
    std::string_view line;
    if (const ProbeFrame header = HeaderLine(data, &line); header != ProbeFrame::Taken)
        return header;
    if (line.size() < 2 || (line[0] != 'I' && line[0] != 'T') || line[1] != ' ')
        return ProbeFrame::Broken;
    // The search starts past the kind and its space. In "T 10 7" it finds index 4, so the counts
    // are "10" and "7"; a third space would end up in the second count and fail there.
    const size_t space = line.find(' ', 2);
    if (space == std::string_view::npos)
        return ProbeFrame::Broken;
    uint64_t pathSize = 0, fileSize = 0;
    // The limits are checked before the sizes are added or waited for, so the sum cannot overflow
    // and a huge count is refused at once.
    if (!ReadCount(line.substr(2, space - 2), &pathSize) || !ReadCount(line.substr(space + 1), &fileSize)
        || pathSize == 0 || pathSize > kProbeMaxField || fileSize > kProbeMaxField
        || (line[0] == 'I' && fileSize != 0) || (line[0] == 'T' && fileSize == 0))
        return ProbeFrame::Broken;
    const size_t total = line.size() + 1 + pathSize + fileSize;
    if (data.size() < total)
        return ProbeFrame::Incomplete;
    const std::string_view path = data.substr(line.size() + 1, pathSize);
    const std::string_view file = data.substr(line.size() + 1 + pathSize, fileSize);
    if (path.find('\0') != std::string_view::npos || file.find('\0') != std::string_view::npos)
        return ProbeFrame::Broken;
    request->thumbnail = line[0] == 'T';
    request->path.assign(path);
    request->thumbnailFile.assign(file);
    *used = total;
    return ProbeFrame::Taken;
}

std::string WriteProbeAnswer(const ProbeAnswer &answer)
{
    std::string error = answer.error.substr(0, kProbeMaxField / 2);
    // A newline left in the error would start an entry of its own: "bad\nstate ok" would turn an
    // unreadable file into a good one.
    for (char &c : error) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    std::string body;
    body += answer.ok ? "state ok\n" : "state unreadable\n";
    // The other side refuses anything below -1, so every negative length is sent as -1.
    body += "duration " + std::to_string(answer.durationMs < 0 ? -1 : answer.durationMs) + '\n';
    body += "width " + std::to_string(answer.width) + '\n';
    body += "height " + std::to_string(answer.height) + '\n';
    body += answer.hasVideo ? "video 1\n" : "video 0\n";
    body += answer.hasAudio ? "audio 1\n" : "audio 0\n";
    body += answer.thumbnailMade ? "thumbnail 1\n" : "thumbnail 0\n";
    if (!error.empty())
        body += "error " + error + '\n';
    return std::to_string(body.size()) + '\n' + body;
}

// Entries may come in any order, and the last of a repeated key counts. Only "state" is required;
// other missing keys leave the defaults of ProbeAnswer.
ProbeFrame TakeProbeAnswer(std::string_view data, ProbeAnswer *answer, size_t *used)
{
    std::string_view line;
    if (const ProbeFrame header = HeaderLine(data, &line); header != ProbeFrame::Taken)
        return header;
    uint64_t bodySize = 0;
    if (!ReadCount(line, &bodySize) || bodySize > kProbeMaxField)
        return ProbeFrame::Broken;
    // HeaderLine found a newline, so data holds at least line.size() + 1 bytes and the subtraction
    // cannot wrap.
    if (data.size() - line.size() - 1 < bodySize)
        return ProbeFrame::Incomplete;
    std::string_view body = data.substr(line.size() + 1, bodySize);
    // With a newline as the last byte, each search in the loop finds one. Without it end could be
    // npos, end + 1 would be 0, and the loop would never advance.
    if (!body.empty() && body.back() != '\n')
        return ProbeFrame::Broken;
    ProbeAnswer read;
    bool stated = false;
    while (!body.empty()) {
        const size_t end = body.find('\n');
        const std::string_view entry = body.substr(0, end);
        body.remove_prefix(end + 1);
        // Only the first space divides, so "error no such file" keeps its whole text as the value.
        const size_t space = entry.find(' ');
        if (space == std::string_view::npos || space == 0)
            return ProbeFrame::Broken;
        const std::string_view key = entry.substr(0, space);
        const std::string_view value = entry.substr(space + 1);
        int64_t number = 0;
        bool valid = true;
        if (key == "state") {
            valid = value == "ok" || value == "unreadable";
            read.ok = value == "ok";
            stated = true;
        } else if (key == "duration") {
            valid = ReadSigned(value, &number) && number >= -1;
            read.durationMs = number;
        } else if (key == "width" || key == "height") {
            // The cast below runs even for a number out of range, but read is then dropped with
            // the Broken result.
            valid = ReadSigned(value, &number) && number >= 0 && number <= std::numeric_limits<int>::max();
            (key == "width" ? read.width : read.height) = static_cast<int>(number);
        } else if (key == "video") {
            valid = ReadFlag(value, &read.hasVideo);
        } else if (key == "audio") {
            valid = ReadFlag(value, &read.hasAudio);
        } else if (key == "thumbnail") {
            valid = ReadFlag(value, &read.thumbnailMade);
        } else if (key == "error") {
            read.error.assign(value);
        }
        if (!valid)
            return ProbeFrame::Broken;
    }
    if (!stated)
        return ProbeFrame::Broken;
    *answer = std::move(read);
    *used = line.size() + 1 + bodySize;
    return ProbeFrame::Taken;
}
