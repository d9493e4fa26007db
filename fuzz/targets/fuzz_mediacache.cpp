// Arbitrary bytes as the media cache's file: reading never crashes, each
// entry read is a finished answer for a named file, and what is read,
// written and read again is the same.
#include "jobs/mediacache.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const MediaCache::Entries entries = MediaCache::FromJson(bytes);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.key().isEmpty()
            || (it->info.state != MediaInfo::State::Ok && it->info.state != MediaInfo::State::Unreadable))
            abort();
    }
    if (MediaCache::FromJson(MediaCache::ToJson(entries)) != entries)
        abort();
    return 0;
}
