#pragma once

// Files of ours that a live process is using: a job's placeholder and part
// file, held by the program that will put the part in the target's place,
// and the engine's output, held by the engine while it writes it. Each
// holder keeps the file open with a shared lock; the lock ends with its
// process, however that ends. So a file of ours that nobody holds is a
// leftover (of a crash, a kill, a power cut) and may go, and one that is
// held belongs to a run that still lives, here or in another program of
// ours, and stays: no age is guessed.
//
// POSIX: flock(2) shared locks, whose holders are open file descriptions
// (not inherited by the processes we start: every descriptor is
// close-on-exec). On Windows the same is to be had from a handle opened
// without FILE_SHARE_DELETE; that form is not built yet, and there every
// file counts as in use, so nothing is ever removed.

#include <string>

class FileInUse
{
public:
    FileInUse() = default;
    ~FileInUse() { Release(); }
    FileInUse(FileInUse &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileInUse &operator=(FileInUse &&other) noexcept;
    FileInUse(const FileInUse &) = delete;
    FileInUse &operator=(const FileInUse &) = delete;

    // Creates the file, which must not exist yet (nothing standing at the
    // path is ever taken over), and holds it from its first moment: it
    // appears already held where the system allows (Linux), else it is held
    // at once after its creation. On failure the result is not held and
    // error is the errno.
    static FileInUse CreateExclusive(const std::string &path, int *error);
    // Holds an existing regular file (the engine its output). Not held when
    // the file cannot be opened.
    static FileInUse Hold(const std::string &path);

    bool IsHeld() const { return fd_ >= 0; }
    // The open file, for writing through it; -1 when not held.
    int fd() const { return fd_; }
    // Writes all of data at the file's current position; false with errno
    // set when that fails.
    bool WriteAll(const char *data, std::size_t size) const;
    void Release();

private:
    explicit FileInUse(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Removes a regular file at path when no live process holds it, and only
// then. Returns true when it removed the file. A path that names something
// else (a folder, a FIFO, a link) is never touched.
bool RemoveIfLeftover(const std::string &path);
// Whether a regular file stands at path that no live process holds.
bool IsLeftover(const std::string &path);
