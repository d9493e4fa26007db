// Arbitrary bytes from the media reader: answers are taken off the front one
// by one, never past the bytes given, until more are needed or the rest
// cannot be read; an answer taken and written again reads back the same.
// The same bytes as requests hold the reader's side to the same rules.
#include "protocol/probeanswer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

template <typename Value, typename Take, typename Write>
void TakeAll(std::string_view data, Take take, Write write)
{
    while (true) {
        Value value;
        size_t used = 0;
        const ProbeFrame frame = take(data, &value, &used);
        if (frame != ProbeFrame::Taken)
            return;
        if (used == 0 || used > data.size())
            std::abort();
        // Written answers are normalised (no control characters in a
        // value); once normalised, a second round changes nothing.
        const std::string once = write(value);
        Value again;
        size_t againUsed = 0;
        if (take(once, &again, &againUsed) != ProbeFrame::Taken || againUsed != once.size())
            std::abort();
        if (write(again) != once)
            std::abort();
        data.remove_prefix(used);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const std::string_view data(reinterpret_cast<const char *>(bytes), size);
    TakeAll<ProbeAnswer>(data, TakeProbeAnswer, WriteProbeAnswer);
    TakeAll<ProbeRequest>(data, TakeProbeRequest, WriteProbeRequest);
    return 0;
}
