#include "jobexport.h"

#include <QDir>
#include <QFileInfo>

QString ShellQuoted(const QString &argument)
{
    const auto plain = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
               || QStringView(u"_-./:=+,@%").contains(c);
    };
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

QString ExportPartFile(const QString &target)
{
    const QFileInfo info(target);
    const QString suffix = info.suffix();
    QString name = u'.' + info.completeBaseName() + QStringLiteral(".taviro-part");
    if (!suffix.isEmpty())
        name += u'.' + suffix;
    return info.dir().filePath(name);
}

QString ExportJobLine(const QString &source, const QString &target, const QString &partFile,
                      const QStringList &argv)
{
    for (const QString &path : {source, target, partFile}) {
        if (path.contains(u'\t') || path.contains(u'\n') || path.contains(u'\r'))
            return {};
    }
    // The target appears only whole: a failed engine leaves what stood there.
    // On a machine of the farm the target's folder may not be there yet.
    const QString part = ShellQuoted(partFile);
    const QString command = QStringLiteral("mkdir -p -- ")
                            + ShellQuoted(QFileInfo(target).absolutePath()) + QStringLiteral(" && ")
                            + ShellCommandLine(argv) + QStringLiteral(" && mv -f -- ") + part
                            + u' ' + ShellQuoted(target) + QStringLiteral(" || { rm -f -- ")
                            + part + QStringLiteral("; false; }");
    return source + u'\t' + target + u'\t' + command;
}
