#include "batchrun.h"

#include "batchprogress.h"
#include "folderwatch.h"
#include "conversion/jobexport.h"
#include "tfrmcommon.h"
#include "base/errors.h"
#include "base/filename.h"
#include "base/inifile.h"
#include "base/regularfile.h"
#include "conversion/joboutput.h"
#include "engine/progress.h"
#include "jobs/folderscan.h"
#include "jobs/joblistmodel.h"
#include "jobs/supportedfiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

// The services of the window's run, but the number of engines from --jobs
// when given. Nothing here writes to config.ini.
class BatchRun::Services : public ConversionServices
{
public:
    Services(const TfrmCommon &common, std::optional<int> jobs) : common_(common), jobs_(jobs) {}
    QString ProgramFolder() const override { return common_.ProgramFolder(); }
    QString ConversionLogFile() const override { return common_.ConversionLogFile(); }
    bool IsLogEnabled() const override { return common_.IsLogEnabled(); }
    int SimultaneousJobsSetting() const override
    {
        return jobs_ ? *jobs_ : common_.SimultaneousJobsSetting();
    }

private:
    const TfrmCommon &common_;
    std::optional<int> jobs_;
};

BatchRun::BatchRun(const BatchOptions &options, TfrmCommon &common, std::FILE *progressOut,
                   QObject *parent)
    : QObject(parent),
      options_(options),
      common_(common),
      services_(std::make_unique<Services>(common, options.jobs)),
      session_(new ConversionSession(*services_, this)),
      progress_(std::make_unique<BatchProgress>(progressOut)),
      library_{common.AppFile(QStringLiteral("profile")), common.ConfigFile(),
               common.FileCodePage()}
{
    // A batch speaks English whatever the window's language: its own words
    // are English, and so are those it borrows from the window's file.
    const IniDocument words =
        IniDocument::fromFile(common.AppFile(QStringLiteral("language/en.ini")));
    const QString section = QStringLiteral("frmMain");
    for (const auto &[key, field] : SessionTexts::LanguageKeys())
        session_->texts().*field = words.readString(section, QString::fromLatin1(key));
    for (const auto &[key, status] : JobListModel::StatusCaptionKeys())
        session_->jobs()->setStatusCaption(status,
                                           words.readString(section, QString::fromLatin1(key)));

    connect(session_, &ConversionSession::jobStarted, this, [this](int index) {
        current_ = session_->jobs()->row(index).path;
        progress_->update(done_, session_->jobs()->count(), percent_, runTimeLeft_, current_);
    });
    connect(session_, &ConversionSession::timeLeftChanged, this,
            [this](const QString &, const QString &runText, double fraction) {
                // With several engines the last job begun stands for them.
                if (const int shown = session_->ShownJob(); shown >= 0)
                    current_ = session_->jobs()->row(shown).path;
                percent_ = int(fraction * 100);
                runTimeLeft_ = runText;
                progress_->update(done_, session_->jobs()->count(), percent_, runTimeLeft_,
                                  current_);
            });
    connect(session_, &ConversionSession::jobFinished, this, &BatchRun::onJobFinished);
    connect(session_, &ConversionSession::errorOccurred, this, [this](const QString &text) {
        runError_ = text;
        tell(text);
    });
    // Never asked while a rule for every file is set; should it come all the
    // same, nobody is there to answer: the job is skipped.
    connect(session_, &ConversionSession::overwriteQuestionAsked, this,
            [this] { session_->answerOverwrite(0); }, Qt::QueuedConnection);
    // A run whose jobs are all skipped ends within RunJobList already.
    connect(session_, &ConversionSession::runEnded, this, [this] {
        runEnded_ = true;
        QMetaObject::invokeMethod(this, &BatchRun::onRunEnded, Qt::QueuedConnection);
    });
    connect(session_, &ConversionSession::enginesFinished, this, [this] {
        if (runEnded_ && session_->FinishingEngines() == 0)
            conclude();
    }, Qt::QueuedConnection);
}

BatchRun::~BatchRun()
{
    // The session ends its run while the services it reads are still here.
    delete session_;
}

void BatchRun::tell(const QString &text)
{
    progress_->line(QStringLiteral("taviro: ") + text);
}

int BatchRun::Start()
{
    clock_.start();
    if (!chooseProfile())
        return kBatchUsage;
    if (options_.mode == BatchOptions::Mode::Watch)
        return startWatch();
    if (!collectJobs())
        return kBatchUsage;
    // An interrupt while the folders were read ends the batch here.
    QCoreApplication::processEvents();
    if (interrupted_)
        return 128 + interrupted_;
    if (options_.mode == BatchOptions::Mode::ExportJobs) {
        // The jobs make their folder where they run; nothing is made here.
        outputFolder_ = outputFolderOption();
        return exportJobs();
    }
    if (!prepareOutputFolder())
        return kBatchFailed;
    if (session_->jobs()->count() == 0) {
        progress_->line(QStringLiteral("Nothing to convert."));
        return exitStatus();
    }
    runTimeLeft_ = session_->texts().estimating;
    session_->setOverwriteChoice(options_.overwrite);
    session_->setTargetNaming(options_.naming);
    session_->setResumeAll(options_.resume);
    session_->RunJobList(settings_, outputFolder_);
    // Either the run goes on or its end is on its way; else it could not
    // begin (the error is told).
    return !session_->IsSettled() || runEnded_ ? -1 : kBatchFailed;
}

bool BatchRun::chooseProfile()
{
    const QString &wanted = options_.profile;
    QString path;
    QStringList faults;
    // A profile file when it is one (or is named like one); else a name,
    // which may hold a "/" ("MP4 Video (H.264/AAC)").
    if (!wanted.isEmpty() && (QFileInfo(wanted).isFile()
                              || wanted.endsWith(QStringLiteral(".pf"), Qt::CaseInsensitive))) {
        path = wanted;
        if (!QFileInfo(path).isFile()) {
            tell(QStringLiteral("no profile file %1").arg(path));
            return false;
        }
    } else {
        const QList<ListedProfile> profiles = ListLibraryProfiles(library_, faults);
        QList<ListedProfile> matches;
        for (const ListedProfile &p : profiles) {
            const QString stem = QFileInfo(p.path).completeBaseName();
            static const QRegularExpression number(QStringLiteral("^[0-9]+_"));
            const QString bare = QString(stem).remove(number);
            if (wanted.isEmpty() || p.name.compare(wanted, Qt::CaseInsensitive) == 0
                || stem.compare(wanted, Qt::CaseInsensitive) == 0
                || bare.compare(wanted, Qt::CaseInsensitive) == 0)
                matches << p;
            if (wanted.isEmpty())
                break;
        }
        if (matches.size() != 1) {
            for (const QString &fault : faults)
                tell(fault);
            if (matches.isEmpty() && wanted.isEmpty())
                tell(QStringLiteral("no profile in %1").arg(library_.folder));
            else if (matches.isEmpty())
                tell(QStringLiteral("no profile named \"%1\" (taviro --list-profiles shows them)")
                         .arg(wanted));
            else
                tell(QStringLiteral("more than one profile is named \"%1\"; give its file instead")
                         .arg(wanted));
            return false;
        }
        path = matches.first().path;
    }
    try {
        settings_ = ProfileSettings(LoadLibraryProfile(library_, path));
    } catch (const TaviroError &e) {
        tell(e.text());
        return false;
    }
    return true;
}

bool BatchRun::collectJobs()
{
    // Qt reads a name that is not UTF-8 as another one, which cannot be opened.
    const auto leaveOutUndecodable = [this](const QString &shown) {
        tell(QStringLiteral("%1: the name is not valid UTF-8, which Taviro cannot open; left out "
                            "(renamed, the file can be converted)")
                 .arg(shown));
        ++leftOut_;
    };
    for (const QString &input : std::as_const(options_.inputs)) {
        if (HasUndecodedBytes(input)) {
            leaveOutUndecodable(ShownFileName(input));
            continue;
        }
        const QFileInfo info(input);
        const QString path = QDir::toNativeSeparators(info.absoluteFilePath());
        if (!info.exists()) {
            tell(QStringLiteral("no such file or folder: %1").arg(input));
            return false;
        }
        if (info.isDir()) {
            // The batch's own outputs are never its sources.
            FolderScan scan(path, options_.recursive, options_.extension, outputFolderOption());
            QStringList found;
            while (scan.Step(QDeadlineTimer(QDeadlineTimer::Forever), found)) {
            }
            addJobFiles(found, path);
            for (const QString &name : scan.UndecodableNames())
                leaveOutUndecodable(name);
        } else if (WithoutSpecialFiles({path}).isEmpty()) {
            tell(QStringLiteral("%1 is not a regular file; left out").arg(input));
            ++leftOut_;
        } else if (!IsSupportedJobFile(path)) {
            tell(QStringLiteral("%1 is not a file Taviro converts; left out").arg(input));
            ++leftOut_;
        } else {
            addJobFiles({path}, QString());
        }
    }
    return true;
}

void BatchRun::addJobFiles(const QStringList &paths, const QString &root)
{
    JobListModel *jobs = session_->jobs();
    const int first = jobs->count();
    jobs->AddJobFiles(paths, root);
    for (int i = first; i < jobs->count(); ++i)
        jobs->SetJobTimes(i, options_.start, options_.duration);
}

QString BatchRun::outputFolderOption() const
{
    return QDir::toNativeSeparators(
        QDir(options_.outputFolder.isEmpty() ? QDir::currentPath() : options_.outputFolder)
            .absolutePath());
}

bool BatchRun::prepareOutputFolder()
{
    outputFolder_ = outputFolderOption();
    if (!QDir().mkpath(outputFolder_)) {
        tell(QStringLiteral("cannot make the output folder %1").arg(outputFolder_));
        return false;
    }
    // Every job would fail alike; say it once, before any engine starts.
    QTemporaryFile probe(QDir(outputFolder_).filePath(QStringLiteral(".taviro-check-XXXXXX")));
    if (!probe.open()) {
        tell(QStringLiteral("cannot write to the output folder %1: %2")
                 .arg(outputFolder_, probe.errorString()));
        return false;
    }
    return true;
}

int BatchRun::exportJobs()
{
    const ExportedJobs exported =
        ExportJobs(session_->jobs()->rows(), settings_, outputFolder_, options_.overwrite,
                   common_.ProgramFolder(), options_.naming);
    for (const QString &source : exported.skipped)
        progress_->line(QStringLiteral("Skipped (the target exists): %1").arg(source));
    for (const QString &source : exported.unwritable)
        tell(QStringLiteral("%1: a path with a tab or a line break cannot be exported").arg(source));
    const QByteArray bytes = exported.lines.isEmpty()
                                 ? QByteArray()
                                 : (exported.lines.join(u'\n') + u'\n').toUtf8();
    if (options_.exportFile == u"-") {
        // A full disk or a closed pipe shows only at the flush: each step is
        // checked, or the job list would be lost with a success.
        errno = 0;
        const bool written =
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
        if (!written || std::fflush(stdout) != 0 || std::ferror(stdout)) {
            tell(QStringLiteral("cannot write the jobs to the standard output: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno ? errno : EIO))));
            return kBatchFailed;
        }
    } else if (QFileInfo::exists(options_.exportFile) && !QFileInfo(options_.exportFile).isFile()) {
        // A pipe or a device (/dev/stdout, a FIFO) is written into, not replaced.
        QFile file(options_.exportFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
            || file.write(bytes) != bytes.size() || !file.flush()) {
            tell(QStringLiteral("cannot write %1: %2").arg(options_.exportFile, file.errorString()));
            return kBatchFailed;
        }
    } else {
        QSaveFile file(options_.exportFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
            || !file.commit()) {
            tell(QStringLiteral("cannot write %1: %2").arg(options_.exportFile, file.errorString()));
            return kBatchFailed;
        }
        progress_->line(QStringLiteral("%1 jobs written to %2")
                            .arg(exported.lines.size())
                            .arg(options_.exportFile));
    }
    return exported.unwritable.size() + leftOut_ > 0 ? kBatchFailed : kBatchConverted;
}

void BatchRun::onJobFinished(int index, RunDriver::Outcome)
{
    ++done_;
    const JobRow &row = session_->jobs()->row(index);
    progress_->line(QStringLiteral("[%1/%2] %3: %4")
                        .arg(done_)
                        .arg(session_->jobs()->count())
                        .arg(row.path, session_->jobs()->StatusText(row.state)));
}

void BatchRun::onRunEnded()
{
    // Stopped engines finish their files, within their limits, before the
    // batch ends; the event loop goes on meanwhile, so a second interrupt
    // is heard.
    if (session_->FinishingEngines() > 0)
        return;
    if (isWatching() && !interrupted_ && !watchEnding_)
        onWatchRunEnded();
    else
        conclude();
}

void BatchRun::conclude()
{
    if (std::exchange(concluded_, true))
        return;
    if (isWatching())
        settleStoppedWatchJobs();
    // What a crash left here and what an engine of an earlier batch was still
    // finishing when this one began: gone now, unless a live run holds it.
    if (!outputFolder_.isEmpty())
        RemoveLeftovers(outputFolder_);
    progress_->finish();
    const RunCounts counts = runCounts();
    QStringList parts;
    parts << QStringLiteral("%1 converted").arg(counts.converted);
    const std::pair<int, const char *> more[] = {
        {counts.incomplete, "incomplete"}, {counts.failed, "failed"},
        {counts.skipped, "skipped"},       {counts.stopped, "stopped"},
    };
    for (const auto &[count, word] : more) {
        if (count > 0)
            parts << QStringLiteral("%1 %2").arg(count).arg(QLatin1String(word));
    }
    const qint64 seconds = (clock_.elapsed() + 500) / 1000;
    progress_->line(QStringLiteral("%1 in %2; output in %3")
                        .arg(parts.join(QStringLiteral(", ")),
                             seconds < 60 ? QStringLiteral("%1 s").arg(seconds)
                                          : SecondsToTimeText(seconds),
                             outputFolder_));
    emit finished(exitStatus());
}

int BatchRun::exitStatus() const
{
    if (interrupted_)
        return 128 + interrupted_;
    if (!runError_.isEmpty() || leftOut_ > 0)
        return kBatchFailed;
    const RunCounts counts = session_->Counts();
    return counts.converted + counts.skipped == session_->jobs()->count() ? kBatchConverted
                                                                           : kBatchFailed;
}

void BatchRun::Interrupt(int signalNumber)
{
    if (interrupted_) {
        // Asked twice: no more waiting for the engines to finish their files.
        session_->StopNow();
        return;
    }
    interrupted_ = signalNumber;
    if (session_->IsRunActive()) {
        tell(QStringLiteral("stopping; the running conversions finish their files"));
        session_->StopConversion();
    } else if (isWatching()) {
        // Between two turns: nothing to wait for, unless a turn's end is on
        // its way, which concludes by itself.
        QMetaObject::invokeMethod(this, [this] {
            if (session_->IsSettled() && session_->FinishingEngines() == 0)
                conclude();
        }, Qt::QueuedConnection);
    }
}

namespace {

#ifdef Q_OS_UNIX
int g_signalPipe[2] = {-1, -1};

void OnSignal(int signalNumber)
{
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}
#endif

int ListProfiles(TfrmCommon &common)
{
    const ProfileLibrary library{common.AppFile(QStringLiteral("profile")), common.ConfigFile(),
                                 common.FileCodePage()};
    QStringList faults;
    const QList<ListedProfile> profiles = ListLibraryProfiles(library, faults);
    QString text;
    for (const ListedProfile &p : profiles)
        text += QStringLiteral("%1\t%2\t%3\n")
                    .arg(QFileInfo(p.path).completeBaseName(), p.extension, p.name);
    PrintText(stdout, text);
    for (const QString &fault : faults)
        PrintText(stderr, QStringLiteral("taviro: ") + fault + u'\n');
    return profiles.isEmpty() ? kBatchFailed : kBatchConverted;
}

} // namespace

int RunCommandLine(const QStringList &arguments, TfrmCommon &common)
{
    const BatchParse parsed = ParseBatchArguments(arguments);
    if (!parsed.error.isEmpty()) {
        PrintText(stderr, QStringLiteral("taviro: %1\n%2Try \"taviro --help\" for more.\n")
                          .arg(parsed.error, BatchSynopsis()));
        return kBatchUsage;
    }
    switch (parsed.options.mode) {
    case BatchOptions::Mode::Help: PrintText(stdout, BatchHelp()); return kBatchConverted;
    case BatchOptions::Mode::Version:
        PrintText(stdout, QStringLiteral("taviro %1\n").arg(QCoreApplication::applicationVersion()));
        return kBatchConverted;
    case BatchOptions::Mode::ListProfiles: return ListProfiles(common);
    case BatchOptions::Mode::Run:
    case BatchOptions::Mode::ExportJobs:
    case BatchOptions::Mode::Watch: break;
    }

    BatchRun batch(parsed.options, common, stderr);
#ifdef Q_OS_UNIX
    // An interrupt stops the run as the window's Stop does; the signal only
    // writes a byte, the event loop does the rest.
    std::unique_ptr<QSocketNotifier> interrupts;
    // Nobody reading the progress any more is no reason to lose the run.
    std::signal(SIGPIPE, SIG_IGN);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        interrupts = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(interrupts.get(), &QSocketNotifier::activated, &batch, [&batch] {
            char byte = 0;
            if (::read(g_signalPipe[0], &byte, 1) == 1)
                batch.Interrupt(byte);
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
            // A signal ignored by whoever started us (nohup, a background
            // job) stays ignored.
            struct sigaction before {};
            if (sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                continue;
            sigaction(signalNumber, &action, nullptr);
        }
    }
#endif
    int status = batch.Start();
    if (status == kBatchUsage)
        PrintText(stderr, BatchSynopsis() + QStringLiteral("Try \"taviro --help\" for more.\n"));
    if (status < 0) {
        QObject::connect(&batch, &BatchRun::finished, QCoreApplication::instance(),
                         [](int exitStatus) { QCoreApplication::exit(exitStatus); });
        status = QCoreApplication::exec();
    }
    return status;
}
