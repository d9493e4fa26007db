/*
 * Plans target paths in steps: Target proposes a path, NeedsAnswer tells whether to ask, Settle or
 * SettleAnswered fixes the final path, and Claim records it. Settling does not claim, so with
 * Distinct names the caller must claim each path before settling the next job.
 */
#include "targetplanner.h"

#include "overwritepolicy.h"
#include "targetnaming.h"
#include "protocol/samefile.h"

#include <QDir>
#include <QFileInfo>

TargetPlanner::TargetPlanner(const QString &folder, const QString &extension, Names names,
                             TargetNaming naming, QDate date)
    : folder_(WithTrailingSeparator(folder)),
      extension_(extension),
      names_(names),
      naming_(std::move(naming)),
      date_(date)
{
}

QString TargetPlanner::Target(const NamedSource &source) const
{
    return folder_ + QDir::toNativeSeparators(TargetRelativePath(naming_, source, extension_, date_));
}

bool TargetPlanner::IsTaken(const QString &path) const
{
    return (names_ == Names::Distinct && claimed_.contains(path)) || IsNameTaken(path);
}

bool TargetPlanner::NeedsAnswer(const QString &target, quint8 rule) const
{
    return rule == kOverwriteAsk && IsTaken(target);
}

QString TargetPlanner::Settle(const QString &source, const QString &target, quint8 &rule) const
{
    if (!IsTaken(target))
        return awayFromSource(source, target);
    // The name belongs to another job of this plan, so overwriting is no choice: the job gets a
    // free name and rule stays as it was. Only skipping all still goes by the rule.
    if (names_ == Names::Distinct && claimed_.contains(target) && rule != kSkipAll)
        return awayFromSource(source, autoName(target));
    const QString settled = ApplyOverwriteChoice(target, rule, [this](const QString &p) { return IsTaken(p); });
    return settled.isEmpty() ? settled : awayFromSource(source, settled);
}

QString TargetPlanner::SettleAnswered(const QString &source, const QString &target, quint8 &rule) const
{
    // No check for a free target comes first, as the file may have vanished while the question was
    // open.
    const QString settled = ApplyOverwriteChoice(target, rule, [this](const QString &p) { return IsTaken(p); });
    return settled.isEmpty() ? settled : awayFromSource(source, settled);
}

QString TargetPlanner::awayFromSource(const QString &source, const QString &target) const
{
    // Converting a file onto itself (also through a link) would replace the
    // source with its own conversion.
    if (IsSameFile(QFileInfo(target).filesystemFilePath(), QFileInfo(source).filesystemFilePath()))
        return autoName(target);
    return target;
}

QString TargetPlanner::autoName(const QString &path) const
{
    // Candidates are tested with IsTaken, so with Distinct names claimed ones are passed over too.
    return MakeAutoName(path, [this](const QString &p) { return IsTaken(p); });
}
