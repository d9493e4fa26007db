// Arbitrary command lines (arguments separated by NUL bytes, each read as
// main() reads its arguments): parsing never crashes; accepted options are
// within their ranges, carry no bytes Qt cannot name, and a target template
// taken names files below the output folder only; a window start's paths
// are absolute.
#include "app/batchoptions.h"

#include "base/filename.h"
#include "conversion/overwritepolicy.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

namespace {

// A relative path of plain components: nothing that leaves the folder. A
// backslash separates folders on Windows only; elsewhere it is a character a
// source's name may hold, and the target keeps it.
bool StaysBelow(const QString &relative)
{
    if (relative.isEmpty() || relative.startsWith(u'/'))
        return false;
#ifdef Q_OS_WIN
    if (relative.contains(u'\\'))
        return false;
#endif
    const QStringList parts = relative.split(u'/');
    for (const QString &part : parts) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList arguments;
    if (size > 0) {
        const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
        for (const QByteArray &argument : bytes.split('\0'))
            arguments << DecodeFileName(argument);
    }

    const BatchParse parsed = ParseBatchArguments(arguments);
    const BatchOptions &o = parsed.options;
    if (HasUndecodedBytes(parsed.error))
        abort();
    qsizetype from = 0;
    for (const QString &input : o.inputs) {
        from = arguments.indexOf(input, from);
        if (from < 0)
            abort();
        ++from;
    }
    using Mode = BatchOptions::Mode;
    // --help and --version answer whatever else is given: nothing more is used.
    if (parsed.error.isEmpty() && o.mode != Mode::Help && o.mode != Mode::Version) {
        if ((o.mode == Mode::Run || o.mode == Mode::ExportJobs) && o.inputs.isEmpty())
            abort();
        if (o.mode == Mode::Watch && (o.watchFolder.isEmpty() || !o.inputs.isEmpty()))
            abort();
        if (o.mode == Mode::ListProfiles && !o.inputs.isEmpty())
            abort();
        if (o.jobs && (*o.jobs < 0 || *o.jobs > 8))
            abort();
        if (o.overwrite != kSkipAll && o.overwrite != kOverwriteAll && o.overwrite != kAutoNameAll)
            abort();
        if (!IsJobTimeText(o.start) || (!o.duration.isEmpty() && !IsJobTimeText(o.duration)))
            abort();
        if (o.extension.isEmpty() || o.extension.startsWith(u'.'))
            abort();
        for (const QString &value : {o.profile, o.outputFolder, o.exportFile, o.watchFolder,
                                     o.extension, o.naming.pattern}) {
            if (HasUndecodedBytes(value))
                abort();
        }
        // The sources as a run has them: absolute and clean, the first one
        // found below the second, a folder given.
        if (!o.inputs.isEmpty() && !o.naming.IsDefault()) {
            const QDir current(QStringLiteral("/work/in"));
            NamedSource source{QDir::cleanPath(current.absoluteFilePath(o.inputs.first()))};
            if (o.inputs.size() > 1)
                source.root = QDir::cleanPath(current.absoluteFilePath(o.inputs.at(1)));
            source.number = int(o.inputs.size());
            source.count = int(o.inputs.size()) * 10;
            const QString target =
                TargetRelativePath(o.naming, source, QStringLiteral("mp4"), QDate(2026, 12, 14));
            if (!StaysBelow(target))
                abort();
        }
    }
    if (IsWindowRun(arguments)) {
        const QStringList paths = WindowStartPaths(arguments);
        if (paths.size() > arguments.size())
            abort();
        for (const QString &path : paths) {
            if (!QDir::isAbsolutePath(path))
                abort();
        }
    }
    return 0;
}
