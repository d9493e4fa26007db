// Arbitrary time texts: reading one either gives whole seconds or a
// conversion error; seconds written as a time text read back unchanged.
#include "base/errors.h"
#include "engine/progress.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data),
                                           static_cast<qsizetype>(size));
    try {
        TimeTextToSeconds(text);
    } catch (const TaviroError &e) {
        if (!e.text().contains(QLatin1String("is not a valid integer value")))
            abort();
    }
    SplitText(text, u":");

    if (size >= sizeof(int32_t)) {
        int32_t seconds;
        std::memcpy(&seconds, data, sizeof seconds);
        const QString written = SecondsToTimeText(seconds);
        if (seconds >= 0 && TimeTextToSeconds(written + QStringLiteral(".0")) != seconds)
            abort();
    }
    return 0;
}
