// Files named on the command line go to the window's job list: to a window
// the program starts, or to one that already runs, through its local socket.
// Two real processes of the real program, offscreen, in a copy of the app
// folder.
#include "app/batchoptions.h"
#include "app/openfileschannel.h"
#include "jobs/jobliststore.h"
#include "protocol/enginefiles.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <memory>

#include <sys/stat.h>

class TestOpenFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startPaths_data();
    void startPaths();
    void filesGoToTheRunningWindow();
    void staleSocketIsReplaced();
    void badMessageIsDropped();

private:
    void startWindow(QProcess &program, const QStringList &arguments);
    // Runs a second start to its end; its exit status, -1 when it did not end
    // within the hand-over's own limit and a margin.
    int runSecondStart(const QStringList &arguments, qint64 *elapsedMs = nullptr);
    bool windowAnswers() const;
    QStringList savedPaths() const;
    QString media(const QString &relative) const;
    void endWindow(QProcess &program);

    std::unique_ptr<TempAppFolder> app_;
    std::unique_ptr<QTemporaryDir> media_;
    QString serverName_;
};

void TestOpenFiles::init()
{
    app_ = std::make_unique<TempAppFolder>();
    for (const QString &file : {QStringLiteral("taviro"), QStringLiteral("skins"), QStringLiteral("splash-en.bmp"),
                                QStringLiteral("splash-gb.bmp"), QString::fromLatin1(kEngineFileName)})
        app_->copyFromBuild(file);
    QDir().mkpath(app_->file("out"));
    app_->writeConfig("[setting]\ndisplayHelpDialog=0\noutputFolder=" + app_->file("out").toUtf8() + "\n");
    serverName_ = OpenFilesChannel::ServerName(app_->file("config.ini"));

    // The list takes files by their names; what they hold does not matter.
    media_ = std::make_unique<QTemporaryDir>();
    QVERIFY(media_->isValid());
    QVERIFY(QDir().mkpath(media("folder/sub")));
    for (const char *name : {"first.mp4", "other.mp4", "notes.txt", "folder/c.avi", "folder/sub/d.mkv",
                             "folder/readme.txt", "kept.avi"}) {
        QFile file(media(QString::fromUtf8(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not really media");
    }
    // A FIFO named as a media file would block whoever reads it.
    QCOMPARE(::mkfifo(QFile::encodeName(media("pipe.mp4")).constData(), 0600), 0);
}

void TestOpenFiles::cleanup()
{
    app_.reset();
    media_.reset();
}

QString TestOpenFiles::media(const QString &relative) const
{
    return QDir::cleanPath(media_->filePath(relative));
}

void TestOpenFiles::startPaths_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("paths");
    const QString here = QDir::currentPath();
    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("relative, absolute, a folder")
        << QStringList{"a.mp4", "/videos/b.avi", "clips/"}
        << QStringList{here + "/a.mp4", "/videos/b.avi", here + "/clips"};
    QTest::newRow("dots") << QStringList{"../x/./c.mkv"} << QStringList{QDir::cleanPath(here + "/../x/c.mkv")};
    // Qt's options and their values are not names.
    QTest::newRow("Qt's options around")
        << QStringList{"-platform", "offscreen", "a.mp4", "-style=Fusion", "-reverse", "/v/b.avi"}
        << QStringList{here + "/a.mp4", "/v/b.avi"};
    // A name with spaces or shell characters is only a name.
    QTest::newRow("shell characters") << QStringList{"/v/$(rm x); `y`.mp4"}
                                      << QStringList{"/v/$(rm x); `y`.mp4"};
}

void TestOpenFiles::startPaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, paths);
    QCOMPARE(WindowStartPaths(arguments), paths);
}

void TestOpenFiles::startWindow(QProcess &program, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "default.warning=false");
    program.setProcessEnvironment(env);
    // Relative names are the starting folder's.
    program.setWorkingDirectory(media_->path());
    program.setProgram(app_->file("taviro"));
    program.setArguments(arguments);
    program.setStandardInputFile(QProcess::nullDevice());
    program.start();
    QVERIFY(program.waitForStarted());
}

int TestOpenFiles::runSecondStart(const QStringList &arguments, qint64 *elapsedMs)
{
    QProcess second;
    QElapsedTimer clock;
    clock.start();
    startWindow(second, arguments);
    if (!second.waitForFinished(10000)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    if (elapsedMs)
        *elapsedMs = clock.elapsed();
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

bool TestOpenFiles::windowAnswers() const
{
    QLocalSocket probe;
    probe.connectToServer(serverName_);
    return probe.waitForConnected(200);
}

QStringList TestOpenFiles::savedPaths() const
{
    QStringList paths;
    const QJsonDocument doc = QJsonDocument::fromJson(ReadFileBytes(app_->file(JobListStore::kFileName)));
    for (const QJsonValue &job : doc.object().value("jobs").toArray())
        paths << job.toObject().value("path").toString();
    return paths;
}

void TestOpenFiles::endWindow(QProcess &program)
{
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(30000));
}

void TestOpenFiles::filesGoToTheRunningWindow()
{
    // The first start's own files, unsupported and special ones left out.
    QProcess window;
    startWindow(window, {"first.mp4", "notes.txt", media("pipe.mp4")});
    QTRY_VERIFY_WITH_TIMEOUT(windowAnswers(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(savedPaths(), QStringList{media("first.mp4")}, 10000);

    // A second start hands its files and folder over and ends at once; the
    // folder comes with its sub-folders.
    qint64 elapsed = 0;
    QCOMPARE(runSecondStart({"other.mp4", "folder/", "notes.txt"}, &elapsed), 0);
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
    const QStringList all = {media("first.mp4"), media("other.mp4"), media("folder/c.avi"),
                             media("folder/sub/d.mkv")};
    QTRY_COMPARE_WITH_TIMEOUT(savedPaths(), all, 10000);
    QCOMPARE(window.state(), QProcess::Running);
    endWindow(window);
    QCOMPARE(savedPaths(), all);
    // Nothing is left for a later start to trip on.
    QVERIFY(!QFile::exists(serverName_));
}

void TestOpenFiles::staleSocketIsReplaced()
{
    QProcess crashed;
    startWindow(crashed, {"kept.avi"});
    QTRY_VERIFY_WITH_TIMEOUT(windowAnswers(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(savedPaths(), QStringList{media("kept.avi")}, 10000);
    crashed.kill();
    QVERIFY(crashed.waitForFinished());
    QVERIFY(QFile::exists(serverName_));
    QVERIFY(!windowAnswers());

    // Nobody answers on the socket left behind: this start opens its window,
    // which listens in its place, and adds its file to the kept list.
    QProcess window;
    startWindow(window, {"first.mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(windowAnswers(), 30000);
    QCOMPARE(runSecondStart({media("other.mp4")}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(savedPaths(),
                              (QStringList{media("kept.avi"), media("first.mp4"), media("other.mp4")}),
                              10000);
    endWindow(window);
}

void TestOpenFiles::badMessageIsDropped()
{
    QProcess window;
    startWindow(window, {});
    QTRY_VERIFY_WITH_TIMEOUT(windowAnswers(), 30000);

    // More paths than a message may carry: the window hangs up unanswered.
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    QVERIFY(socket.waitForConnected(2000));
    char count[4];
    qToBigEndian(quint32(OpenFilesChannel::kMaxPaths + 1), count);
    socket.write(count, 4);
    QVERIFY(socket.waitForBytesWritten(2000));
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(socket.bytesAvailable(), 0);

    // A sender that stops midway holds nothing up: the next one is heard.
    QLocalSocket stalled;
    stalled.connectToServer(serverName_);
    QVERIFY(stalled.waitForConnected(2000));
    stalled.write(OpenFilesChannel::EncodeMessage({media("first.mp4")}).chopped(3));
    QVERIFY(stalled.waitForBytesWritten(2000));
    QCOMPARE(runSecondStart({"other.mp4"}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(savedPaths(), QStringList{media("other.mp4")}, 10000);
    QCOMPARE(window.state(), QProcess::Running);
    endWindow(window);
}

QTEST_GUILESS_MAIN(TestOpenFiles)
#include "tst_openfiles.moc"
