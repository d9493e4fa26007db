#include "joboutput.h"

#include "targetnaming.h"
#include "base/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace {

const QString kPartMarker = QStringLiteral(".taviro-part");

bool occupied(const QString &path)
{
    // A dangling link still occupies the name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool holdsPlaceholder(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray placeholder = JobOutput::Placeholder();
    return file.size() == placeholder.size() && file.readAll() == placeholder;
}

std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString randomTag()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet) - 1)]);
    return tag;
}

// ".<name>.<tag>.taviro-part<extension>" in the target's folder. The name is
// shortened so the whole stays well within the file system's limit.
QString partPath(const QString &target, const QString &tag)
{
    const QFileInfo info(target);
    const QString extension = PathExtension(info.fileName());
    QString name = info.fileName().chopped(extension.size());
    while (QFile::encodeName(name).size() > 120)
        name.chop(name.back().isLowSurrogate() ? 2 : 1);
    const QString folder = target.chopped(info.fileName().size());
    return folder + u'.' + name + u'.' + tag + kPartMarker + extension;
}

} // namespace

JobOutput JobOutput::Reserve(const QString &target)
{
    JobOutput output;
    output.target_ = target;
    output.replacesExisting_ = occupied(target);
    const QFileInfo info(target);
    if (info.isDir() && !info.isSymLink())
        throw TaviroError(QStringLiteral("Cannot write %1: a folder of that name exists").arg(target));

    if (!output.replacesExisting_) {
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw TaviroError(QStringLiteral("Cannot create %1: %2").arg(target, file.errorString()));
        const QByteArray bytes = Placeholder();
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            const QString reason = file.errorString();
            file.close();
            QFile::remove(target);
            throw TaviroError(QStringLiteral("Cannot write %1: %2").arg(target, reason));
        }
        output.placeholderWritten_ = true;
    }

    // A fresh name each time, created exclusively: no file of anyone else's
    // is ever taken over.
    for (int attempt = 0;; ++attempt) {
        const QString part = partPath(target, randomTag());
        QFile file(part);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            output.part_ = part;
            return output;
        }
        if (!occupied(part) || attempt == 20) {
            const QString reason = file.errorString();
            output.Discard();
            throw TaviroError(QStringLiteral("Cannot create %1: %2").arg(part, reason));
        }
    }
}

bool JobOutput::HasOutput() const
{
    return !part_.isEmpty() && QFileInfo(part_).size() > 0;
}

void JobOutput::Commit()
{
    std::error_code error;
    std::filesystem::rename(fsPath(part_), fsPath(target_), error);
    if (error) {
        Discard();
        throw TaviroError(QStringLiteral("Cannot put the converted file at %1: %2")
                              .arg(target_, QString::fromLocal8Bit(error.message())));
    }
    part_.clear();
    placeholderWritten_ = false;
}

void JobOutput::Discard()
{
    if (!part_.isEmpty())
        QFile::remove(part_);
    part_.clear();
    if (placeholderWritten_ && holdsPlaceholder(target_))
        QFile::remove(target_);
    placeholderWritten_ = false;
}

bool JobOutput::targetIsStillReserved() const
{
    // Another job may have put its output there meanwhile; that one stays.
    return !occupied(target_) || (placeholderWritten_ && holdsPlaceholder(target_));
}

void JobOutput::SettleStopped(bool engineFinishedTheFile)
{
    if (engineFinishedTheFile && !replacesExisting_ && HasOutput() && targetIsStillReserved())
        Commit();
    else
        Discard();
}

bool IsPartFileName(const QString &fileName)
{
    return fileName.startsWith(u'.') && fileName.contains(kPartMarker);
}
