#pragma once

#include "protocol/fileinuse.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The files of one job's output. The engine never writes the target itself:
// it writes a fresh part file beside it (protocol/partfile.h names it), and
// the finished part replaces the target in one rename. So a file that stood
// at the target is only ever replaced by a complete output, never lost to a
// failed or stopped job.
//
// While the job runs, a free target name is reserved by a placeholder; an
// existing file at the target reserves it by itself and is left untouched.
// The placeholder and the part file are held in use (protocol/fileinuse.h)
// for as long as this object owns them, so that whoever finds them knows
// they are not leftovers; a crash leaves them unheld.
class JobOutput
{
public:
    // What stands at a free target while its job runs.
    static QByteArray Placeholder() { return QByteArrayLiteral("temp\r\n"); }

    // Reserves the target and creates the part file. A leftover placeholder
    // of ours at the target counts as free and goes. Throws TaviroError with
    // the reason, naming the file that could not be made or written (a
    // folder at the target, no right to write, a name too long); nothing is
    // left behind then.
    static JobOutput Reserve(const QString &target);

    JobOutput() = default;
    JobOutput(JobOutput &&) = default;
    JobOutput &operator=(JobOutput &&) = default;

    const QString &target() const { return target_; }
    // The file the engine is to write.
    const QString &part() const { return part_; }
    // A file stood at the target before the job.
    bool replacesExisting() const { return replacesExisting_; }
    // The engine has written something into the part file.
    bool HasOutput() const;

    // Puts the part file in the target's place (one atomic replace). On
    // failure the part is removed and TaviroError names the target.
    void Commit();
    // Removes the part file and the placeholder; a file that stood at the
    // target stays as it was.
    void Discard();
    // A stopped job keeps what the engine finished (a playable, shorter file)
    // where nothing stood before; a file that stood there is kept instead of
    // a partial one. An unfinished part is never kept. Returns whether the
    // engine's file was kept.
    bool SettleStopped(bool engineFinishedTheFile);

private:
    bool targetIsStillReserved() const;
    void release();

    QString target_;
    QString part_;
    bool replacesExisting_ = false;
    bool placeholderWritten_ = false;
    FileInUse placeholderHold_;
    FileInUse partHold_;
};

// The part file of a target, with a tag of a few ASCII letters or digits.
QString PartFilePath(const QString &target, const QString &tag);
// Whether a file name (no folder) is one of our part files.
bool IsPartFileName(const QString &fileName);

// Whether path holds our placeholder and nothing else, left by a job that no
// live process runs any more: such a file is free for the taking.
bool IsLeftoverPlaceholder(const QString &path);

// Removes the leftovers of ours in a folder (not its sub-folders): part
// files and placeholders that no live process holds. Files in use by a run
// (of this program or another) stay, and so do the parts of interrupted jobs
// that a resume record names. Returns the names removed.
QStringList RemoveLeftovers(const QString &folder);
// The same off the calling thread, for a window that must not wait on a
// folder (a large one, or one on a slow disk).
void RemoveLeftoversLater(const QString &folder);
