// "taviro --watch FOLDER" run as a service runs it, with the real engine and
// FFmpeg on small generated clips, and short settle and rescan times
// (TAVIRO_WATCH_SETTLE_MS, TAVIRO_WATCH_RESCAN_MS).
#include "enginesupport.h"
#include "protocol/enginefiles.h"
#include "support/testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// The watch gets this through its environment, and the slow copy's pauses are built on it: 2 *
// 1000 + 500 = 2500 ms outlasts the settle time, 1000 / 3 = 333 ms stays within it.
constexpr int kSettleMs = 1000;

// One watch process and what it told on its standard error.
class Watch
{
public:
    // The folder becomes the working directory, so relative arguments such as "in" are found
    // there. The constructor does not wait for the process to start; a test does that by waiting
    // for a text.
    Watch(const QString &program, const QStringList &arguments, const QString &folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVIRO_WATCH_SETTLE_MS", QString::number(kSettleMs));
        env.insert("TAVIRO_WATCH_RESCAN_MS", "1000");
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(folder);
        process_.start(program, QStringList{"--watch"} + arguments);
        // The watch reads an end of file on its standard input instead of waiting for keys.
        process_.closeWriteChannel();
    }
    // A failed check returns from a test before its stop(); the process must not outlive that test
    // and go on working in its folders.
    ~Watch()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Until the standard error holds text count times (true), or the time
    // is up or the watch has ended (false).
    bool waitFor(const QByteArray &text, int count = 1, int timeoutMs = 60000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        // The count covers everything told since the start, not just what is new. A second message
        // with the same words therefore needs count 2, or a new Watch.
        while (err_.count(text) < count) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                break;
            // Short waits, so that the deadline and the end of the process are noticed within
            // about 100 ms.
            process_.waitForReadyRead(100);
            err_ += process_.readAllStandardError();
        }
        // A process that tells its message and ends at once may leave output unread when the loop
        // stops, so the count is taken after one more read.
        err_ += process_.readAllStandardError();
        return err_.count(text) >= count;
    }
    // For texts that vary, such as a percentage. The match comes before the deadline and the
    // process state are looked at, so what the last read brought still counts.
    bool waitFor(const QRegularExpression &pattern, int timeoutMs = 60000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!pattern.match(QString::fromUtf8(err_)).hasMatch()) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForReadyRead(100);
            err_ += process_.readAllStandardError();
        }
        return true;
    }
    // Sends the signal and returns the exit status once it has ended.
    int stop(int signalNumber = SIGTERM)
    {
        // A process that has ended by itself gets no signal, just its exit code read. Its
        // processId() would be 0, and kill() with 0 signals the caller's whole process group, this
        // test included.
        if (process_.state() != QProcess::NotRunning) {
            ::kill(pid_t(process_.processId()), signalNumber);
            // -2 stands for a watch that did not end in time, -1 below for one that did not exit
            // normally.
            if (!process_.waitForFinished(60000))
                return -2;
        }
        // The closing totals ("1 converted in") are written after the signal, so they are fetched
        // here, before a test looks at err().
        err_ += process_.readAllStandardError();
        // 143 is 128 + 15 (SIGTERM) and 130 is 128 + 2 (SIGINT), returned by the watch as normal
        // exit codes. A watch killed by the signal itself would give -1.
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    // 0 once the process has ended, so child processes have to be listed before stop().
    qint64 pid() const { return process_.processId(); }
    const QByteArray &err() const { return err_; }

private:
    QProcess process_;
    QByteArray err_;
};

// Hidden files count too, so a leftover whose name starts with a dot makes a comparison fail. A
// folder that does not exist gives an empty list.
QStringList FilesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// The length of the container in seconds, not of one stream; callers compare it with some
// tolerance.
double Duration(const QString &path)
{
    return Seconds(Probe(path).value("format").toObject(), "duration");
}

} // namespace

class TestWatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void usageErrors_data();
    void usageErrors();
    void aFileCopiedInSlowlyIsConvertedOnceWhole_data();
    void aFileCopiedInSlowlyIsConvertedOnceWhole();
    void restartsConvertNothingTwice();
    void aFailedFileWaitsUntilItChanges();
    void sigtermStopsCleanly();

private:
    // A second call within a test acts as a restart: a new process with an empty err(), on the
    // same program and work folders.
    std::unique_ptr<Watch> watch(const QStringList &arguments)
    {
        return std::make_unique<Watch>(app_->file("taviro"), arguments, work_->path());
    }
    QString work(const QString &name) const { return work_->filePath(name); }

    QTemporaryDir clips_;
    QString clip_;
    // init() replaces both folders for every test, while clips_ and its clip are made once and
    // only copied from.
    std::unique_ptr<TempAppFolder> app_;
    std::unique_ptr<QTemporaryDir> work_;
};

void TestWatch::initTestCase()
{
    QVERIFY(clips_.isValid());
    clip_ = clips_.filePath("a.avi");
    // MakeAvClip returns an error text, empty when the clip of 3 s was made.
    QCOMPARE(MakeAvClip(clip_, 3), QString());
}

void TestWatch::init()
{
    app_ = std::make_unique<TempAppFolder>();
    app_->copyFromBuild("taviro");
    app_->copyFromBuild(kEngineFileName);
    app_->writeConfig("[setting]\nlogfile=0\nsimultaneousJobs=1\n");
    work_ = std::make_unique<QTemporaryDir>();
    QVERIFY(work_->isValid());
    // Just "in" is made: usageErrors checks that a refused command leaves no "out" behind.
    QDir().mkpath(work("in"));
}

void TestWatch::usageErrors_data()
{
    // The arguments follow --watch as they are, relative to the work folder. "in/." names the same
    // folder as "in" in other words, so comparing the two texts would not find it out.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("files besides the folder") << QStringList{"in", "--output", "out", "x.avi"}
                                              << "--watch takes no other FILE or FOLDER";
    QTest::newRow("no such folder") << QStringList{"nowhere", "--output", "out"} << "no folder to watch: nowhere";
    // Its outputs would come back as its sources.
    QTest::newRow("the output folder is the watched one") << QStringList{"in", "--output", "in/."}
                                                          << "the output folder cannot be the watched folder";
    QTest::newRow("the output folder by default is the watched one") << QStringList{"."}
                                                                     << "the output folder cannot be the watched folder";
}

void TestWatch::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    auto w = watch(arguments);
    QVERIFY(w->waitFor(message.toUtf8()));
    // The watch has to end by itself with 2; one that went on watching would answer the signal
    // with 143.
    QCOMPARE(w->stop(), 2);
    QVERIFY2(w->err().contains("taviro --watch FOLDER [options]"), w->err().constData());
    QVERIFY(!QFileInfo::exists(work("out")));
}

void TestWatch::aFileCopiedInSlowlyIsConvertedOnceWhole_data()
{
    QTest::addColumn<bool>("heldOpen");
    // Nobody writes for longer than the settle time, but the copy holds the
    // file open all along.
    QTest::newRow("held open, with a pause longer than the settle time") << true;
    // Each piece written by a new open: the settle time alone tells.
    QTest::newRow("reopened for every piece, within the settle time") << false;
}

void TestWatch::aFileCopiedInSlowlyIsConvertedOnceWhole()
{
    QFETCH(bool, heldOpen);
    const QString source = work("in/slow.avi"), out = work("out");
    auto w = watch({"in", "--output", out});
    // The copy begins only now, so the file grows under a running watch rather than being found by
    // its first look.
    QVERIFY(w->waitFor("Watching "));
    const QByteArray bytes = ReadFileBytes(clip_);
    constexpr int kPieces = 8;
    // Rounded up so that eight pieces hold every byte: 1000 bytes give pieces of 126, seven of
    // them make 882, and the last has 118.
    const qsizetype piece = bytes.size() / kPieces + 1;
    QFile file(source);
    // Reopened, the copy takes eight waits of 333 ms, about 2.7 s. Held open, it takes seven of
    // them and one of 2500 ms after the fifth piece (i is 4), about 4.8 s.
    for (int i = 0; i < kPieces; ++i) {
        // Append makes the file in the first round and later adds to its end. Held open, it is
        // opened just once.
        if (!file.isOpen())
            QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(bytes.mid(i * piece, piece)), qMin(piece, bytes.size() - i * piece));
        // Without the flush a piece could stay in QFile's buffer, and the watch would not see the
        // file grow.
        QVERIFY(file.flush());
        if (!heldOpen)
            file.close();
        // The copy goes on longer than the settle time in all.
        QTest::qWait(heldOpen && i == kPieces / 2 ? 2 * kSettleMs + 500 : kSettleMs / 3);
    }
    file.close();
    QVERIFY2(w->waitFor("slow.avi: Converted"), w->err().constData());
    QCOMPARE(w->stop(), 143);
    // Any attempt on a half-copied file, failed or converted, would have named the file a second
    // time.
    QCOMPARE(w->err().count("slow.avi: "), 1);
    QCOMPARE(FilesIn(out), QStringList{"slow.mp4"});
    QString log;
    QVERIFY2(DecodesCleanly(out + "/slow.mp4", &log), qPrintable(log));
    // A conversion of the first pieces alone could decode cleanly too, but would be shorter than
    // the clip.
    QVERIFY2(std::abs(Duration(out + "/slow.mp4") - Duration(clip_)) < 0.3, w->err().constData());
    QVERIFY2(w->err().contains("1 converted in"), w->err().constData());
}

void TestWatch::restartsConvertNothingTwice()
{
    // The output folder inside the watched one, sub-folders watched too.
    const QString in = work("in"), out = work("in/out");
    QDir().mkpath(in + "/sub");
    // Overwriting lets the changed a.avi land on a.mp4 again instead of under another name.
    const QStringList arguments{"in", "-r", "--overwrite", "overwrite", "--output", out};
    QVERIFY(QFile::copy(clip_, in + "/a.avi"));
    {
        // The block ends this watch before the next one starts on the same folders.
        auto w = watch(arguments);
        QVERIFY2(w->waitFor("a.avi: Converted"), w->err().constData());
        // A file in a sub-folder made after the start.
        QVERIFY(QFile::copy(clip_, in + "/sub/b.avi"));
        QVERIFY2(w->waitFor("b.avi: Converted"), w->err().constData());
        QCOMPARE(w->stop(), 143);
        QVERIFY2(w->err().contains("2 converted in"), w->err().constData());
    }
    QCOMPARE(FilesIn(out), (QStringList{"a.mp4", "b.mp4"}));

    // Arrived while no watch ran.
    QVERIFY(QFile::copy(clip_, in + "/c.avi"));
    auto w = watch(arguments);
    QVERIFY2(w->waitFor("c.avi: Converted"), w->err().constData());
    // Changed: converted again, the new output replacing the old.
    QCOMPARE(MakeAvClip(work("a.avi"), 2), QString());
    // The rename puts the new file in place whole. The old one is removed first because
    // QFile::rename does not replace an existing file.
    QVERIFY(QFile::remove(in + "/a.avi") && QFile::rename(work("a.avi"), in + "/a.avi"));
    QVERIFY2(w->waitFor("a.avi: Converted"), w->err().constData());
    QCOMPARE(w->stop(), 143);
    // c.avi and the changed a.avi; a file converted again merely because of the restart would
    // raise the number.
    QVERIFY2(w->err().contains("2 converted in"), w->err().constData());
    QVERIFY2(!w->err().contains("b.avi"), w->err().constData());
    // The outputs never came back as sources.
    QVERIFY2(!w->err().contains(".mp4:"), w->err().constData());
    QCOMPARE(FilesIn(out), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
    QVERIFY(std::abs(Duration(out + "/a.mp4") - 2.0) < 0.3);
}

void TestWatch::aFailedFileWaitsUntilItChanges()
{
    const QString in = work("in"), out = work("out");
    // 20000 bytes are 5000 whole 32-bit numbers, and the fixed seed gives the same noise in every
    // run.
    QByteArray noise(20000, '\0');
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    WriteFileBytes(in + "/noise.avi", noise);
    auto w = watch({"in", "--output", out});
    // Named, with the reason.
    static const QRegularExpression failed(QStringLiteral("noise\\.avi: Failed: \\S"));
    QVERIFY2(w->waitFor(failed), w->err().constData());
    // Later turns pass it over.
    QVERIFY(QFile::copy(clip_, in + "/good.avi"));
    QVERIFY2(w->waitFor("good.avi: Converted"), w->err().constData());
    // good.avi came after the failure and is done, so the watch has taken another turn without
    // trying the noise again.
    QCOMPARE(w->err().count("noise.avi: "), 1);
    // Changed, it is tried again.
    WriteFileBytes(in + "/noise.avi", noise + "more");
    // Count 2, since the first failure is still in the text and would satisfy a count of 1 at
    // once.
    QVERIFY2(w->waitFor("noise.avi: Failed", 2), w->err().constData());
    QCOMPARE(w->stop(SIGINT), 130);
    QVERIFY2(w->err().contains("1 converted, 2 failed"), w->err().constData());
    QCOMPARE(FilesIn(out), QStringList{"good.mp4"});
}

void TestWatch::sigtermStopsCleanly()
{
    // Long enough to be stopped midway; put in place whole.
    const QString in = work("in"), out = work("out");
    // Made beside the watched folder, so that the watch never meets it half written.
    QCOMPARE(MakeClip({"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25", "-f", "lavfi", "-i", "sine",
                       "-t", "20", "-c:v", "mpeg4"},
                      work("long.avi")),
             QString());
    auto w = watch({"in", "--output", out});
    QVERIFY(w->waitFor("Watching "));
    QVERIFY(QFile::rename(work("long.avi"), in + "/long.avi"));
    // Matches 1% to 99%: at 0% nothing might be converted yet, and 100% would be too late to stop
    // midway.
    static const QRegularExpression midway(QStringLiteral("\\b[1-9][0-9]?% 0/1 long.avi"));
    QVERIFY2(w->waitFor(midway), w->err().constData());
    // Taken while the watch still lives: after its end it could no longer be asked for its
    // children.
    QList<qint64> processes = ChildrenOf(w->pid());
    QVERIFY(!processes.isEmpty());
    // The loop runs over a copy because the list itself grows inside it, which would invalidate
    // the iterators.
    for (qint64 engine : QList<qint64>(processes))
        processes += ChildrenOf(engine);
    QCOMPARE(w->stop(), 143);
    QVERIFY2(w->err().contains("0 converted, 1 stopped"), w->err().constData());
    for (qint64 pid : processes)
        QTRY_VERIFY2(!Alive(pid), qPrintable(QString::number(pid)));
    // The engine's finished part is kept, whole, with what going on from it
    // needs, or nothing; no part file.
    const QStringList files = FilesIn(out);
    QVERIFY2(files.isEmpty() || files == (QStringList{".long.mp4.taviro-resume", "long.mp4"}),
             qPrintable(files.join(u' ')));
    if (!files.isEmpty()) {
        QString log;
        QVERIFY2(DecodesCleanly(out + "/long.mp4", &log), qPrintable(log));
    }
    // Not done: the next watch converts it whole, in place of what the stop kept.
    auto again = watch({"in", "--output", out});
    // Up to three minutes, as this time the clip of 20 s is converted to its end.
    QVERIFY2(again->waitFor("long.avi: Converted", 1, 180000), again->err().constData());
    QCOMPARE(again->stop(), 143);
    if (!files.isEmpty())
        QVERIFY2(again->err().contains("the shortened output"), again->err().constData());
    // The resume file has to be gone as well once the output is whole.
    QCOMPARE(FilesIn(out), QStringList{"long.mp4"});
    QVERIFY2(std::abs(Duration(out + "/long.mp4") - 20.0) < 0.5, again->err().constData());
}

QTEST_GUILESS_MAIN(TestWatch)
#include "tst_watch.moc"
