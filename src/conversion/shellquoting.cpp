/*
 * Builds a shell command line word by word: each argument is quoted alone, then the results are
 * joined.
 */
#include "shellquoting.h"

#include <algorithm>

QString ShellQuoted(const QString &argument)
{
    const auto plain = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
               || QStringView(u"_-./:=+,@%").contains(c);
    };
    // all_of holds for an empty argument, which must still be written as '' or the shell would
    // lose it.
    if (!argument.isEmpty() && std::all_of(argument.begin(), argument.end(), plain))
        return argument;
    QString quoted = argument;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString ShellCommandLine(const QStringList &argv)
{
    QStringList words;
    for (const QString &argument : argv)
        words << ShellQuoted(argument);
    return words.join(u' ');
}
