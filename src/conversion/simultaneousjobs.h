#pragma once

#include "base/settings.h"

#include <QList>
#include <QStringList>
#include <QtGlobal>

// How many conversions may run at once: the stored setting (kSimultaneousJobs)
// is 0 (automatic) or 1 to kMaxSimultaneousJobs.
// Automatic takes one per processor core, but no more than this: beyond it
// the engines mostly wait for the disk and each other.
inline constexpr int kMaxAutomaticJobs = 4;

// The number of engines a run uses for a setting of 0 to 8, on a machine
// with cores processor cores.
int EffectiveSimultaneousJobs(int setting, int cores);

// FFmpeg's threads for each job of a run of jobs jobs with simultaneous
// engines on a machine with cores cores: 0 (FFmpeg's own choice, as many as
// the cores) with one job at a time; else the cores shared among the jobs
// that run at once, at least one each. Each job taking every core would only
// make them take turns, and cost each its share of switching.
int JobThreads(int simultaneous, int jobs, int cores);

// The order in which several engines start a run's jobs: the longest first,
// so that no long job is left to run alone at the end while the other cores
// idle. seconds[i] is the expected length of jobs[i]; 0 or less when not
// known, which counts as the known ones on average. Jobs of equal length,
// and jobs of one group (those that write the same target, so that the one
// earlier in the list keeps the name), keep their list order: a group goes
// as its longest job.
QList<int> LongestFirst(const QList<int> &jobs, const QList<double> &seconds, const QStringList &groups);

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
