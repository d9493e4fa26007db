// Arbitrary engine output: the marked value is a piece of the text, and the
// progress computation either shows a percentage from 0 to 99 or reports a
// conversion error of the job's row, whatever the text and the row hold.
#include "engine/jobrow.h"
#include "engine/progress.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data),
                                           static_cast<qsizetype>(size));
    const QString value = ExtractMarkedValue(kTimeOpen, kTimeClose, text);
    if (!value.isEmpty()
        && !text.contains(QLatin1StringView(kTimeOpen) + value + QLatin1StringView(kTimeClose)))
        abort();
    ExtractMarkedValue("a", "a", text);

    // The first line, when there are several, stands for the job's start text.
    const qsizetype lf = text.indexOf(u'\n');
    const JobRow row{QStringLiteral("/videos/clip.avi"), lf < 0 ? QStringLiteral("00:00:00") : text.left(lf),
                     QString(), {}};
    const ProgressState state{static_cast<qint64>(size) - 50, static_cast<qint64>(size)};
    const JobProgress p = ShowJobProgress(text, &row, 3, 5, state, QStringLiteral("Converting %s"));
    if (p.display.has_value() == !p.error.isEmpty())
        abort();
    // A marker, whatever its value, never raises an error: only a row text
    // that is no time does.
    if (lf < 0 && !p.error.isEmpty())
        abort();
    if (p.display && (p.display->percentage < 0 || p.display->percentage > 99))
        abort();
    if (p.state.maxEngineTime < state.maxEngineTime)
        abort();
    return 0;
}
