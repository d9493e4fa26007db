// Reading what is in the listed files: the real media reader (and, without
// it, the real ffprobe and ffmpeg) on tiny generated clips, a broken file, a
// FIFO, a reader that hangs or dies on a file, a probe program that never
// answers, the cache across probes, and the job list showing the answers.
#include "base/inifile.h"
#include "jobs/joblistmodel.h"
#include "jobs/joblistview.h"
#include "jobs/mediacache.h"
#include "jobs/mediaprobe.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include <memory>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

bool Generate(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-nostdin", "-y"} + arguments);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit
           && ffmpeg.exitCode() == 0;
}

bool ProcessGone(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

class TestMediaProbe : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void parsesAnswers_data();
    void parsesAnswers();
    void readsRealFiles_data();
    void readsRealFiles();
    void visibleRowsFirst();
    void cacheByPathSizeAndTime();
    void brokenCacheIgnored();
    void cacheThatIsNoPlainFile_data();
    void cacheThatIsNoPlainFile();
    void thumbnailAtATenth_data();
    void thumbnailAtATenth();
    void readerStoppedOnAFileCostsThatFile_data();
    void readerStoppedOnAFileCostsThatFile();
    void destroyingEndsEveryReader();
    void timeoutEndsASilentProbe();
    void destroyingEndsEveryProcess();
    void jobListShowsTheAnswers();
    void tooltipShowsTheThumbnail();
    void rowsInViewAreReadFirst();
    void languageFilesHoldTheTexts_data();
    void languageFilesHoldTheTexts();

private:
    // Without the reader: ffprobe and ffmpeg per file.
    MediaProbe::Options options(const QString &cache = {}) const;
    // The built media reader, neither ffprobe nor ffmpeg.
    MediaProbe::Options readerOptions(const QString &cache = {}) const;
    // A probe program that writes its process id into <folder>/<n>.pid and
    // then waits, silent, for half a minute.
    QString silentProgram() const;

    QTemporaryDir dir_;
    QString video_, audio_, broken_, empty_, fifo_;
};

void TestMediaProbe::initTestCase()
{
    QVERIFY(dir_.isValid());
    video_ = dir_.filePath("video.mp4");
    audio_ = dir_.filePath("audio.wav");
    // Two seconds: one black frame, then white, so a picture taken at a
    // tenth of the length is white and one taken at the start is black.
    QVERIFY(Generate({"-f", "lavfi", "-i", "color=c=black:s=64x48:r=10:d=0.1", "-f", "lavfi", "-i",
                      "color=c=white:s=64x48:r=10:d=1.9", "-f", "lavfi", "-i", "sine=d=2",
                      "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0[v]", "-map", "[v]", "-map", "2:a",
                      "-c:v", "mpeg4", "-c:a", "aac", video_}));
    QVERIFY(Generate({"-f", "lavfi", "-i", "sine=d=1", audio_}));
    broken_ = dir_.filePath("broken.mp4");
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    WriteFileBytes(broken_, noise);
    empty_ = dir_.filePath("empty.avi");
    WriteFileBytes(empty_, {});
    fifo_ = dir_.filePath("x.mp4");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo_).constData(), 0600), 0);
}

MediaProbe::Options TestMediaProbe::options(const QString &cache) const
{
    MediaProbe::Options o;
    o.ffprobe = QStandardPaths::findExecutable("ffprobe");
    o.ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    o.cacheFolder = cache;
    o.maxProcesses = 2;
    o.timeoutMs = 30000;
    return o;
}

MediaProbe::Options TestMediaProbe::readerOptions(const QString &cache) const
{
    MediaProbe::Options o = options(cache);
    o.reader = BuiltAppDir() + QStringLiteral("/taviro-probe");
    o.ffprobe.clear();
    o.ffmpeg.clear();
    return o;
}

QString TestMediaProbe::silentProgram() const
{
    const QString script = dir_.filePath("silent-probe");
    if (!QFile::exists(script)) {
        // exec: the process started is the one that waits, nothing is left
        // behind when it is killed.
        // The id is whole once the .pid file appears.
        WriteFileBytes(script, QStringLiteral("#!/bin/sh\nf=$(mktemp -p '%1' XXXXXX.tmp)\necho $$ > \"$f\"\n"
                                              "mv \"$f\" \"${f%.tmp}.pid\"\nexec sleep 30\n")
                                   .arg(dir_.path())
                                   .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return script;
}

void TestMediaProbe::parsesAnswers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("audio");
    const int ok = int(MediaInfo::State::Ok), bad = int(MediaInfo::State::Unreadable);
    QTest::newRow("video and audio")
        << QByteArray(R"({"streams":[{"codec_type":"video","width":1920,"height":1080},
                      {"codec_type":"audio"}],"format":{"duration":"83.4995"}})")
        << ok << qint64(83500) << QSize(1920, 1080) << true << true;
    QTest::newRow("cover art is no picture")
        << QByteArray(R"({"streams":[{"codec_type":"audio","duration":"5.000000"},
                      {"codec_type":"video","width":500,"height":500,"disposition":{"attached_pic":1}}],
                      "format":{"duration":"5.000000"}})")
        << ok << qint64(5000) << QSize(0, 0) << false << true;
    QTest::newRow("no length in the format: the longest stream")
        << QByteArray(R"({"streams":[{"codec_type":"video","width":64,"height":48,"duration":"N/A"},
                      {"codec_type":"audio","duration":"2.5"},{"codec_type":"subtitle","duration":"9"}],
                      "format":{"duration":"N/A"}})")
        << ok << qint64(2500) << QSize(64, 48) << true << true;
    QTest::newRow("no length anywhere")
        << QByteArray(R"({"streams":[{"codec_type":"video","width":64,"height":48}],"format":{}})")
        << ok << qint64(-1) << QSize(64, 48) << true << false;
    QTest::newRow("filmed upright")
        << QByteArray(R"({"streams":[{"codec_type":"video","width":1920,"height":1080,
                      "side_data_list":[{"side_data_type":"Display Matrix","rotation":-90}]}],
                      "format":{"duration":"1"}})")
        << ok << qint64(1000) << QSize(1080, 1920) << true << false;
    QTest::newRow("turned upside down keeps its sides")
        << QByteArray(R"({"streams":[{"codec_type":"video","width":1920,"height":1080,
                      "tags":{"rotate":"180"}}],"format":{"duration":"1"}})")
        << ok << qint64(1000) << QSize(1920, 1080) << true << false;
    QTest::newRow("first picture stream counts")
        << QByteArray(R"({"streams":[{"codec_type":"video","width":320,"height":240},
                      {"codec_type":"video","width":64,"height":48}],"format":{"duration":"1"}})")
        << ok << qint64(1000) << QSize(320, 240) << true << false;
    QTest::newRow("subtitles only")
        << QByteArray(R"({"streams":[{"codec_type":"subtitle"}],"format":{"duration":"10"}})")
        << bad << qint64(-1) << QSize(0, 0) << false << false;
    QTest::newRow("empty answer") << QByteArray("{}") << bad << qint64(-1) << QSize(0, 0) << false << false;
    QTest::newRow("cut-off answer") << QByteArray(R"({"streams":[{"codec_type":"vid)") << bad << qint64(-1)
                                    << QSize(0, 0) << false << false;
}

void TestMediaProbe::parsesAnswers()
{
    QFETCH(QByteArray, json);
    QFETCH(int, state);
    QFETCH(qint64, durationMs);
    QFETCH(QSize, picture);
    QFETCH(bool, video);
    QFETCH(bool, audio);
    const MediaInfo info = ParseProbeOutput(json);
    QCOMPARE(int(info.state), state);
    QCOMPARE(info.error.isEmpty(), state == int(MediaInfo::State::Ok));
    if (state != int(MediaInfo::State::Ok))
        return;
    QCOMPARE(info.durationMs, durationMs);
    QCOMPARE(QSize(info.width, info.height), picture);
    QCOMPARE(info.hasVideo, video);
    QCOMPARE(info.hasAudio, audio);
}

void TestMediaProbe::readsRealFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("durationMs"); // within a tenth of a second
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QString>("reason"); // part of the error text
    QTest::addColumn<int>("processes");
    QTest::addColumn<bool>("reader");
    const int ok = int(MediaInfo::State::Ok), bad = int(MediaInfo::State::Unreadable);
    // The same answers from the reader as from ffprobe; either is started
    // once for a file.
    for (const bool reader : {false, true}) {
        const char *way = reader ? "reader" : "ffprobe";
        QTest::addRow("%s: video", way) << "video.mp4" << ok << qint64(2000) << QSize(64, 48) << true << "" << 1
                                        << reader;
        QTest::addRow("%s: audio only", way) << "audio.wav" << ok << qint64(1000) << QSize() << true << "" << 1
                                             << reader;
        QTest::addRow("%s: random bytes", way) << "broken.mp4" << bad << qint64(0) << QSize() << false
                                               << "Invalid data" << 1 << reader;
        QTest::addRow("%s: empty", way) << "empty.avi" << bad << qint64(0) << QSize() << false << "" << 1 << reader;
        // A FIFO would keep a reader waiting for a writer: never started on one.
        QTest::addRow("%s: FIFO", way) << "x.mp4" << bad << qint64(0) << QSize() << false << "not a regular file"
                                       << 0 << reader;
        QTest::addRow("%s: gone", way) << "gone.mp4" << bad << qint64(0) << QSize() << false << "does not exist"
                                       << 0 << reader;
    }
}

void TestMediaProbe::readsRealFiles()
{
    QFETCH(QString, file);
    QFETCH(int, state);
    QFETCH(qint64, durationMs);
    QFETCH(QSize, picture);
    QFETCH(bool, audio);
    QFETCH(QString, reason);
    QFETCH(int, processes);
    QFETCH(bool, reader);
    MediaProbe probe(reader ? readerOptions() : options());
    QVERIFY(probe.isAvailable());
    QSignalSpy probed(&probe, &MediaProbe::probed);
    const QString path = dir_.filePath(file);
    probe.enqueue(path);
    probe.enqueue(path); // once is enough
    QCOMPARE(probe.pendingCount(), 1);
    QCOMPARE(int(probe.info(path).state), int(MediaInfo::State::Unknown));
    QTRY_COMPARE(probed.count(), 1);
    const MediaInfo info = probe.info(path);
    QCOMPARE(probed.first().at(0).toString(), path);
    QCOMPARE(probed.first().at(1).value<MediaInfo>(), info);
    QCOMPARE(int(info.state), state);
    QCOMPARE(probe.processesStarted(), processes);
    QCOMPARE(probe.pendingCount(), 0);
    if (state == int(MediaInfo::State::Ok)) {
        QVERIFY2(qAbs(info.durationMs - durationMs) <= 100, qPrintable(QString::number(info.durationMs)));
        QCOMPARE(info.hasVideo, picture.isValid());
        if (picture.isValid())
            QCOMPARE(QSize(info.width, info.height), picture);
        QCOMPARE(info.hasAudio, audio);
    } else {
        QVERIFY(!info.error.isEmpty());
        QVERIFY2(info.error.contains(reason), qPrintable(info.error));
        // ffprobe names the file it failed on; the reason needs no name.
        QVERIFY2(!info.error.contains(QStringLiteral("file:")), qPrintable(info.error));
    }
}

void TestMediaProbe::visibleRowsFirst()
{
    // Files that are gone are answered without a process, in the order the
    // queue hands them out.
    MediaProbe probe(options());
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        paths << dir_.filePath(QStringLiteral("gone %1.mp4").arg(i));
        probe.enqueue(paths.last());
    }
    probe.prioritise({paths[1], paths[3]}); // overruled by the next call
    probe.prioritise({paths[8], paths[5], QStringLiteral("/not/queued.mp4")});
    probe.forget(paths[2]);
    QCOMPARE(probe.pendingCount(), 9);
    QSignalSpy probed(&probe, &MediaProbe::probed);
    QTRY_COMPARE(probed.count(), 9);
    QStringList order;
    for (const QList<QVariant> &signal : probed)
        order << QFileInfo(signal.at(0).toString()).completeBaseName();
    QCOMPARE(order, (QStringList{"gone 8", "gone 5", "gone 0", "gone 1", "gone 3", "gone 4", "gone 6",
                                 "gone 7", "gone 9"}));
    QCOMPARE(int(probe.info(paths[2]).state), int(MediaInfo::State::Unknown));
}

void TestMediaProbe::cacheByPathSizeAndTime()
{
    QTemporaryDir cache;
    const QString copy = dir_.filePath("cached.mp4");
    QFile::remove(copy);
    QVERIFY(QFile::copy(video_, copy));
    MediaInfo first;
    {
        MediaProbe probe(options(cache.path()));
        probe.enqueue(copy);
        probe.enqueue(broken_);
        QTRY_VERIFY(probe.info(broken_).state == MediaInfo::State::Unreadable);
        QTRY_VERIFY(probe.info(copy).state == MediaInfo::State::Ok);
        first = probe.info(copy);
    } // written when the probe ends
    QVERIFY(QFile::exists(cache.filePath(MediaCache::kFileName)));
    {
        // Both answers, the unreadable one too, come from the cache.
        MediaProbe probe(options(cache.path()));
        probe.enqueue(copy);
        probe.enqueue(broken_);
        QTRY_VERIFY(probe.info(copy).state == MediaInfo::State::Ok);
        QTRY_VERIFY(probe.info(broken_).state == MediaInfo::State::Unreadable);
        QCOMPARE(probe.info(copy), first);
        QCOMPARE(probe.processesStarted(), 0);
    }
    // The file changes: another time of change, then another size at that time.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
    file.close();
    {
        MediaProbe probe(options(cache.path()));
        probe.enqueue(copy);
        QTRY_VERIFY(probe.info(copy).state == MediaInfo::State::Ok);
        QCOMPARE(probe.processesStarted(), 1);
    }
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(ReadFileBytes(broken_)) > 0);
    QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
    file.close();
    {
        MediaProbe probe(options(cache.path()));
        probe.enqueue(copy);
        QTRY_VERIFY(probe.info(copy).state == MediaInfo::State::Unreadable);
        QCOMPARE(probe.processesStarted(), 1);
    }
}

void TestMediaProbe::brokenCacheIgnored()
{
    QTemporaryDir cache;
    const QString stored = cache.filePath(MediaCache::kFileName);
    for (const QByteArray &bytes :
         {QByteArray("{\"version\":1,\"files\":[{\"path\":"), QByteArray("\x89PNG\r\n garbage"),
          QByteArray("{\"version\":99,\"files\":[]}"), QByteArray("[1,2,3]")}) {
        WriteFileBytes(stored, bytes);
        {
            MediaProbe probe(options(cache.path()));
            probe.enqueue(audio_);
            QTRY_VERIFY(probe.info(audio_).state == MediaInfo::State::Ok);
            QCOMPARE(probe.processesStarted(), 1);
        }
        // Written anew, whole.
        const QJsonDocument written = QJsonDocument::fromJson(ReadFileBytes(stored));
        QVERIFY2(written.isObject(), bytes.constData());
        QCOMPARE(written.object().value("files").toArray().size(), 1);
    }
    // The folder cannot be written: the answers still come, nothing breaks.
    const QString blocked = cache.filePath("blocked");
    WriteFileBytes(blocked, "a file where the folder should be");
    MediaProbe probe(options(blocked + "/cache"));
    probe.enqueue(audio_);
    QTRY_VERIFY(probe.info(audio_).state == MediaInfo::State::Ok);
    QString error;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write the media cache .*blocked"));
    QVERIFY(!probe.saveCache(&error));
    QVERIFY2(error.contains(QStringLiteral("media.json")), qPrintable(error));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write the media cache"));
}

void TestMediaProbe::cacheThatIsNoPlainFile_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("FIFO") << false;
    QTest::newRow("link to a FIFO") << true;
}

// A FIFO would keep the cache's reader waiting for ever, and the probe's end
// (the window's close) with it: it is set aside, told once, and the cache
// written anew. One that turns up later is not written over.
void TestMediaProbe::cacheThatIsNoPlainFile()
{
    QFETCH(bool, link);
    QTemporaryDir cache;
    const QString stored = cache.filePath(MediaCache::kFileName);
    const QString fifo = link ? cache.filePath("elsewhere") : stored;
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    if (link)
        QVERIFY(QFile::link(fifo, stored));
    {
        MediaProbe probe(options(cache.path()));
        QSignalSpy setAside(&probe, &MediaProbe::cacheSetAside);
        probe.enqueue(audio_);
        QTRY_VERIFY(probe.info(audio_).state == MediaInfo::State::Ok);
        QCOMPARE(setAside.size(), 1);
        const QString text = setAside.first().first().toString();
        QVERIFY2(text.contains(QDir::toNativeSeparators(stored)), qPrintable(text));
        QVERIFY2(text.contains(MediaCache::kFileName + QStringLiteral(".broken-")), qPrintable(text));
        QVERIFY(probe.saveCache());
        QVERIFY(QFileInfo(stored).isFile() && !QFileInfo(stored).isSymLink());

        // A FIFO put there meanwhile stays what it is.
        QVERIFY(QFile::remove(stored));
        QCOMPARE(::mkfifo(QFile::encodeName(stored).constData(), 0600), 0);
        probe.enqueue(video_);
        QTRY_VERIFY(probe.info(video_).state == MediaInfo::State::Ok);
        QString error;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write the media cache .*Not a regular file"));
        QVERIFY(!probe.saveCache(&error));
        QVERIFY2(error.contains("Not a regular file"), qPrintable(error));
        QVERIFY(QFileInfo::exists(stored) && !QFileInfo(stored).isFile());
        QFile::remove(stored); // the probe's end writes the cache once more
    }
    // The FIFO a link pointed to is left where it was.
    if (link)
        QVERIFY(QFileInfo::exists(fifo) && !QFileInfo(fifo).isFile());
}

void TestMediaProbe::thumbnailAtATenth_data()
{
    QTest::addColumn<bool>("reader");
    QTest::addColumn<int>("processes"); // for the video, then for all three
    QTest::addColumn<int>("allProcesses");
    QTest::newRow("ffprobe and ffmpeg") << false << 2 << 4;
    // The picture comes with the reader's answer; a second reader for the
    // two files asked for at once, none for each further file.
    QTest::newRow("reader") << true << 1 << 2;
}

void TestMediaProbe::thumbnailAtATenth()
{
    QFETCH(bool, reader);
    QFETCH(int, processes);
    QFETCH(int, allProcesses);
    QTemporaryDir cache;
    QString file;
    {
        MediaProbe probe(reader ? readerOptions(cache.path()) : options(cache.path()));
        QSignalSpy ready(&probe, &MediaProbe::thumbnailReady);
        // Asked before the file was read: it is read first.
        probe.requestThumbnail(video_);
        probe.requestThumbnail(video_);
        QTRY_COMPARE(ready.count(), 1);
        file = ready.first().at(1).toString();
        QCOMPARE(ready.first().at(0).toString(), video_);
        QCOMPARE(probe.thumbnailFile(video_), file);
        QCOMPARE(probe.processesStarted(), processes);
        QVERIFY(file.startsWith(cache.path()));
        const QImage picture(file);
        QCOMPARE(picture.size(), QSize(160, 120));
        QVERIFY2(qGray(picture.pixel(80, 60)) > 200, "the picture is not from a tenth of the length");
        QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});

        // Nothing to show for a file without picture, or one that cannot be read.
        probe.requestThumbnail(audio_);
        probe.requestThumbnail(broken_);
        QTRY_VERIFY(probe.info(audio_).state == MediaInfo::State::Ok);
        QTRY_VERIFY(probe.info(broken_).state == MediaInfo::State::Unreadable);
        const auto settled = AfterQueuedCalls();
        QTRY_VERIFY(*settled);
        QCOMPARE(probe.processesStarted(), allProcesses);
        QCOMPARE(ready.count(), 1);
    }
    // Another session finds answer and picture kept.
    MediaProbe probe(reader ? readerOptions(cache.path()) : options(cache.path()));
    QSignalSpy ready(&probe, &MediaProbe::thumbnailReady);
    probe.requestThumbnail(video_);
    QTRY_COMPARE(ready.count(), 1);
    QCOMPARE(ready.first().at(1).toString(), file);
    QCOMPARE(probe.processesStarted(), 0);
}

void TestMediaProbe::readerStoppedOnAFileCostsThatFile_data()
{
    QTest::addColumn<QByteArray>("variable"); // the reader's test switch
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("hangs") << QByteArray("TAVIRO_PROBE_TEST_HANG_ON") << 1500;
    QTest::newRow("dies") << QByteArray("TAVIRO_PROBE_TEST_CRASH_ON") << 30000;
}

void TestMediaProbe::readerStoppedOnAFileCostsThatFile()
{
    QFETCH(QByteArray, variable);
    QFETCH(int, timeoutMs);
    QTemporaryDir cache, files;
    const QString bad = files.filePath("bad.mp4");
    const QString after = files.filePath("after.mp4");
    QVERIFY(QFile::copy(video_, bad));
    QVERIFY(QFile::copy(video_, after));
    qputenv(variable.constData(), "bad.mp4");
    const auto unset = qScopeGuard([&] { qunsetenv(variable.constData()); });
    MediaProbe::Options o = readerOptions(cache.path());
    o.maxProcesses = 1;
    o.timeoutMs = timeoutMs;
    auto probe = std::make_unique<MediaProbe>(o);
    MediaProbe::Texts texts;
    texts.readerStopped = QStringLiteral("stopped here");
    probe->setTexts(texts);
    QElapsedTimer clock;
    clock.start();
    // Its thumbnail is asked with the answer, so a part may be left behind.
    probe->requestThumbnail(bad);
    probe->enqueue({bad, after, audio_});
    QTRY_VERIFY_WITH_TIMEOUT(probe->info(bad).state == MediaInfo::State::Unreadable, timeoutMs + 10000);
    // Within its bound, and told in the list's words.
    QVERIFY2(clock.elapsed() < timeoutMs + 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(probe->info(bad).error, QStringLiteral("stopped here"));
    // A new reader goes on with the rest.
    QTRY_VERIFY(probe->info(audio_).state == MediaInfo::State::Ok);
    QCOMPARE(int(probe->info(after).state), int(MediaInfo::State::Ok));
    QCOMPARE(probe->processesStarted(), 2);
    QVERIFY(probe->thumbnailFile(bad).isEmpty());
    QCOMPARE(QDir(cache.filePath("thumbnails")).entryList(QDir::Files), QStringList());
    // Not kept: the next session reads it again.
    probe.reset();
    qunsetenv(variable.constData());
    MediaProbe again(readerOptions(cache.path()));
    again.enqueue(bad);
    QTRY_VERIFY(again.info(bad).state == MediaInfo::State::Ok);
}

void TestMediaProbe::destroyingEndsEveryReader()
{
    // One reader hangs on its file, the other waits idle for the next.
    QTemporaryDir files;
    const QString bad = files.filePath("bad.mp4");
    QVERIFY(QFile::copy(video_, bad));
    qputenv("TAVIRO_PROBE_TEST_HANG_ON", "bad.mp4");
    const auto unset = qScopeGuard([] { qunsetenv("TAVIRO_PROBE_TEST_HANG_ON"); });
    auto probe = std::make_unique<MediaProbe>(readerOptions());
    QSignalSpy probed(probe.get(), &MediaProbe::probed);
    probe->enqueue({bad, audio_});
    QTRY_COMPARE(probed.count(), 1);
    QCOMPARE(probe->readerProcessIds().size(), 2);
    const QList<qint64> pids = probe->readerProcessIds();
    probe.reset();
    // Killed and reaped before the destructor returned.
    for (const qint64 pid : pids)
        QVERIFY2(ProcessGone(pid), qPrintable(QString::number(pid)));
}

void TestMediaProbe::timeoutEndsASilentProbe()
{
    QTemporaryDir cache;
    MediaProbe::Options o = options(cache.path());
    o.ffprobe = silentProgram();
    o.timeoutMs = 300;
    MediaProbe probe(o);
    probe.enqueue(video_);
    QTRY_VERIFY(probe.info(video_).state == MediaInfo::State::Unreadable);
    QVERIFY2(probe.info(video_).error.contains("no answer"), qPrintable(probe.info(video_).error));
    const QStringList pids = QDir(dir_.path()).entryList({"*.pid"});
    QCOMPARE(pids.size(), 1);
    const qint64 pid = ReadFileBytes(dir_.filePath(pids.first())).trimmed().toLongLong();
    QFile::remove(dir_.filePath(pids.first()));
    QTRY_VERIFY(ProcessGone(pid));
    // A slow answer may be a slow disk: not kept, asked again next time.
    QVERIFY(probe.saveCache());
    MediaProbe again(options(cache.path()));
    again.enqueue(video_);
    QTRY_VERIFY(again.info(video_).state == MediaInfo::State::Ok);
    QCOMPARE(again.processesStarted(), 1);
}

void TestMediaProbe::destroyingEndsEveryProcess()
{
    MediaProbe::Options o = options();
    o.ffprobe = silentProgram();
    auto probe = std::make_unique<MediaProbe>(o);
    probe->enqueue(video_);
    probe->enqueue(audio_);
    probe->enqueue(broken_);
    QTRY_COMPARE(QDir(dir_.path()).entryList({"*.pid"}).size(), 2);
    QCOMPARE(probe->processesStarted(), 2); // no more than allowed at once
    QList<qint64> pids;
    for (const QString &name : QDir(dir_.path()).entryList({"*.pid"})) {
        pids << ReadFileBytes(dir_.filePath(name)).trimmed().toLongLong();
        QFile::remove(dir_.filePath(name));
    }
    probe.reset();
    // Killed and reaped before the destructor returned.
    for (const qint64 pid : pids)
        QVERIFY2(ProcessGone(pid), qPrintable(QString::number(pid)));
}

void TestMediaProbe::jobListShowsTheAnswers()
{
    QTemporaryDir cache;
    const QString markup = dir_.filePath("<i>x & y.mp4");
    QFile::remove(markup);
    QVERIFY(QFile::copy(broken_, markup));

    JobListModel jobs;
    jobs.AddJobFile(video_);
    // The media column stands empty until a probe fills it.
    QCOMPARE(jobs.columnCount(), JobListModel::kColumnCount);
    QCOMPARE(jobs.data(jobs.index(0, JobListModel::kMediaColumn), Qt::DisplayRole), QVariant());
    MediaProbe probe(options(cache.path()));
    jobs.setMediaProbe(&probe);
    jobs.setColumnCaption(JobListModel::kMediaColumn, "Media");
    QCOMPARE(jobs.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Media"));
    jobs.AddJobFiles({audio_, markup, empty_});

    const auto text = [&](int row) { return jobs.data(jobs.index(row, 3), Qt::DisplayRole).toString(); };
    QCOMPARE(text(0), QString()); // not read yet
    QSignalSpy changed(&jobs, &QAbstractItemModel::dataChanged);
    QTRY_COMPARE(text(0), QStringLiteral("00:00:02  64\u00D748"));
    QTRY_COMPARE(text(1), QStringLiteral("00:00:01  audio"));
    QTRY_COMPARE(text(2), QStringLiteral("unreadable"));
    QTRY_COMPARE(text(3), QStringLiteral("unreadable"));
    // Each answered row told, the media column included, no row twice.
    const auto told = [&] {
        QList<int> rows;
        for (const QList<QVariant> &signal : std::as_const(changed)) {
            const QModelIndex from = signal.at(0).toModelIndex(), to = signal.at(1).toModelIndex();
            if (from.column() != 0 || to.column() != 3)
                return QList<int>{-1};
            for (int row = from.row(); row <= to.row(); ++row)
                rows << row;
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    QTRY_COMPARE(told(), (QList<int>{0, 1, 2, 3}));

    // Marked: an icon before the name, the reason in the tooltip, escaped.
    QVERIFY(jobs.data(jobs.index(2, 0), Qt::DecorationRole).value<QIcon>().isNull() == false);
    QVERIFY(!jobs.data(jobs.index(0, 0), Qt::DecorationRole).isValid());
    const QString tip = jobs.data(jobs.index(2, 0), Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains("&lt;i&gt;x &amp; y.mp4") && !tip.contains("<i>"), qPrintable(tip));
    QVERIFY2(tip.contains("This file cannot be read: Invalid data"), qPrintable(tip));
    QCOMPARE(jobs.data(jobs.index(2, 3), Qt::ToolTipRole).toString(), tip);
    const QString videoTip = jobs.data(jobs.index(0, 0), Qt::ToolTipRole).toString();
    QVERIFY2(videoTip.contains("Length: 00:00:02") && videoTip.contains("Picture: 64\u00D748"),
             qPrintable(videoTip));

    // The language's texts.
    JobListModel::MediaTexts texts;
    texts.audio = QStringLiteral("音频");
    texts.unreadable = QStringLiteral("无法读取");
    jobs.setMediaTexts(texts);
    QCOMPARE(text(1), QStringLiteral("00:00:01  音频"));
    QCOMPARE(text(2), QStringLiteral("无法读取"));

    // A later answer (the thumbnail) reaches the row where the job is now.
    jobs.SwapWithNext(0);
    changed.clear();
    probe.requestThumbnail(video_);
    QTRY_VERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(0).toModelIndex(), jobs.index(1, 0));
    QCOMPARE(changed.last().at(1).toModelIndex(), jobs.index(1, 3));
    QCOMPARE(jobs.row(1).path, video_);

    // Removed rows are forgotten; cleared ones too, and nothing more is read.
    jobs.RemoveJob(0);
    QCOMPARE(int(probe.info(audio_).state), int(MediaInfo::State::Unknown));
    jobs.ClearJobs();
    QCOMPARE(int(probe.info(video_).state), int(MediaInfo::State::Unknown));
    QCOMPARE(probe.pendingCount(), 0);
}

void TestMediaProbe::tooltipShowsTheThumbnail()
{
    QTemporaryDir cache;
    JobListModel jobs;
    QTreeView tree;
    tree.setModel(&jobs);
    tree.setUniformRowHeights(true);
    tree.resize(400, 200);
    JobListView view(&tree, &jobs);
    MediaProbe probe(options(cache.path()));
    jobs.setMediaProbe(&probe);
    view.setMediaProbe(&probe);
    jobs.AddJobFiles({video_, audio_});
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QTRY_VERIFY(probe.info(video_).state == MediaInfo::State::Ok);

    const QRect row = tree.visualRect(jobs.index(0, 0));
    QHelpEvent help(QEvent::ToolTip, row.center(), tree.viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(tree.viewport(), &help);
    QTRY_VERIFY(!probe.thumbnailFile(video_).isEmpty());
    const QString tip = jobs.data(jobs.index(0, 0), Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QStringLiteral("<img src=\"%1\">").arg(probe.thumbnailFile(video_))), qPrintable(tip));
    // The tooltip already shown is shown again with the picture.
    QTRY_COMPARE(QToolTip::text(), tip);
}

void TestMediaProbe::languageFilesHoldTheTexts_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("en") << "en.ini";
    QTest::newRow("gb") << "gb.ini";
}

void TestMediaProbe::languageFilesHoldTheTexts()
{
    QFETCH(QString, file);
    const IniDocument doc = IniDocument::fromFile(SourceDir() + "/data/language/" + file);
    for (const char *key : {"ListViewItem3", "msgMediaAudio", "msgMediaUnreadable", "msgMediaCannotRead",
                            "msgMediaProbeStopped", "msgMediaLength", "msgMediaPicture"})
        QVERIFY2(!doc.readString(u"frmMain", QString::fromLatin1(key)).trimmed().isEmpty(), key);
    QCOMPARE(doc.readString(u"frmMain", u"msgMediaCannotRead").count("%s"), 1);
}

void TestMediaProbe::rowsInViewAreReadFirst()
{
    // A probe program that notes which file it was given, one at a time, and
    // never answers: each file takes the timeout, so the order shows.
    QTemporaryDir files;
    const QString order = files.filePath("order.txt");
    const QString script = files.filePath("noting-probe");
    WriteFileBytes(script, QStringLiteral("#!/bin/sh\nfor a; do last=$a; done\necho \"$last\" >> '%1'\n"
                                          "exec sleep 30\n").arg(order).toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStringList paths;
    for (int i = 0; i < 200; ++i) {
        paths << files.filePath(QStringLiteral("clip %1.avi").arg(i, 3, 10, QLatin1Char('0')));
        WriteFileBytes(paths.last(), {});
    }
    MediaProbe::Options o = options();
    o.ffprobe = script;
    o.maxProcesses = 1;
    o.timeoutMs = 500;
    MediaProbe probe(o);
    JobListModel jobs;
    QTreeView tree;
    tree.setModel(&jobs);
    tree.setUniformRowHeights(true);
    tree.resize(300, 120);
    JobListView view(&tree, &jobs);
    jobs.setMediaProbe(&probe);
    view.setMediaProbe(&probe);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    jobs.AddJobFiles(paths);
    tree.scrollToBottom();
    const auto noted = [&] { return QString::fromUtf8(ReadFileBytes(order)).split('\n', Qt::SkipEmptyParts); };
    QTRY_VERIFY_WITH_TIMEOUT(noted().size() >= 3, 10000);
    // The first file may have started before the list was scrolled; the
    // next ones are rows in view, at the bottom.
    const int firstVisible = tree.indexAt(QPoint(1, 1)).row();
    QVERIFY(firstVisible > 150);
    for (const QString &line : noted().mid(1, 2)) {
        const int row = paths.indexOf(line.mid(QStringLiteral("file:").size()));
        QVERIFY2(row >= firstVisible, qPrintable(line));
    }
}

QTEST_MAIN(TestMediaProbe)
#include "tst_mediaprobe.moc"
