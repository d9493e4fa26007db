#include "jobexport.h"

#include "joboutput.h"
#include "targetplanner.h"
#include "engine/tffmpeg.h"
#include "protocol/engineswitches.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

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
                        const QString &programFolder, const TargetNaming &naming)
{
    ExportedJobs exported;
    // The jobs may run at once on the farm: no two share a target.
    TargetPlanner planner(outputFolder, settings.outputExtension, TargetPlanner::Names::Distinct,
                          naming);
    TFFMpeg ffmpeg;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const JobRow &row = rows.at(i);
        quint8 rule = overwriteRule;
        const QString target = planner.Settle(
            row.path, planner.Target(NamedSource{row.path, row.root, int(i) + 1, int(rows.size())}),
            rule);
        if (target.isEmpty()) {
            exported.skipped << row.path;
            continue;
        }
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
        planner.Claim(target);
        exported.lines << line;
    }
    return exported;
}
