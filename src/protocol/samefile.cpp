#include "samefile.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

#if defined(Q_OS_WIN)
#include <QDir>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

struct FileIdentity
{
    quint64 device = 0;
    quint64 file = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

std::optional<FileIdentity> IdentityOf(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
#if defined(Q_OS_WIN)
    // No access rights are asked for: the handle serves only to read the
    // file's index, which also works on a file that another program holds.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!ok)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
#else
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
#endif
}

} // namespace

bool IsSameFile(const QString &a, const QString &b)
{
    const std::optional<FileIdentity> first = IdentityOf(a), second = IdentityOf(b);
    if (first && second)
        return *first == *second;
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}
