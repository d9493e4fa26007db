#include "failedrun.h"

#include <algorithm>

bool FailuresBlameDecoder(const QList<FailedJob> &jobs)
{
    // With no reasons known, nothing says otherwise.
    return std::all_of(jobs.cbegin(), jobs.cend(), [](const FailedJob &job) {
        return job.reason.contains(QLatin1StringView("decoder"), Qt::CaseInsensitive);
    });
}
