#include "batchrun.h"

#include "jobexport.h"
#include "tfrmcommon.h"
#include "base/errors.h"
#include "base/inifile.h"
#include "base/regularfile.h"
#include "conversion/overwritepolicy.h"
#include "conversion/targetnaming.h"
#include "engine/progress.h"
#include "engine/tffmpeg.h"
#include "jobs/folderscan.h"
#include "jobs/joblistmodel.h"
#include "jobs/supportedfiles.h"
#include "protocol/engineswitches.h"
#include "protocol/samefile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QTimer>

#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

void Print(std::FILE *out, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
}

} // namespace

// The progress on the standard error: on a terminal one bar line, redrawn in
// place, with the lines of finished jobs above it; elsewhere (a log file, a
// pipe) a plain line whenever something shown has changed.
class BatchProgress
{
public:
    explicit BatchProgress(std::FILE *out) : out_(out)
    {
#ifdef Q_OS_UNIX
        terminal_ = ::isatty(::fileno(out)) == 1;
#endif
    }

    void update(int done, int total, int percent, const QString &timeLeft, const QString &current)
    {
        const QString name = QFileInfo(current).fileName();
        if (!terminal_) {
            const QString line = QStringLiteral("%1% %2/%3 %4 %5")
                                     .arg(percent)
                                     .arg(done)
                                     .arg(total)
                                     .arg(name, timeLeft);
            if (line != lastLine_)
                Print(out_, line + u'\n');
            lastLine_ = line;
            return;
        }
        constexpr int kBarWidth = 24;
        const int filled = percent * kBarWidth / 100;
        QString line = u'[' + QString(filled, u'#') + QString(kBarWidth - filled, u'-')
                       + QStringLiteral("] %1% %2/%3 %4 %5")
                             .arg(percent, 3)
                             .arg(done)
                             .arg(total)
                             .arg(timeLeft, name);
        line.truncate(std::max(20, columns() - 1));
        if (line == lastLine_)
            return;
        const qsizetype pad = std::max<qsizetype>(0, lastLine_.size() - line.size());
        Print(out_, u'\r' + line + QString(pad, u' '));
        lastLine_ = line;
    }

    // A line that stays, above the bar.
    void line(const QString &text)
    {
        clearBar();
        Print(out_, text + u'\n');
        if (!terminal_)
            lastLine_.clear();
    }

    void finish() { clearBar(); }

private:
    void clearBar()
    {
        if (terminal_ && !lastLine_.isEmpty()) {
            Print(out_, u'\r' + QString(lastLine_.size(), u' ') + u'\r');
            lastLine_.clear();
        }
    }

    int columns() const
    {
#ifdef Q_OS_UNIX
        winsize size{};
        if (::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
            return size.ws_col;
#endif
        return 80;
    }

    std::FILE *out_;
    bool terminal_ = false;
    QString lastLine_;
};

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
      out_(progressOut),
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
                const int running = session_->runDriver()->CurrentJob();
                if (running >= 0 && session_->runDriver()->SimultaneousJobs() == 1)
                    current_ = session_->jobs()->row(running).path;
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
}

BatchRun::~BatchRun() = default;

void BatchRun::tell(const QString &text)
{
    progress_->line(QStringLiteral("taviro: ") + text);
}

int BatchRun::Start()
{
    clock_.start();
    if (!chooseProfile())
        return kBatchUsage;
    if (!collectJobs())
        return kBatchUsage;
    if (!prepareOutputFolder())
        return kBatchFailed;
    if (options_.mode == BatchOptions::Mode::ExportJobs)
        return exportJobs();
    if (session_->jobs()->count() == 0) {
        progress_->line(QStringLiteral("Nothing to convert."));
        return exitStatus();
    }
    runTimeLeft_ = session_->texts().estimating;
    session_->runDriver()->setOverwriteChoice(options_.overwrite);
    session_->RunJobList(settings_, outputFolder_);
    // Either the run goes on or its end is on its way; else it could not
    // begin (the error is told).
    return session_->IsRunActive() || runEnded_ ? -1 : kBatchFailed;
}

bool BatchRun::chooseProfile()
{
    const QString &wanted = options_.profile;
    QString path;
    QStringList faults;
    if (!wanted.isEmpty() && (wanted.contains(u'/') || wanted.contains(QDir::separator())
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
    JobListModel *jobs = session_->jobs();
    for (const QString &input : std::as_const(options_.inputs)) {
        const QFileInfo info(input);
        const QString path = QDir::toNativeSeparators(info.absoluteFilePath());
        if (!info.exists()) {
            tell(QStringLiteral("no such file or folder: %1").arg(input));
            return false;
        }
        if (info.isDir()) {
            FolderScan scan(path, options_.recursive, options_.extension);
            QStringList found;
            while (scan.Step(QDeadlineTimer(QDeadlineTimer::Forever), found)) {
            }
            jobs->AddJobFiles(found);
        } else if (WithoutSpecialFiles({path}).isEmpty()) {
            tell(QStringLiteral("%1 is not a regular file; left out").arg(input));
            ++leftOut_;
        } else if (!IsSupportedJobFile(path)) {
            tell(QStringLiteral("%1 is not a file Taviro converts; left out").arg(input));
            ++leftOut_;
        } else {
            jobs->AddJobFile(path);
        }
    }
    for (int i = 0; i < jobs->count(); ++i)
        jobs->SetJobTimes(i, options_.start, options_.duration);
    return true;
}

bool BatchRun::prepareOutputFolder()
{
    const QString folder = options_.outputFolder.isEmpty() ? QDir::currentPath()
                                                           : options_.outputFolder;
    outputFolder_ = QDir::toNativeSeparators(QDir(folder).absolutePath());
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
    QStringList lines;
    QSet<QString> planned;
    TFFMpeg ffmpeg;
    int left = 0;
    const quint8 choice = options_.overwrite;
    const QString folder = WithTrailingSeparator(outputFolder_);
    for (const JobRow &row : session_->jobs()->rows()) {
        QString target = folder + TargetFileName(row.path, settings_.outputExtension);
        const auto taken = [&planned](const QString &path) {
            return planned.contains(path) || QFileInfo::exists(path) || QFileInfo(path).isSymLink();
        };
        if (taken(target)) {
            if (choice == kSkipAll) {
                progress_->line(QStringLiteral("Skipped (the target exists): %1").arg(row.path));
                continue;
            }
            // Renamed as the run renames: "(1)" and the extension after the
            // whole name, until the name is free, also of this export's jobs.
            if (choice == kAutoNameAll) {
                const QString extension = PathExtension(target);
                while (taken(target))
                    target += QStringLiteral("(1)") + extension;
            }
        }
        if (IsSameFile(QFileInfo(target).filesystemFilePath(),
                       QFileInfo(row.path).filesystemFilePath()))
            target = MakeAutoName(target);
        planned.insert(target);
        const QString part = ExportPartFile(target);
        JobCommandInput job;
        job.boxes = settings_.boxes;
        job.outputFormatName = settings_.outputFormatName;
        job.outputExtension = settings_.outputExtension;
        job.hasVideo = settings_.hasVideo;
        job.programFolder = common_.ProgramFolder();
        job.sourcePath = row.path;
        job.targetPath = part;
        job.startText = row.start;
        job.durationText = row.duration;
        QStringList argv = AssembleJobCommand(ffmpeg, job, false, {}).argv;
        argv.insert(1, QString::fromLatin1(kNoInputWatchSwitch.data(),
                                           qsizetype(kNoInputWatchSwitch.size())));
        const QString line = ExportJobLine(row.path, target, part, argv);
        if (line.isEmpty()) {
            tell(QStringLiteral("%1: a path with a tab or a line break cannot be exported")
                     .arg(row.path));
            ++left;
            continue;
        }
        lines << line;
    }
    const QByteArray bytes = lines.isEmpty() ? QByteArray() : (lines.join(u'\n') + u'\n').toUtf8();
    if (options_.exportFile == u"-") {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
    } else {
        QSaveFile file(options_.exportFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
            || !file.commit()) {
            tell(QStringLiteral("cannot write %1: %2").arg(options_.exportFile, file.errorString()));
            return kBatchFailed;
        }
        progress_->line(QStringLiteral("%1 jobs written to %2").arg(lines.size()).arg(options_.exportFile));
    }
    return left + leftOut_ > 0 ? kBatchFailed : kBatchConverted;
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
    // Stopped engines finish their files before the program ends.
    session_->Abort();
    progress_->finish();
    const RunCounts counts = session_->Counts();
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
    if (interrupted_ && session_->IsRunActive()) {
        session_->Abort();
        return;
    }
    interrupted_ = signalNumber;
    if (session_->IsRunActive()) {
        tell(QStringLiteral("stopping; the running conversions finish their files"));
        session_->StopConversion();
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
    Print(stdout, text);
    for (const QString &fault : faults)
        Print(stderr, QStringLiteral("taviro: ") + fault + u'\n');
    return profiles.isEmpty() ? kBatchFailed : kBatchConverted;
}

} // namespace

int RunCommandLine(const QStringList &arguments, TfrmCommon &common)
{
    const BatchParse parsed = ParseBatchArguments(arguments);
    if (!parsed.error.isEmpty()) {
        Print(stderr, QStringLiteral("taviro: %1\n%2Try \"taviro --help\" for more.\n")
                          .arg(parsed.error, BatchSynopsis()));
        return kBatchUsage;
    }
    switch (parsed.options.mode) {
    case BatchOptions::Mode::Help: Print(stdout, BatchHelp()); return kBatchConverted;
    case BatchOptions::Mode::Version:
        Print(stdout, QStringLiteral("taviro %1\n").arg(QCoreApplication::applicationVersion()));
        return kBatchConverted;
    case BatchOptions::Mode::ListProfiles: return ListProfiles(common);
    case BatchOptions::Mode::Run:
    case BatchOptions::Mode::ExportJobs: break;
    }

    BatchRun batch(parsed.options, common, stderr);
#ifdef Q_OS_UNIX
    // An interrupt stops the run as the window's Stop does; the signal only
    // writes a byte, the event loop does the rest.
    std::unique_ptr<QSocketNotifier> interrupts;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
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
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
            sigaction(signalNumber, &action, nullptr);
    }
#endif
    int status = batch.Start();
    if (status == kBatchUsage)
        Print(stderr, BatchSynopsis() + QStringLiteral("Try \"taviro --help\" for more.\n"));
    if (status < 0) {
        QObject::connect(&batch, &BatchRun::finished, QCoreApplication::instance(),
                         [](int exitStatus) { QCoreApplication::exit(exitStatus); });
        status = QCoreApplication::exec();
    }
#ifdef Q_OS_UNIX
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signalNumber, SIG_DFL);
#endif
    return status;
}
