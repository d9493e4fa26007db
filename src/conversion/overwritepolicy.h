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

// The path to write a job's output to, or empty to skip the job. When a file
// exists and no answer is remembered, ask() shows the question and returns the
// dialog's code.
QString ResolveTargetPath(const QString &path, quint8 &overwriteChoice,
                          const std::function<quint8()> &ask);
