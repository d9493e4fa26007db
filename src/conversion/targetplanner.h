#pragma once

#include "targetnaming.h"

#include <QDate>
#include <QSet>
#include <QString>

// Where each job of one run or one export writes its output: the target's
// name in the output folder, what the rule for an existing file makes of it,
// and never the job's own source.
class TargetPlanner
{
public:
    // Whether a name this plan has handed out may be handed out again.
    // Shared: a later job finds the earlier one's file at the name and is
    // treated as for any existing file (a run: its jobs' files are on disk
    // as they begin). Distinct: never, whatever the rule (an export: its jobs
    // may run at once and would write one part file).
    enum class Names { Shared, Distinct };

    // naming: how targets are named (TargetNaming), its template checked;
    // date: the run's, for the {date} field.
    TargetPlanner(const QString &folder, const QString &extension, Names names = Names::Shared,
                  TargetNaming naming = {}, QDate date = QDate::currentDate());

    // The first choice of the source's target: its name by the plan's
    // naming, with the plan's extension, below the plan's folder.
    QString Target(const NamedSource &source) const;
    QString Target(const QString &source) const { return Target(NamedSource{source}); }
    // A file (or a link) stands at path, not a leftover placeholder of ours;
    // with Distinct names also a name this plan has handed out.
    bool IsTaken(const QString &path) const;
    // The question must be answered before the job goes on.
    bool NeedsAnswer(const QString &target, quint8 rule) const;
    // Where the job of source writes: target as the rule (an OverwriteCode)
    // settles it, empty to skip the job. An answer for one job only is
    // forgotten again (rule goes back to asking).
    QString Settle(const QString &source, const QString &target, quint8 &rule) const;
    // The same after the question about target was answered with rule: the
    // answer counts as given, whatever stands there now.
    QString SettleAnswered(const QString &source, const QString &target, quint8 &rule) const;
    // The job's output goes to path.
    void Claim(const QString &path) { claimed_.insert(path); }
    bool IsClaimed(const QString &path) const { return claimed_.contains(path); }

private:
    QString awayFromSource(const QString &source, const QString &target) const;
    QString autoName(const QString &path) const;

    QString folder_;
    QString extension_;
    Names names_;
    TargetNaming naming_;
    QDate date_;
    QSet<QString> claimed_;
};
