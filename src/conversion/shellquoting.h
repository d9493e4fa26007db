#pragma once

#include <QString>
#include <QStringList>

// One argument written so that a POSIX shell reads it back as it was: bare
// when it holds only characters no shell treats specially, else in single
// quotes (a quote inside as '\'').
QString ShellQuoted(const QString &argument);

// A whole argument list, each quoted, separated by blanks.
QString ShellCommandLine(const QStringList &argv);
