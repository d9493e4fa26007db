/*
 * Carries a job's output from a reserved name to a finished file. Reserve() claims the target and
 * creates the part file, the engine fills the part, and Commit(), Discard() or SettleStopped()
 * ends the job. part_, placeholderWritten_ and the two holds record what still has to be cleaned
 * up, so each ending resets them. The folder functions at the end clear away what dead processes
 * left, going by name or content first and by the hold last.
 */
#include "joboutput.h"

#include "resumerecord.h"
#include "targetnaming.h"
#include "base/errors.h"
#include "protocol/partfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

bool occupied(const QString &path)
{
    // A dangling link still occupies the name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool holdsPlaceholder(const QString &path)
{
    const QFileInfo info(path);
    // The size test, six bytes, spares opening nearly every other file. A link is refused even
    // when it leads to a file with the right content.
    if (!info.isFile() || info.isSymLink() || info.size() != JobOutput::Placeholder().size())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Asks for seven bytes, one more than the placeholder has, so a file that grew after the size
    // test does not match.
    return file.read(JobOutput::Placeholder().size() + 1) == JobOutput::Placeholder();
}

std::string nativePath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    // The wide form keeps characters that the narrow code page of Windows cannot express.
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(nativePath(path));
#endif
}

QString randomTag()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    // sizeof counts the closing null as well: 37 - 1 = 36, so the index runs from 0 to 35.
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet) - 1)]);
    return tag;
}

} // namespace

QString PartFilePath(const QString &target, const QString &tag)
{
    const QFileInfo info(target);
    // Cutting off the name keeps the folder as the caller spelled it: "out/a.mp4" leaves "out/",
    // and a bare "a.mp4" leaves nothing.
    const QString folder = target.chopped(info.fileName().size());
    return folder
           + QFile::decodeName(QByteArray::fromStdString(
               PartFileName(nativePath(info.fileName()), tag.toStdString())));
}

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

JobOutput JobOutput::Reserve(const QString &target)
{
    JobOutput output;
    output.target_ = target;
    const QFileInfo info(target);
    // isDir() follows links, so the second test lets a link to a folder through as an existing
    // target.
    if (info.isDir() && !info.isSymLink())
        throw TaviroError(QStringLiteral("Cannot write %1: a folder of that name exists").arg(target));
    // Our own placeholder, left by a job that ended with its program, is no
    // one's file: the target is free.
    if (IsLeftoverPlaceholder(target))
        RemoveIfLeftover(nativePath(target));
    // Taken after the leftover is gone and before our own placeholder is made; at any other point
    // one of the two would pass for a person's file.
    output.replacesExisting_ = occupied(target);

    if (!output.replacesExisting_) {
        int error = 0;
        // Exclusive creation covers the moment since the test above: a file that appeared
        // meanwhile makes this fail instead of being overwritten.
        output.placeholderHold_ = FileInUse::CreateExclusive(nativePath(target), &error);
        if (!output.placeholderHold_.IsHeld())
            throw TaviroError(QStringLiteral("Cannot create %1: %2").arg(target, systemError(error)));
        const QByteArray bytes = Placeholder();
        if (!output.placeholderHold_.WriteAll(bytes.constData(), size_t(bytes.size()))) {
            // Read before Release() and remove(), either of which may change errno.
            const QString reason = systemError(errno);
            output.placeholderHold_.Release();
            QFile::remove(target);
            throw TaviroError(QStringLiteral("Cannot write %1: %2").arg(target, reason));
        }
        output.placeholderWritten_ = true;
    }

    // A fresh name each time, created exclusively: no file of anyone else's
    // is ever taken over.
    for (int attempt = 0;; ++attempt) {
        const QString part = PartFilePath(target, randomTag());
        int error = 0;
        FileInUse hold = FileInUse::CreateExclusive(nativePath(part), &error);
        if (hold.IsHeld()) {
            output.part_ = part;
            output.partHold_ = std::move(hold);
            return output;
        }
        // Only a name clash is worth another tag, up to 21 names in all. Discard() takes back the
        // placeholder written above; part_ is still empty, so no part file is touched.
        if (error != EEXIST || attempt == 20) {
            output.Discard();
            throw TaviroError(QStringLiteral("Cannot create %1: %2").arg(part, systemError(error)));
        }
    }
}

bool JobOutput::HasOutput() const
{
    // Asks the disk anew on each call; a part that has vanished has size 0 and counts as no
    // output.
    return !part_.isEmpty() && QFileInfo(part_).size() > 0;
}

void JobOutput::release()
{
    placeholderHold_.Release();
    partHold_.Release();
}

void JobOutput::Commit()
{
    std::error_code error;
    // Both holds last until the rename is done, so a clean-up running at the same time sees the
    // files as in use.
    std::filesystem::rename(fsPath(part_), fsPath(target_), error);
    if (error) {
        Discard();
        throw TaviroError(QStringLiteral("Cannot put the converted file at %1: %2")
                              .arg(target_, QString::fromLocal8Bit(error.message())));
    }
    // With these two reset, a later Discard() finds nothing to remove and the new output stays.
    part_.clear();
    placeholderWritten_ = false;
    release();
}

void JobOutput::Discard()
{
    if (!part_.isEmpty())
        QFile::remove(part_);
    part_.clear();
    // The content is read again because another job may have put its output at the target since;
    // that file is not ours to remove.
    if (placeholderWritten_ && holdsPlaceholder(target_))
        QFile::remove(target_);
    placeholderWritten_ = false;
    release();
}

bool JobOutput::targetIsStillReserved() const
{
    // Another job may have put its output there meanwhile; that one stays.
    return !occupied(target_) || (placeholderWritten_ && holdsPlaceholder(target_));
}

bool JobOutput::SettleStopped(bool engineFinishedTheFile)
{
    // An empty part never becomes an output, even if the engine ended well. Commit() can still
    // throw here, and the part is gone then.
    if (engineFinishedTheFile && !replacesExisting_ && HasOutput() && targetIsStillReserved()) {
        Commit();
        return true;
    }
    Discard();
    return false;
}

bool IsPartFileName(const QString &fileName)
{
    // The string_view selects the overload from protocol/partfile.h instead of this function; the
    // temporary string lives until that call returns.
    return IsPartFileName(std::string_view(QFile::encodeName(fileName).toStdString()));
}

bool IsLeftoverPlaceholder(const QString &path)
{
    // Content alone is not enough, since a running job's placeholder looks the same; the second
    // test tells whether it is still held.
    return holdsPlaceholder(path) && IsLeftover(nativePath(path));
}

QStringList RemoveLeftovers(const QString &folder)
{
    QStringList removed;
    // Hidden files are the part files; a placeholder is the size of ours.
    // Unsorted, and a file's content is read only at that size: a folder of
    // many thousand outputs costs little more than its listing.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QString marker = QString::fromLatin1(kPartMarker.data(), qsizetype(kPartMarker.size()));
    // What an interrupted job left, that it can go on from, stays.
    const QStringList recorded = RecordedParts(folder);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        const QFileInfo entry = it.fileInfo();
        // The plain search for the marker comes first, as it is cheaper than converting and
        // parsing each name.
        const bool candidate = (name.contains(marker) && IsPartFileName(name) && !recorded.contains(name))
                               || (entry.size() == JobOutput::Placeholder().size()
                                   && holdsPlaceholder(entry.filePath()));
        // A candidate only looks like ours. RemoveIfLeftover() has the last word, and a name it
        // declines is not listed.
        if (candidate && RemoveIfLeftover(nativePath(entry.filePath())))
            removed << name;
    }
    return removed;
}

void RemoveLeftoversLater(const QString &folder)
{
    // The folder is captured by value, since the task may run after the caller's string is gone.
    // The list of removed names is dropped.
    QThreadPool::globalInstance()->start([folder] { RemoveLeftovers(folder); });
}
