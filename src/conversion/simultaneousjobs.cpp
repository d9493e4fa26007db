/*
 * Decides how many engines a run uses, how many threads each gets, in what order jobs start and
 * how far the run is. The functions keep no state; each works from its arguments alone. Ordering
 * and progress share one rule: a job of unknown length counts as the average of the known ones.
 */
#include "simultaneousjobs.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>

int EffectiveSimultaneousJobs(int setting, int cores)
{
    if (setting == 0)
        return qBound(1, cores, kMaxAutomaticJobs);
    return qBound(1, setting, kMaxSimultaneousJobs);
}

int JobThreads(int simultaneous, int jobs, int cores)
{
    // Fewer jobs than engines leave engines idle, so the smaller number shares the cores: 4
    // engines, 3 jobs and 16 cores give 16 / 3 = 5 threads each.
    const int atOnce = qMin(simultaneous, jobs);
    if (atOnce <= 1)
        return 0;
    return qMax(1, cores / atOnce);
}

QList<int> LongestFirst(const QList<int> &jobs, const QList<double> &seconds, const QStringList &groups)
{
    double knownSum = 0;
    int known = 0;
    for (double length : seconds) {
        if (length > 0) {
            knownSum += length;
            ++known;
        }
    }
    if (known == 0)
        return jobs;
    const double unknown = knownSum / known;
    // Each job goes as the longest of its group; a job without a group is
    // a group of its own.
    const qsizetype n = jobs.size();
    QList<qsizetype> head(n);
    QList<double> length(n);
    QHash<QString, qsizetype> firstOfGroup;
    for (qsizetype i = 0; i < n; ++i) {
        const QString group = groups.value(i);
        // head[i] is the index of the group's first job, and length is filled only there. Lengths
        // 10, 60, 30 in groups A, none, A give heads 0, 1, 0 and A the length 30, so the order is
        // 1, 0, 2.
        head[i] = group.isEmpty() ? i : firstOfGroup.value(group, i);
        if (!group.isEmpty())
            firstOfGroup.insert(group, head[i]);
        const double own = seconds.value(i) > 0 ? seconds.value(i) : unknown;
        length[head[i]] = qMax(length[head[i]], own);
    }
    QList<qsizetype> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return length[head[a]] > length[head[b]]; });
    QList<int> sorted;
    sorted.reserve(jobs.size());
    for (qsizetype i : std::as_const(order))
        sorted << jobs.at(i);
    return sorted;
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
    // Weights are above zero, so total is too. Rounding down keeps 100 for a run that is wholly
    // done.
    return qBound(0, int(std::floor(done / total * 100.0)), 100);
}
