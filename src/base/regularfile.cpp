#include "regularfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString NotRegular() { return QStringLiteral("Not a regular file"); }

void Tell(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

} // namespace

bool OpenRegularFile(QFile &file, const QString &path, QString *reason)
{
    if (file.isOpen())
        file.close();
#ifdef Q_OS_UNIX
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(),
                    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    struct stat info;
    if (fd < 0) {
        const int error = errno;
        // A socket cannot be opened at all; say what it is, not how it failed.
        const bool special = ::stat(QFile::encodeName(path).constData(), &info) == 0
                             && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
        Tell(reason, special ? NotRegular() : qt_error_string(error));
        return false;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        Tell(reason, NotRegular());
        return false;
    }
    // Regular files ignore the flag; cleared so the reads are plain ones.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Tell(reason, file.errorString());
        return false;
    }
    return true;
#else
    // No FIFOs or devices live in the folders the program reads on this
    // platform; a folder is the one entry to refuse.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile()) {
        Tell(reason, NotRegular());
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Tell(reason, file.errorString());
        return false;
    }
    return true;
#endif
}

std::optional<QByteArray> ReadRegularFile(const QString &path, qint64 maxSize, QString *reason)
{
    QFile file;
    if (!OpenRegularFile(file, path, reason))
        return std::nullopt;
    const auto tooLarge = [&] {
        Tell(reason, QStringLiteral("The file is larger than %1 bytes").arg(maxSize));
        return std::nullopt;
    };
    if (file.size() > maxSize)
        return tooLarge();
    // Read to the end rather than to the size seen at the open: the file may
    // grow meanwhile, and the limit still holds.
    QByteArray bytes;
    bytes.reserve(file.size());
    char chunk[16 * 1024];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) {
            Tell(reason, file.errorString());
            return std::nullopt;
        }
        if (n == 0)
            return bytes;
        if (bytes.size() + n > maxSize)
            return tooLarge();
        bytes.append(chunk, n);
    }
}

bool IsReplaceableFile(const QString &path, QString *reason)
{
    // Follows links, as the writer does; a dangling link names a file to make.
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return true;
    Tell(reason, NotRegular());
    return false;
}

std::optional<QString> SetAsideBrokenFile(const QString &path, QString *reason)
{
    const QString aside =
        path + QStringLiteral(".broken-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    // QFile::rename falls back to copying the content, which would block on
    // a FIFO; the system's rename moves any kind of entry, links included.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        Tell(reason, qt_error_string(errno));
        return std::nullopt;
    }
    return aside;
}

bool IsSpecialFile(const QFileInfo &info)
{
    return info.exists() && !info.isFile() && !info.isDir();
}

bool IsSpecialFile(const QString &path)
{
    return IsSpecialFile(QFileInfo(path));
}

QStringList WithoutSpecialFiles(const QStringList &paths)
{
    QStringList kept;
    kept.reserve(paths.size());
    for (const QString &path : paths) {
        if (!IsSpecialFile(path))
            kept << path;
    }
    return kept;
}
