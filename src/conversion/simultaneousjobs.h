#pragma once

#include "base/settings.h"

#include <QList>
#include <QtGlobal>

// How many conversions may run at once: the stored setting (kSimultaneousJobs)
// is 0 (automatic) or 1 to kMaxSimultaneousJobs.
// Automatic takes one per processor core, but no more than this: beyond it
// the engines mostly wait for the disk and each other.
inline constexpr int kMaxAutomaticJobs = 4;

// The number of engines a run uses for a setting of 0 to 8, on a machine
// with cores processor cores.
int EffectiveSimultaneousJobs(int setting, int cores);

// One job's share of the whole run, for the progress bar.
struct RunShare {
    // How much of the job is done, 0 to 1 (a finished job counts whole).
    double done = 0;
    // Its expected length in seconds; 0 or less when not known.
    double expectedSeconds = 0;
};

// The whole run's percentage (0 to 100): the jobs' shares weighted by their
// expected lengths; a job of unknown length weighs as the known ones on
// average (all alike when none is known).
int RunPercentage(const QList<RunShare> &shares);
