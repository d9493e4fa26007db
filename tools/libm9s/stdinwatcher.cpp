/*
 * Gathers input bytes into lines across calls and reports when a finished line, trimmed and in
 * lower case, is one of the two stop words.
 */
#include "stdinwatcher.h"

#include "protocol/enginestop.h"

namespace {

// No stop line is longer; a longer one is dropped rather than kept growing.
constexpr std::size_t kMaxLine = 4096;

} // namespace

bool StdinWatcher::feed(std::string_view bytes)
{
    bool stop = false;
    for (const char c : bytes) {
        if (c != '\n') {
            if (line_.size() < kMaxLine)
                line_ += c;
            continue;
        }
        // Lines after a stop in the same chunk are still consumed, so line_ keeps just the
        // unfinished tail for the next call.
        stop = stop || IsStopLine(line_);
        line_.clear();
    }
    return stop;
}

bool StdinWatcher::IsStopLine(std::string_view line)
{
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = line.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return false;
    std::string word(line.substr(first, line.find_last_not_of(blanks) - first + 1));
    for (char &c : word) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return word == kStopWord || word == kQuitWord;
}
