#include "fileinuse.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

FileInUse &FileInUse::operator=(FileInUse &&other) noexcept
{
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

#ifdef _WIN32

// Created exclusively and written, but not held against removal yet.
FileInUse FileInUse::CreateExclusive(const std::string &path, int *error)
{
    const int fd = ::_open(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT,
                           _S_IREAD | _S_IWRITE);
    if (fd < 0 && error)
        *error = errno;
    return FileInUse(fd);
}
FileInUse FileInUse::Hold(const std::string &) { return FileInUse(); }
bool FileInUse::WriteAll(const char *data, std::size_t size) const
{
    return fd_ >= 0 && ::_write(fd_, data, unsigned(size)) == int(size);
}
void FileInUse::Release()
{
    if (fd_ >= 0)
        ::_close(fd_);
    fd_ = -1;
}
bool RemoveIfLeftover(const std::string &) { return false; }
bool IsLeftover(const std::string &) { return false; }

#else

namespace {

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

#ifdef O_TMPFILE
// A file without a name, held, then given its name: nobody ever sees it
// unheld. -1 with errno set when the system or the file system cannot.
int CreateHeldAnonymous(const std::string &path)
{
    const int fd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_SH) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}
#endif

// Opens a regular file for a look at its lock; never waits on a FIFO and
// never follows a link out of the folder.
int OpenRegular(const std::string &path, struct stat *info)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether nobody else holds the file: its lock taken alone. Another look at
// the same file (a clean-up beside a run) takes it alone for a moment too;
// a holder keeps it for as long as it lives, so a few short tries tell
// the two apart.
bool TakeAlone(int fd)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        ::usleep(2000);
    }
    return false;
}

} // namespace

FileInUse FileInUse::CreateExclusive(const std::string &path, int *error)
{
#ifdef O_TMPFILE
    const int fd = CreateHeldAnonymous(path);
    if (fd >= 0)
        return FileInUse(fd);
    if (errno == EEXIST) {
        if (error)
            *error = EEXIST;
        return FileInUse();
    }
    // Any other failure (no O_TMPFILE on this file system, no /proc, no such
    // folder, no right to write) is decided by the plain way.
#endif
    // The plain way: created exclusively, held at once after.
    const int plain = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (plain < 0) {
        if (error)
            *error = errno;
        return FileInUse();
    }
    ::flock(plain, LOCK_SH);
    return FileInUse(plain);
}

FileInUse FileInUse::Hold(const std::string &path)
{
    struct stat info {};
    const int fd = OpenRegular(path, &info);
    if (fd < 0)
        return FileInUse();
    if (::flock(fd, LOCK_SH) != 0) {
        ::close(fd);
        return FileInUse();
    }
    return FileInUse(fd);
}

bool FileInUse::WriteAll(const char *data, std::size_t size) const
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

void FileInUse::Release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool IsLeftover(const std::string &path)
{
    struct stat info {};
    const int fd = OpenRegular(path, &info);
    if (fd < 0)
        return false;
    const bool free = TakeAlone(fd);
    ::close(fd);
    return free;
}

bool RemoveIfLeftover(const std::string &path)
{
    struct stat info {};
    const int fd = OpenRegular(path, &info);
    if (fd < 0)
        return false;
    bool removed = false;
    // Removed while we hold it alone, and only if the name still names the
    // file we hold: a run that put a new file there meanwhile keeps it.
    if (TakeAlone(fd)) {
        struct stat now {};
        if (::lstat(path.c_str(), &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino)
            removed = ::unlink(path.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

#endif
