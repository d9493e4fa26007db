#pragma once

#include "shellquoting.h"
#include "targetnaming.h"
#include "engine/jobrow.h"
#include "jobs/profilelibrary.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Where an exported job's engine writes before its output takes the
// target's place: a hidden file beside the target.
QString ExportPartFile(const QString &target);

// One exported job: "source<TAB>target<TAB>command", where command makes the
// target's folder, runs the engine (argv, writing partFile) and then puts the
// part file at the target, or removes it and fails. Empty when a path holds a tab or a line break,
// which the columns cannot carry.
QString ExportJobLine(const QString &source, const QString &target, const QString &partFile,
                      const QStringList &argv);

// A batch written out for a farm's runner instead of converted.
struct ExportedJobs {
    QStringList lines;      // one ExportJobLine per job, in list order
    QStringList skipped;    // sources whose target exists, under the skip rule
    QStringList unwritable; // sources whose paths the columns cannot carry
};

// The jobs' lines, with the engine's -nostdin. Targets are settled now, as a
// run settles them: an existing target (or one an earlier line already
// takes) is skipped, replaced or renamed by overwriteRule (an
// OverwriteCode for all files), and a target that is the source itself
// gets a new name. The targets are named by naming as a run names them (its
// template checked by the caller); each line makes its target's folder.
ExportedJobs ExportJobs(const QVector<JobRow> &rows, const ChosenSettings &settings,
                        const QString &outputFolder, quint8 overwriteRule,
                        const QString &programFolder, const TargetNaming &naming = {});
