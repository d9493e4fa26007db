#pragma once

#include <string_view>

// The text without the ASCII blanks at either end, as the engine reads its
// switch values and FFmpeg's progress lines.
inline std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
