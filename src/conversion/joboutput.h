#pragma once

#include <QByteArray>
#include <QString>

// The files of one job's output. The engine never writes the target itself:
// it writes a fresh part file beside it, named
// ".<name>.<random>.taviro-part.<extension>" (hidden, the real extension
// last so the format stays recognisable), and the finished part replaces the
// target in one rename. So a file that stood at the target is only ever
// replaced by a complete output, never lost to a failed or stopped job.
//
// While the job runs, a free target name is reserved by a placeholder; an
// existing file at the target reserves it by itself and is left untouched.
class JobOutput
{
public:
    // What stands at a free target while its job runs.
    static QByteArray Placeholder() { return QByteArrayLiteral("temp\r\n"); }

    // Reserves the target and creates the part file. Throws TaviroError naming
    // the file that could not be created; nothing is left behind then.
    static JobOutput Reserve(const QString &target);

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
    // a partial one. An unfinished part is never kept.
    void SettleStopped(bool engineFinishedTheFile);

private:
    bool targetIsStillReserved() const;

    QString target_;
    QString part_;
    bool replacesExisting_ = false;
    bool placeholderWritten_ = false;
};

// Whether a file name is one of our part files (for tests and clean-up).
bool IsPartFileName(const QString &fileName);
