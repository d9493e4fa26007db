#include "partfile.h"

namespace {

// The byte count that keeps whole UTF-8 characters within limit bytes.
std::size_t Utf8Prefix(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    std::size_t end = limit;
    // Back over continuation bytes (10xxxxxx) to the start of a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

} // namespace

std::string PartFileName(std::string_view targetFileName, std::string_view tag)
{
    std::string_view name = targetFileName;
    std::string_view extension;
    const std::size_t dot = name.rfind('.');
    // A longer "extension" is no format's: it stays part of the name.
    if (dot != std::string_view::npos && dot > 0 && name.size() - dot <= kPartExtensionBytes) {
        extension = name.substr(dot);
        name = name.substr(0, dot);
    }
    name = name.substr(0, Utf8Prefix(name, kPartNameBytes));
    std::string part;
    part.reserve(1 + name.size() + 1 + tag.size() + kPartMarker.size() + extension.size());
    part += '.';
    part += name;
    part += '.';
    part += tag;
    part += kPartMarker;
    part += extension;
    return part;
}

bool IsPartFileName(std::string_view fileName)
{
    return fileName.size() > 1 && fileName.front() == '.'
           && fileName.find(kPartMarker) != std::string_view::npos;
}

bool CrashPartIsReadable(std::string_view format)
{
    static constexpr std::string_view formats[] = {"mpegts", "ts", "mp3", "wav", "flac", "adts", "aac", "avi"};
    for (std::string_view known : formats) {
        if (format == known)
            return true;
    }
    return false;
}
