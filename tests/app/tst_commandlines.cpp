// The engine's command lines of every shipped profile, as the window's run,
// the batch and the export write them, against the lines kept beside this
// test: whatever moves inside the program, what reaches the engine stays.
//
// TAVIRO_UPDATE_COMMAND_LINES=1 writes the kept lines anew (when a change of
// them is meant).
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "conversion/conversionsession.h"
#include "jobs/joblistmodel.h"
#include "jobs/settingspanel.h"
#include "protocol/enginefiles.h"
#include "support/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// The order by name fixes the order of the sections in the kept file. Each stem serves both as the
// value of --profile and as the key that finds the entry in the window's format list.
QStringList ProfileStems()
{
    QStringList stems;
    const QDir folder(SourceDir() + QStringLiteral("/data/profile"));
    for (const QString &name : folder.entryList({QStringLiteral("*.pf")}, QDir::Files, QDir::Name))
        stems << QFileInfo(name).completeBaseName();
    return stems;
}

QString KeptFile()
{
    return SourceDir() + QStringLiteral("/tests/app/commandlines.txt");
}

} // namespace

// For each profile and each timing, the same sources go through the batch, the window and the
// export. Batch and window must agree line for line, and their lines and the export's are then
// compared with the kept file. All runs share one app folder, one work folder and one log.
class TestCommandLines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameAsKept();

private:
    // Swaps what differs between runs or machines for fixed marks, so that lines can be compared
    // as plain text.
    QString normalised(QString text) const;
    // The command lines the last run wrote into its log.
    QStringList loggedCommands() const;
    QStringList batchLines(const QString &stem, const QStringList &times);
    QStringList exportLines(const QString &stem, const QStringList &times);
    QStringList windowLines(const QString &stem, const QStringList &times);

    std::unique_ptr<TempAppFolder> app_;
    QTemporaryDir work_;
    // In the order the jobs are added, which is also the order of the commands compared.
    QStringList sources_;
};

void TestCommandLines::initTestCase()
{
    QVERIFY(work_.isValid());
    app_ = std::make_unique<TempAppFolder>();
    app_->copyFromBuild("taviro");
    QVERIFY(QFile::copy(QStringLiteral(FAKE_ENGINE), app_->file(kEngineFileName)));
    QDir().mkpath(work_.filePath("out"));
    // The log has to be on, as loggedCommands() reads the commands from it. One job at a time
    // keeps them in the order of the sources.
    app_->writeConfig("[setting]\ndisplayHelpDialog=0\nlogfile=1\nsimultaneousJobs=1\noutputFolder="
                      + work_.filePath("out").toUtf8() + "\n");
    // The stand-in engine reads its script from the source: each job ends well.
    QDir().mkpath(work_.filePath("in"));
    // The space and the apostrophe make the quoting of file names part of what is compared.
    for (const char *name : {"clip.avi", "two words.mkv", "it's a song.mp3"}) {
        const QString path = work_.filePath(QStringLiteral("in/") + name);
        WriteFileBytes(path, "target converted");
        sources_ << path;
    }
    // Answers message boxes without a user, so a window run does not stop at one.
    SetMessageBoxResponder([](const QString &, QMessageBox::StandardButtons) { return QMessageBox::No; });
}

void TestCommandLines::cleanupTestCase()
{
    SetMessageBoxResponder({});
}

QString TestCommandLines::normalised(QString text) const
{
    text.replace(app_->path(), QStringLiteral("%APP%/"));
    text.replace(work_.path(), QStringLiteral("%WORK%"));
    // A part file's tag is new at every run (or the target's hash in an export).
    static const QRegularExpression tag(QStringLiteral("\\.[a-z0-9]{6}\\.taviro-part"));
    // For example, "clip.k3x9ab.taviro-part" becomes "clip.TAG.taviro-part".
    text.replace(tag, QStringLiteral(".TAG.taviro-part"));
    return text;
}

QStringList TestCommandLines::loggedCommands() const
{
    QStringList commands;
    const QString engine = app_->file(kEngineFileName);
    // An entry counts as a command if it begins with the engine's path, bare or after an opening
    // quote; other log entries are passed over.
    for (const QString &entry : QString::fromUtf8(ReadFileBytes(app_->file("logFile.txt"))).split("\r\n")) {
        if (entry.startsWith(engine) || entry.startsWith(u'"' + engine))
            commands << normalised(entry);
    }
    return commands;
}

QStringList TestCommandLines::batchLines(const QString &stem, const QStringList &times)
{
    // Output of the run before must not be there when this one starts.
    QDir(work_.filePath("out")).removeRecursively();
    QProcess program;
    program.start(app_->file("taviro"), QStringList{"--batch", "--profile", stem, "--output", work_.filePath("out")}
                                            + times + sources_);
    // With its standard input closed, the program meets end of file instead of waiting for input.
    program.closeWriteChannel();
    // A failed run only warns here, with the program's own error text; the verdict is left to the
    // comparisons in sameAsKept().
    if (!program.waitForFinished(60000) || program.exitCode() != 0)
        qWarning("%s", program.readAllStandardError().constData());
    return loggedCommands();
}

QStringList TestCommandLines::exportLines(const QString &stem, const QStringList &times)
{
    QDir(work_.filePath("out")).removeRecursively();
    QProcess program;
    // The export goes to standard output, so its lines are taken from there and not from the log.
    program.start(app_->file("taviro"), QStringList{"--batch", "--export-jobs", "-", "--profile", stem,
                                                    "--output", work_.filePath("out")}
                                            + times + sources_);
    program.closeWriteChannel();
    if (!program.waitForFinished(60000) || program.exitCode() != 0)
        qWarning("%s", program.readAllStandardError().constData());
    QStringList lines;
    for (const QString &line : QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        lines << normalised(line);
    return lines;
}

QStringList TestCommandLines::windowLines(const QString &stem, const QStringList &times)
{
    QDir(work_.filePath("out")).removeRecursively();
    QDir().mkpath(work_.filePath("out"));
    StartedMainWindow started = StartMainWindow(*app_);
    TfrmMain &main = *started.main;
    QComboBox *formats = FindControl<QComboBox>(&main, "ComboBoxFormatSelect");
    for (int i = 0; i < formats->count(); ++i) {
        if (QFileInfo(formats->itemData(i).toString()).completeBaseName() == stem) {
            formats->setCurrentIndex(i);
            // Called directly, so the chosen profile is applied without relying on a signal from
            // the box.
            FindControl<SettingsPanel>(&main, "settingsPanel")->ComboBoxFormatSelectChange();
        }
    }
    JobListModel *jobs = main.session()->jobs();
    jobs->ClearJobs();
    for (const QString &source : sources_)
        jobs->AddJobFile(source);
    if (!times.isEmpty()) {
        // Positions 1 and 3 are the values behind --start and --duration, here 00:01:05 and
        // 00:00:30. A timing that is not empty must keep this layout of four entries.
        for (int i = 0; i < jobs->count(); ++i)
            jobs->SetJobTimes(i, times.at(1), times.at(3));
    }
    FindControl<QAction>(&main, "ActionConvertNow")->trigger();
    // Waiting this way keeps the event loop running, which the window's run needs to move on; the
    // log is read only afterwards.
    if (!QTest::qWaitFor([&] { return main.session()->IsSettled(); }, 30000))
        qWarning("the run of %s did not settle", qPrintable(stem));
    const QStringList lines = loggedCommands();
    jobs->ClearJobs();
    main.close();
    return lines;
}

void TestCommandLines::sameAsKept()
{
    // Each profile runs once over the whole source and once with a cut.
    const QList<QStringList> timings{{}, {"--start", "00:01:05", "--duration", "00:00:30"}};
    QStringList actual;
    const QStringList stems = ProfileStems();
    QVERIFY(!stems.isEmpty());
    for (const QString &stem : stems) {
        for (const QStringList &times : timings) {
            // Without times the heading would end in a space; trimming leaves "## " and the stem.
            const QString heading = QStringLiteral("## %1 %2").arg(stem, times.join(u' ')).trimmed();
            const QStringList batch = batchLines(stem, times);
            // One command per source is expected, so a missing or additional log line already
            // stops the test here.
            QCOMPARE(batch.size(), sources_.size());
            // The window and the batch give a job the same command.
            QCOMPARE(windowLines(stem, times), batch);
            actual << heading << QStringLiteral("# run") << batch << QStringLiteral("# export")
                   << exportLines(stem, times);
        }
    }
    const QByteArray text = (actual.join(u'\n') + u'\n').toUtf8();
    // The comparison below still runs after an update, then against the file just written.
    if (qEnvironmentVariableIntValue("TAVIRO_UPDATE_COMMAND_LINES") == 1)
        WriteFileBytes(KeptFile(), text);
    const QStringList kept = QString::fromUtf8(ReadFileBytes(KeptFile())).split(u'\n', Qt::SkipEmptyParts);
    // Equal sizes keep the index below within both lists; comparing line by line makes a failure
    // show the first line that differs.
    QCOMPARE(actual.size(), kept.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        QCOMPARE(actual.at(i), kept.at(i));
}

QTEST_MAIN(TestCommandLines)
#include "tst_commandlines.moc"
