#pragma once

#include <QString>
#include <functional>

// The answer to the file-exists question. 0 also means "nothing remembered":
// the question is asked. The answers for all files (2, 4, 6) are remembered
// until the program ends; 3 and 5 decide one job only.
enum OverwriteCode : quint8 {
    kOverwriteAsk = 0,
    kSkipAll = 2,
    kOverwriteOne = 3,
    kOverwriteAll = 4,
    kAutoNameOne = 5,
    kAutoNameAll = 6,
};

// The first name in the sequence path, path + "(1)" + extension, ... at which
// no file exists. The marker is always "(1)", added after the whole name.
QString MakeAutoName(const QString &path);
// The same sequence, free of the names taken() says are in use (files, and
// names a caller has handed out itself).
QString MakeAutoName(const QString &path, const std::function<bool(const QString &)> &taken);
// Whether a file, or a link (also a dangling one), stands at path. A
// placeholder of ours left by a job that has ended (a crash) counts as free.
bool IsNameTaken(const QString &path);

// Whether the file-exists question must be asked before a job writes path: a
// file (or a link) stands there, not a leftover placeholder of ours, and no
// answer is remembered.
bool NeedsOverwriteAnswer(const QString &path, quint8 overwriteChoice);

// For a target where a file stands: the path to write the job's output to,
// or empty to skip the job, by the answer in overwriteChoice (remembered, or
// just given). An answer for one job only is forgotten again.
// A new name is the first of the auto-name sequence that taken() does not
// say is in use.
QString ApplyOverwriteChoice(const QString &path, quint8 &overwriteChoice,
                             const std::function<bool(const QString &)> &taken = IsNameTaken);

// Both at once: the path to write a job's output to, or empty to skip the
// job. When a file exists and no answer is remembered, ask() gives the
// answer code; ask may be empty where NeedsOverwriteAnswer is false.
QString ResolveTargetPath(const QString &path, quint8 &overwriteChoice,
                          const std::function<quint8()> &ask);
