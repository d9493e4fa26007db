#include "jobexport.h"

#include "conversion/joboutput.h"
#include "conversion/overwritepolicy.h"
#include "conversion/targetnaming.h"
#include "engine/tffmpeg.h"
#include "protocol/engineswitches.h"
#include "protocol/samefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>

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
    // The run's rule, with a tag that the target decides, so the same jobs
    // export to the same lines; no two targets of one export share a part.
    const QByteArray digest =
        QCryptographicHash::hash(target.toUtf8(), QCryptographicHash::Sha1).toHex();
    return PartFilePath(target, QString::fromLatin1(digest.left(6)));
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

ExportedJobs ExportJobs(const QVector<JobRow> &rows, const ChosenSettings &settings,
                        const QString &outputFolder, quint8 overwriteRule,
                        const QString &programFolder)
{
    ExportedJobs exported;
    QSet<QString> planned;
    const auto taken = [&planned](const QString &path) {
        return planned.contains(path) || IsNameTaken(path);
    };
    TFFMpeg ffmpeg;
    const QString folder = WithTrailingSeparator(outputFolder);
    for (const JobRow &row : rows) {
        QString target = folder + TargetFileName(row.path, settings.outputExtension);
        if (taken(target)) {
            if (overwriteRule == kSkipAll) {
                exported.skipped << row.path;
                continue;
            }
            // Renamed as the run renames, free also of this export's own
            // targets. Two jobs of one file never share a target, whatever
            // the rule: they would run at once and write one part file.
            if (overwriteRule == kAutoNameAll || planned.contains(target))
                target = MakeAutoName(target, taken);
        }
        if (IsSameFile(QFileInfo(target).filesystemFilePath(),
                       QFileInfo(row.path).filesystemFilePath()))
            target = MakeAutoName(target, taken);
        const QString part = ExportPartFile(target);
        QStringList argv =
            AssembleJobCommand(ffmpeg,
                               MakeJobCommandInput(settings, programFolder, row.path, part,
                                                   row.start, row.duration),
                               false, {})
                .argv;
        argv.insert(1, QString::fromLatin1(kNoInputWatchSwitch.data(),
                                           qsizetype(kNoInputWatchSwitch.size())));
        const QString line = ExportJobLine(row.path, target, part, argv);
        if (line.isEmpty()) {
            exported.unwritable << row.path;
            continue;
        }
        planned.insert(target);
        exported.lines << line;
    }
    return exported;
}
