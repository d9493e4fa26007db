/*
 * Appends UTF-8 entries to a file reached by its path on each call, or deletes that file.
 */
#include "conversionlog.h"

#include "base/errors.h"

#include <QFile>

void ConversionLog::ClearLog() const
{
    QFile::remove(path_);
}

void ConversionLog::AppendLog(const QString &text) const
{
    QFile file(path_);
    // Append mode creates a missing file, so an entry can follow ClearLog directly.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw TaviroError(QStringLiteral("Cannot write the log %1: %2").arg(path_, file.errorString()));
    const QByteArray entry = text.toUtf8() + "\r\n";
    if (file.write(entry) != entry.size())
        throw TaviroError(QStringLiteral("Cannot write the log %1: %2").arg(path_, file.errorString()));
}
