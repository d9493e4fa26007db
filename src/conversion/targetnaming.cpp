#include "targetnaming.h"

#include <QDir>

namespace {
qsizetype lastSeparator(const QString &path)
{
    qsizetype at = path.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    at = qMax(at, path.lastIndexOf(u'\\'));
    at = qMax(at, path.lastIndexOf(u':'));
#endif
    return at;
}
} // namespace

QString PathExtension(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < lastSeparator(path))
        return QString();
    return path.mid(dot);
}

QString TargetFileName(const QString &sourcePath, const QString &outputExtension)
{
    QString name = sourcePath.mid(lastSeparator(sourcePath) + 1);
    const QString extension = PathExtension(name);
    name.chop(extension.size());
    return name + u'.' + outputExtension;
}

QString WithTrailingSeparator(const QString &folder)
{
    const QChar separator = QDir::separator();
    if (folder.endsWith(separator) || folder.endsWith(u'/'))
        return folder;
    return folder + separator;
}
