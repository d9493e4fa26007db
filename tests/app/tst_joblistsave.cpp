// The job list kept across starts of the program: saved on each change,
// restored with each job's last state, kept through a killed process, a
// broken file set aside, gone files shown missing and passed over by a run,
// and the converted jobs taken off the list.
#include "enginesupport.h"
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "conversion/conversionsession.h"
#include "conversion/resumerecord.h"
#include "jobs/joblistmodel.h"
#include "jobs/jobliststore.h"
#include "jobs/mediacache.h"
#include "jobs/mediaprobe.h"
#include "jobs/settingspanel.h"
#include "protocol/enginefiles.h"
#include "protocol/fileinuse.h"
#include "support/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>

class TestJobListSave : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listComesBackAfterARestart();
    void aKilledProgramLosesNoList();
    void aFolderJobKeepsItsRoot();
    void brokenListIsSetAside_data();
    void brokenListIsSetAside();
    void badJobsAreLeftOut_data();
    void badJobsAreLeftOut();
    void specialFilesInPlaceOfOurs_data();
    void specialFilesInPlaceOfOurs();
    void goneFileIsMissingAndPassedOverByARun();
    void removeConvertedKeepsTheRest();
    void aFailedSaveIsToldOnce_data();
    void aFailedSaveIsToldOnce();
    void aJobCaughtConvertingIsInterruptedAndItsLeftoversGo();
    void anInterruptedJobGoesOnFromWhatTheCrashLeft();

private:
    void start();
    void restart();
    JobListModel *jobs() const { return main_->jobList(); }
    QString listFile() const { return app_->file(JobListStore::kFileName); }
    // The saved jobs as the file holds them: path, start, duration, status.
    QStringList savedJobs() const;
    QString makeFile(const QString &name) const;
    QStringList paths() const;

    std::unique_ptr<TempAppFolder> app_;
    std::unique_ptr<TfrmCommon> common_;
    std::unique_ptr<TfrmMain> main_;
    QStringList errors_;
};

void TestJobListSave::init()
{
    errors_.clear();
    SetErrorSink([this](const QString &text) { errors_ << text; });
    SetMessageBoxResponder([](const QString &, QMessageBox::StandardButtons) { return QMessageBox::No; });
    app_ = std::make_unique<TempAppFolder>();
    QDir().mkpath(app_->file("out"));
    app_->writeConfig("[setting]\ndisplayHelpDialog=0\noutputFolder=" + app_->file("out").toUtf8() + "\n");
}

void TestJobListSave::cleanup()
{
    main_.reset();
    common_.reset();
    app_.reset();
    SetErrorSink({});
    SetMessageBoxResponder({});
}

void TestJobListSave::start()
{
    StartedMainWindow started = StartMainWindow(*app_);
    common_ = std::move(started.common);
    main_ = std::move(started.main);
    QVERIFY(main_->FirstPaintDone());
}

void TestJobListSave::restart()
{
    // As the person closes the program: the window's close, then its end.
    main_->close();
    main_.reset();
    common_.reset();
    start();
}

QStringList TestJobListSave::savedJobs() const
{
    QStringList out;
    const QJsonDocument doc = QJsonDocument::fromJson(ReadFileBytes(listFile()));
    for (const QJsonValue &job : doc.object().value("jobs").toArray()) {
        const QJsonObject o = job.toObject();
        out << QStringList{QFileInfo(o.value("path").toString()).fileName(), o.value("start").toString(),
                           o.value("duration").toString(), o.value("status").toString()}
                   .join('|');
    }
    return out;
}

QString TestJobListSave::makeFile(const QString &name) const
{
    const QString path = app_->file(name);
    WriteFileBytes(path, "not a real clip");
    return path;
}

QStringList TestJobListSave::paths() const
{
    QStringList out;
    for (const JobRow &row : jobs()->rows())
        out << QFileInfo(row.path).fileName();
    return out;
}

void TestJobListSave::listComesBackAfterARestart()
{
    start();
    QVERIFY(!QFile::exists(listFile()));
    const QString a = makeFile("a.mp4"), b = makeFile("b c.avi"), c = makeFile("c.mkv");
    QCOMPARE(jobs()->AddJobFiles({a, b, c}), 3);
    jobs()->SetJobTimes(1, "0:01:02", "00:00:30");
    jobs()->SwapWithNext(1); // a, c, b
    jobs()->SetJobState(0, {JobStatus::Converted, 100, {}});
    jobs()->SetJobState(1, {JobStatus::Failed, 0, "the engine ended with status 1"});
    // The changes are written together, a moment after the last one.
    QTRY_COMPARE(savedJobs(), (QStringList{"a.mp4|00:00:00||converted", "c.mkv|00:00:00||failed",
                                           "b c.avi|0:01:02|00:00:30|waiting"}));

    // A change just before closing is written all the same; the window's
    // emptying of its list on closing is not.
    jobs()->SetJobState(2, {JobStatus::Stopped, 0, {}});
    QFile::remove(a);
    restart();
    QCOMPARE(paths(), (QStringList{"a.mp4", "c.mkv", "b c.avi"}));
    QCOMPARE(jobs()->row(2).start, QStringLiteral("0:01:02"));
    QCOMPARE(jobs()->row(2).duration, QStringLiteral("00:00:30"));
    QCOMPARE(jobs()->row(0).state.status, JobStatus::Missing);
    QCOMPARE(jobs()->row(1).state.status, JobStatus::Failed);
    QCOMPARE(jobs()->row(1).state.reason, QStringLiteral("the engine ended with status 1"));
    QCOMPARE(jobs()->row(2).state.status, JobStatus::Stopped);
    // The gone file shows as missing, in words and with an icon.
    const QModelIndex gone = jobs()->index(0, 0);
    QVERIFY(jobs()->data(gone, Qt::ToolTipRole).toString().contains("Missing"));
    QVERIFY(!jobs()->data(gone, Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(errors_.isEmpty());
    // The list is one with the file again: a restored list saves its changes.
    QTRY_COMPARE(savedJobs().value(0), QStringLiteral("a.mp4|00:00:00||missing"));
    jobs()->RemoveJob(1);
    QTRY_COMPARE(savedJobs().size(), 2);
}

void TestJobListSave::aFolderJobKeepsItsRoot()
{
    // A job found in an added folder remembers the folder, so that its output
    // keeps its place below the output folder after a restart too.
    start();
    const QString root = app_->file("tree");
    QDir().mkpath(root + "/2023/a");
    const QString clip = root + "/2023/a/clip.avi";
    WriteFileBytes(clip, "not a real clip");
    const QString alone = makeFile("alone.mp4");
    main_->AddJobFolder(root, true, "*");
    QTRY_COMPARE(jobs()->count(), 1);
    QVERIFY(jobs()->AddJobFile(alone));
    QCOMPARE(jobs()->row(0).root, root);
    QTRY_VERIFY(ReadFileBytes(listFile()).contains("alone.mp4"));
    restart();
    QCOMPARE(paths(), (QStringList{"clip.avi", "alone.mp4"}));
    QCOMPARE(jobs()->row(0).root, root);
    QCOMPARE(jobs()->row(1).root, QString());
    QVERIFY(errors_.isEmpty());
}

void TestJobListSave::aKilledProgramLosesNoList()
{
    // The real program, in a folder of its own; it finds one job's file gone,
    // which changes the list it restored, and so writes it.
    for (const char *file : {"taviro", "skins", "splash-en.bmp", "splash-gb.bmp"})
        app_->copyFromBuild(file);
    const QString kept = makeFile("kept.mp4");
    WriteFileBytes(listFile(), JobListStore::ToJson({{kept, "00:00:05", "", {JobStatus::Converted, 100, {}}},
                                                     {app_->file("gone.mp4"), "00:00:00", "", {}}}));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setProgram(app_->file("taviro"));
    program.start();
    QVERIFY(program.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(savedJobs(), (QStringList{"kept.mp4|00:00:05||converted", "gone.mp4|00:00:00||missing"}),
                              30000);
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished());
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);

    // Nothing half-written is left beside it, and the next start has the list.
    QCOMPARE(QDir(app_->path()).entryList({"joblist*"}), QStringList{"joblist.json"});
    start();
    QCOMPARE(paths(), (QStringList{"kept.mp4", "gone.mp4"}));
    QCOMPARE(jobs()->row(0).start, QStringLiteral("00:00:05"));
    QCOMPARE(jobs()->row(0).state.status, JobStatus::Converted);
    QCOMPARE(jobs()->row(1).state.status, JobStatus::Missing);
}

void TestJobListSave::brokenListIsSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("{\"jobs\": [ {\"path\": ");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("a list, not an object") << QByteArray("[]");
    QTest::newRow("jobs not a list") << QByteArray("{\"jobs\": {}}");
}

void TestJobListSave::brokenListIsSetAside()
{
    QFETCH(QByteArray, content);
    WriteFileBytes(listFile(), content);
    start();
    QCOMPARE(jobs()->count(), 0);
    QCOMPARE(errors_.size(), 1);
    const QStringList aside = QDir(app_->path()).entryList({"joblist.json.broken-*"});
    QCOMPARE(aside.size(), 1);
    QVERIFY2(errors_.first().contains(QDir::toNativeSeparators(listFile())), qPrintable(errors_.first()));
    QVERIFY2(errors_.first().contains(aside.first()), qPrintable(errors_.first()));
    QCOMPARE(ReadFileBytes(app_->file(aside.first())), content);

    // The list goes on as a new one; what was set aside stays.
    jobs()->AddJobFile(makeFile("new.mp4"));
    QTRY_COMPARE(savedJobs(), QStringList{"new.mp4|00:00:00||waiting"});
    QCOMPARE(ReadFileBytes(app_->file(aside.first())), content);
    QCOMPARE(errors_.size(), 1);
}

void TestJobListSave::badJobsAreLeftOut_data()
{
    QTest::addColumn<QByteArrayList>("bad"); // jobs that cannot be read
    QTest::newRow("a job without a path") << QByteArrayList{R"({"start": "00:00:00", "duration": ""})"};
    QTest::newRow("a path that is not a text")
        << QByteArrayList{R"({"path": 5, "start": "00:00:00", "duration": ""})"};
    QTest::newRow("a start of 1e9") << QByteArrayList{R"({"path": "/x.mp4", "start": 1e9, "duration": ""})"};
    QTest::newRow("a start that is not a time")
        << QByteArrayList{R"({"path": "/x.mp4", "start": "-y", "duration": ""})"};
    QTest::newRow("a start that ends in a line break")
        << QByteArrayList{R"({"path": "/x.mp4", "start": "00:00:00\n", "duration": ""})"};
    QTest::newRow("a duration of the wrong type")
        << QByteArrayList{R"({"path": "/x.mp4", "start": "00:00:00", "duration": 5})"};
    QTest::newRow("a status of the wrong type")
        << QByteArrayList{R"({"path": "/x.mp4", "start": "00:00:00", "duration": "", "status": 3})"};
    QTest::newRow("a job that is no object, and one without a start")
        << QByteArrayList{R"("x.mp4")", R"({"path": "/x.mp4", "duration": ""})"};
}

// One job that cannot be read costs that job, not the list: the others come
// back, the file as it was is kept aside, and the message says how many.
void TestJobListSave::badJobsAreLeftOut()
{
    QFETCH(QByteArrayList, bad);
    const QString a = makeFile("a.mp4"), c = makeFile("c.mkv");
    const QByteArray good = R"({"path": "%1", "start": "00:00:05", "duration": "", "status": "converted"})";
    const QByteArray content = "{\"version\": 1, \"jobs\": ["
                               + QByteArray(good).replace("%1", a.toUtf8()) + ", " + bad.join(", ")
                               + ", " + QByteArray(good).replace("%1", c.toUtf8()) + "]}";
    WriteFileBytes(listFile(), content);
    start();
    QCOMPARE(paths(), (QStringList{"a.mp4", "c.mkv"}));
    QCOMPARE(jobs()->row(1).start, QStringLiteral("00:00:05"));
    QCOMPARE(jobs()->row(1).state.status, JobStatus::Converted);
    QCOMPARE(errors_.size(), 1);
    const QString count = bad.size() == 1 ? QStringLiteral("1 job ") : QStringLiteral("%1 jobs ").arg(bad.size());
    QVERIFY2(errors_.first().startsWith(count), qPrintable(errors_.first()));
    QVERIFY2(errors_.first().contains(QDir::toNativeSeparators(listFile())), qPrintable(errors_.first()));
    const QStringList aside = QDir(app_->path()).entryList({"joblist.json.broken-*"});
    QCOMPARE(aside.size(), 1);
    QVERIFY2(errors_.first().contains(aside.first()), qPrintable(errors_.first()));
    QCOMPARE(ReadFileBytes(app_->file(aside.first())), content);
    // The list file holds the jobs kept at once, so the next start is quiet.
    QTRY_COMPARE(savedJobs(), (QStringList{"a.mp4|00:00:05||converted", "c.mkv|00:00:05||converted"}));
    restart();
    QCOMPARE(paths(), (QStringList{"a.mp4", "c.mkv"}));
    QCOMPARE(errors_.size(), 1);
}

void TestJobListSave::specialFilesInPlaceOfOurs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    for (const char *file : {"joblist.json", "cache/media.json"}) {
        for (const char *kind : {"FIFO", "link to /dev/zero", "too large"})
            QTest::addRow("%s, %s", file, kind) << QString::fromLatin1(file) << QString::fromLatin1(kind);
    }
}

// The job list and the media cache are read as every file of ours is: a FIFO
// in their place would block the start (or the cache's reader, and then the
// close) for ever, /dev/zero would eat the memory. Each is set aside, told
// once, and written anew as a regular file; the window comes up as usual.
void TestJobListSave::specialFilesInPlaceOfOurs()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    const bool list = file == JobListStore::kFileName;
    const QString path = app_->file(file);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The cache is read once there is a job to look into.
    const QString clip = makeFile("a.mp4");
    if (!list)
        WriteFileBytes(listFile(), JobListStore::ToJson({{clip, "00:00:00", "", {}}}));
    if (kind == "FIFO") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "link to /dev/zero") {
        QVERIFY(QFile::link("/dev/zero", path));
    } else {
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(qMax(JobListStore::kMaxFileSize, MediaCache::kMaxFileSize) + 1));
    }
    struct stat before;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

    start();
    QTRY_COMPARE(errors_.size(), 1);
    QVERIFY2(errors_.first().contains(QDir::toNativeSeparators(path)), qPrintable(errors_.first()));
    const QStringList aside =
        QDir(QFileInfo(path).absolutePath()).entryList({QFileInfo(path).fileName() + ".broken-*"},
                                               QDir::Files | QDir::System);
    QCOMPARE(aside.size(), 1);
    QVERIFY2(errors_.first().contains(aside.first()), qPrintable(errors_.first()));
    // Moved as it was, never read through.
    struct stat after;
    QCOMPARE(::lstat(QFile::encodeName(QFileInfo(path).absolutePath() + '/' + aside.first()).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QVERIFY(QFileInfo("/dev/zero").exists() && !QFileInfo("/dev/zero").isFile());

    if (list) {
        QCOMPARE(jobs()->count(), 0);
        jobs()->AddJobFile(clip);
        QTRY_COMPARE(savedJobs(), QStringList{"a.mp4|00:00:00||waiting"});
    } else {
        // The probe goes on: the job is looked into (it is no real clip).
        QCOMPARE(paths(), QStringList{"a.mp4"});
        auto *probe = main_->findChild<MediaProbe *>();
        QVERIFY(probe);
        QTRY_COMPARE_WITH_TIMEOUT(probe->info(clip).state, MediaInfo::State::Unreadable, 30000);
        // And the close does not wait on a reader that never ends.
        main_->close();
        main_.reset();
    }
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    QCOMPARE(errors_.size(), 1);
}

void TestJobListSave::goneFileIsMissingAndPassedOverByARun()
{
    app_->copyFromBuild(kEngineFileName);
    const QString clip = app_->file("clip.avi");
    QVERIFY2(MakeAvClip(clip, 1.0).isEmpty(), "no test clip");
    const QString later = app_->file("later.avi");
    QVERIFY(QFile::copy(clip, later));
    WriteFileBytes(listFile(), JobListStore::ToJson({{app_->file("gone.avi"), "00:00:00", "", {}},
                                                     {clip, "00:00:00", "", {}},
                                                     {later, "00:00:00", "", {}}}));
    start();
    QCOMPARE(jobs()->row(0).state.status, JobStatus::Missing);
    // A file that goes while the list stands is found so at its turn too.
    QVERIFY(QFile::remove(later));

    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    // The list holds still while a run goes through it.
    QVERIFY(main_->session()->IsRunActive());
    QVERIFY(!FindControl<QAction>(main_, "ActionRemoveConverted")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!main_->session()->IsRunActive(), 120000);
    QCOMPARE(jobs()->row(0).state.status, JobStatus::Missing);
    QCOMPARE(jobs()->row(1).state.status, JobStatus::Converted);
    QCOMPARE(jobs()->row(2).state.status, JobStatus::Missing);
    const RunCounts counts = main_->session()->Counts();
    QCOMPARE(counts.converted, 1);
    QCOMPARE(counts.failed, 0);
    QCOMPARE(counts.skipped, 0);
    QCOMPARE(counts.incomplete, 0);
    QCOMPARE(QDir(app_->file("out")).entryList(QDir::Files), QStringList{"clip.mp4"});
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    QTRY_COMPARE(savedJobs(), (QStringList{"gone.avi|00:00:00||missing", "clip.avi|00:00:00||converted",
                                           "later.avi|00:00:00||missing"}));
}

void TestJobListSave::removeConvertedKeepsTheRest()
{
    start();
    QStringList files;
    for (const char *name : {"1.mp4", "2.mp4", "3.mp4", "4.mp4", "5.mp4", "6.mp4"})
        files << makeFile(name);
    QCOMPARE(jobs()->AddJobFiles(files), 6);
    // Converted rows alone, in a block, at both ends.
    const JobStatus states[] = {JobStatus::Converted, JobStatus::Failed,    JobStatus::Converted,
                                JobStatus::Converted, JobStatus::Incomplete, JobStatus::Converted};
    for (int i = 0; i < 6; ++i)
        jobs()->SetJobState(i, {states[i], 0, {}});
    QAction *remove = FindControl<QAction>(main_, "ActionRemoveConverted");
    QCOMPARE(remove->text(), QStringLiteral("Remove Co&nverted"));

    emit main_->session()->engineRunningChanged(true); // as while an engine runs
    QVERIFY(!remove->isEnabled());
    emit main_->session()->engineRunningChanged(false);
    QVERIFY(remove->isEnabled());
    remove->trigger();
    QCOMPARE(paths(), (QStringList{"2.mp4", "5.mp4"}));
    // Removed jobs can be added again, and the saved list follows.
    QCOMPARE(jobs()->AddJobFile(files.first()), true);
    QTRY_COMPARE(savedJobs(), (QStringList{"2.mp4|00:00:00||failed", "5.mp4|00:00:00||incomplete",
                                           "1.mp4|00:00:00||waiting"}));
}

void TestJobListSave::aFailedSaveIsToldOnce_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("a folder in its place") << false;
    QTest::newRow("a FIFO in its place") << true;
}

void TestJobListSave::aFailedSaveIsToldOnce()
{
    QFETCH(bool, fifo);
    start();
    // Put there while the window is open: nothing can be written there, and
    // a FIFO stays what it is.
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(listFile()).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(listFile()));
    jobs()->AddJobFile(makeFile("a.mp4"));
    QTRY_COMPARE(errors_.size(), 1);
    QVERIFY2(errors_.first().contains(QDir::toNativeSeparators(listFile())), qPrintable(errors_.first()));
    jobs()->AddJobFile(makeFile("b.mp4"));
    main_->jobListStore()->flush();
    const auto told = AfterQueuedCalls();
    QTRY_VERIFY(*told);
    QCOMPARE(errors_.size(), 1);
    QVERIFY(QFileInfo::exists(listFile()) && !QFileInfo(listFile()).isFile());
    // Once the file can be written again, the whole list is there.
    QVERIFY(fifo ? QFile::remove(listFile()) : QDir().rmdir(listFile()));
    jobs()->AddJobFile(makeFile("c.mp4"));
    QTRY_COMPARE(savedJobs().size(), 3);
    QCOMPARE(errors_.size(), 1);
}

void TestJobListSave::aJobCaughtConvertingIsInterruptedAndItsLeftoversGo()
{
    app_->copyFromBuild(kEngineFileName);
    const QString clip = app_->file("clip.avi");
    QCOMPARE(MakeClip({"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25", "-t", "30", "-c:v", "mpeg4"}, clip),
             QString());
    start();
    jobs()->AddJobFile(clip);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    // The list as it stands on the disk while the job converts: what a crash
    // or a power cut would leave.
    QTRY_COMPARE_WITH_TIMEOUT(savedJobs(), QStringList{"clip.avi|00:00:00||converting"}, 30000);
    const QByteArray caught = ReadFileBytes(listFile());
    QVERIFY(caught.contains(QJsonValue(app_->file("out/clip.mp4")).toString().toUtf8()));
    main_->close();
    main_.reset();
    common_.reset();
    // A stopped run's list tells its job as stopped, not interrupted.
    QCOMPARE(savedJobs(), QStringList{"clip.avi|00:00:00||stopped"});

    // The crash's leftovers: the list as caught, our placeholder at the
    // target, the part file beside it; and a part file that a live run of
    // ours holds (another program), which stays.
    WriteFileBytes(listFile(), caught);
    const QString out = app_->file("out");
    QFile::remove(out + "/clip.mp4");
    WriteFileBytes(out + "/clip.mp4", "temp\r\n");
    WriteFileBytes(out + "/.clip.abc123.taviro-part.mp4", "partial");
    WriteFileBytes(out + "/.other.abc123.taviro-part.mp4", "converting");
    QProcess holder;
    // One process that holds the file as ours do (a shared lock) until killed.
    holder.start("sh", {"-c", "exec 3<\"$1\" && flock --shared 3 && exec sleep 600", "sh",
                        out + "/.other.abc123.taviro-part.mp4"});
    QVERIFY(holder.waitForStarted());
    QTRY_VERIFY(!IsLeftover((out + "/.other.abc123.taviro-part.mp4").toStdString()));

    start();
    QCOMPARE(jobs()->row(0).state.status, JobStatus::Interrupted);
    QCOMPARE(jobs()->row(0).state.output, out + "/clip.mp4");
    QVERIFY(jobs()->data(jobs()->index(0, 0), Qt::ToolTipRole).toString().contains("Interrupted"));
    QTRY_COMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{".other.abc123.taviro-part.mp4"});
    holder.kill();
    holder.waitForFinished();

    // The next run converts the job whole, with no question about the
    // placeholder that stood at its target.
    WriteFileBytes(out + "/clip.mp4", "temp\r\n");
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!main_->session()->IsRunActive(), 120000);
    QCOMPARE(jobs()->row(0).state.status, JobStatus::Converted);
    QVERIFY(!FindControl<QDialog>(main_, "frmOverWrite")->isVisible());
    QVERIFY(!Probe(out + "/clip.mp4").isEmpty());
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
}

void TestJobListSave::anInterruptedJobGoesOnFromWhatTheCrashLeft()
{
    app_->copyFromBuild(kEngineFileName);
    const QString clip = app_->file("clock.avi");
    QCOMPARE(MakeClockClip(clip, 30, "640x480"), QString());
    const QString out = app_->file("out"), target = out + "/clock.avi";
    start();
    // A format whose part a crash leaves readable.
    QComboBox *formats = FindControl<QComboBox>(main_.get(), "ComboBoxFormatSelect");
    for (int i = 0; i < formats->count(); ++i) {
        if (QFileInfo(formats->itemData(i).toString()).completeBaseName() == "07_avi_mpeg4_mp3")
            formats->setCurrentIndex(i);
    }
    QCOMPARE(QFileInfo(formats->currentData().toString()).completeBaseName(), QString("07_avi_mpeg4_mp3"));
    FindControl<SettingsPanel>(main_.get(), "settingsPanel")->ComboBoxFormatSelectChange();
    jobs()->AddJobFile(clip);
    FindControl<QAction>(main_.get(), "ActionConvertNow")->trigger();

    // What a power cut leaves some way in: the list and the record as they
    // stand, and the part as far as it is written.
    const auto part = [&] {
        const QStringList parts = QDir(out).entryList({"*.taviro-part.avi"}, QDir::Files | QDir::Hidden);
        return parts.size() == 1 ? out + u'/' + parts.first() : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!part().isEmpty() && jobs()->row(0).state.percent >= 20
                                 && savedJobs() == QStringList{"clock.avi|00:00:00||converting"},
                             60000);
    const QString partFile = part();
    const QByteArray caught = ReadFileBytes(listFile()), record = ReadFileBytes(ResumeRecordPath(target)),
                     written = ReadFileBytes(partFile);
    QVERIFY(record.contains(QFileInfo(partFile).fileName().toUtf8()));
    main_->close();
    main_.reset();
    common_.reset();
    WriteFileBytes(listFile(), caught);
    WriteFileBytes(ResumeRecordPath(target), record);
    WriteFileBytes(partFile, written);
    WriteFileBytes(target, "temp\r\n");

    start();
    QCOMPARE(jobs()->row(0).state.status, JobStatus::Interrupted);
    // The clean-up takes the placeholder and leaves the part to go on from.
    QTRY_COMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{".clock.avi.taviro-resume", QFileInfo(partFile).fileName()}));
    QVERIFY(main_->session()->CanResumeJob(0, FindControl<SettingsPanel>(main_.get(), "settingsPanel")->chosenSettings()));
    QAction *resume = FindControl<QAction>(main_.get(), "ActionResumeJob");
    resume->setData(0);
    resume->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!main_->session()->IsRunActive(), 120000);
    QCOMPARE(jobs()->row(0).state.status, JobStatus::Converted);
    QVERIFY2(jobs()->row(0).state.reason.isEmpty(), qPrintable(jobs()->row(0).state.reason));
    // Whole, and nothing of ours left beside it.
    QString log;
    QVERIFY2(DecodesCleanly(target, &log), qPrintable(log));
    QVERIFY(qAbs(Seconds(Probe(target).value("format").toObject(), "duration") - 30.0) < 0.1);
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"clock.avi"});
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
}

QTEST_MAIN(TestJobListSave)
#include "tst_joblistsave.moc"
