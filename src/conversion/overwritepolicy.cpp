#include "overwritepolicy.h"

#include "joboutput.h"
#include "targetnaming.h"

#include <QFileInfo>

namespace {
bool occupied(const QString &path)
{
    // A dangling link still occupies the name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool exists(const QString &path)
{
    // A placeholder of ours that no job holds any more does not occupy the
    // name, nor does one that a clean-up of the folder took away meanwhile.
    return occupied(path) && !IsLeftoverPlaceholder(path) && occupied(path);
}
} // namespace

QString MakeAutoName(const QString &path)
{
    return MakeAutoName(path, exists);
}

QString MakeAutoName(const QString &path, const std::function<bool(const QString &)> &taken)
{
    const QString extension = PathExtension(path);
    QString candidate = path;
    while (taken(candidate))
        candidate += QStringLiteral("(1)") + extension;
    return candidate;
}

bool IsNameTaken(const QString &path)
{
    return exists(path);
}

bool NeedsOverwriteAnswer(const QString &path, quint8 overwriteChoice)
{
    return overwriteChoice == kOverwriteAsk && exists(path);
}

QString ApplyOverwriteChoice(const QString &path, quint8 &overwriteChoice,
                             const std::function<bool(const QString &)> &taken)
{
    switch (overwriteChoice) {
    case kSkipAll:
        return QString();
    case kOverwriteOne:
        overwriteChoice = kOverwriteAsk;
        return path;
    case kOverwriteAll:
        return path;
    case kAutoNameOne:
        overwriteChoice = kOverwriteAsk;
        return MakeAutoName(path, taken);
    case kAutoNameAll:
        return MakeAutoName(path, taken);
    default:
        // Skip this one; the question comes again for the next existing target.
        overwriteChoice = kOverwriteAsk;
        return QString();
    }
}

QString ResolveTargetPath(const QString &path, quint8 &overwriteChoice,
                          const std::function<quint8()> &ask)
{
    if (!exists(path))
        return path;
    if (overwriteChoice == kOverwriteAsk)
        overwriteChoice = ask();
    return ApplyOverwriteChoice(path, overwriteChoice);
}
