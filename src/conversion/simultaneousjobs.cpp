#include "simultaneousjobs.h"

#include <cmath>

int EffectiveSimultaneousJobs(int setting, int cores)
{
    if (setting == 0)
        return qBound(1, cores, kMaxAutomaticJobs);
    return qBound(1, setting, kMaxSimultaneousJobs);
}

int RunPercentage(const QList<RunShare> &shares)
{
    if (shares.isEmpty())
        return 0;
    double knownSum = 0;
    int known = 0;
    for (const RunShare &share : shares) {
        if (share.expectedSeconds > 0) {
            knownSum += share.expectedSeconds;
            ++known;
        }
    }
    const double unknownWeight = known > 0 ? knownSum / known : 1.0;
    double total = 0, done = 0;
    for (const RunShare &share : shares) {
        const double weight = share.expectedSeconds > 0 ? share.expectedSeconds : unknownWeight;
        total += weight;
        done += weight * qBound(0.0, share.done, 1.0);
    }
    return qBound(0, int(std::floor(done / total * 100.0)), 100);
}
