/*
 * Checks the search for job files below a folder: the name pattern, the order of the results,
 * links, hidden and unreadable folders, and names that are not UTF-8. FolderScan works in slices:
 * a caller repeats Step until it returns false, while the paths pile up in one list. FolderScanner
 * runs such scans from the event loop and reports by signals, so its tests have to wait. The tree
 * that initTestCase builds in dir_ is shared and must stay unchanged; the tests that delete
 * folders or need odd bytes in names make a folder of their own.
 */
#include "jobs/folderscan.h"
#include "jobs/joblistmodel.h"
#include "support/testsupport.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// A small tree with the awkward cases of real folders: names with blanks,
// newlines, leading dashes and non-ASCII letters, a folder named like a
// video, a hidden folder, links to folders (one a loop), a broken link.
class TestFolderScan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void scan_data();
    void scan();
    void pattern_data();
    void pattern();
    void joinPath_data();
    void joinPath();
    void tinySlicesGiveTheSameResult();
    void vanishingAndUnreadableFolders();
    void laterScanRunsFirstThenEarlierGoesOn();
    void stopEndsEveryScan();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();

private:
    QStringList scanAll(const QString &folder, bool sub, const QString &ext);
    QString root() const { return dir_.path(); }
    QStringList relative(const QStringList &paths) const;
    QTemporaryDir dir_;
};

void TestFolderScan::initTestCase()
{
    const QStringList files = {"b.avi", "a.mp4", "name with blanks.mkv", "-lead.avi",
                               "new\nline.avi", "é.mp3", "notes.txt", "X.AVI", "noext",
                               "sub/c.avi", "sub/deep/d.wav", "folder.avi/f.avi", ".hidden/h.avi"};
    for (const QString &f : files)
        WriteFileBytes(root() + '/' + f, "x");
    // The loop points back at the root, and following it would never end, so the scans with
    // sub-folders also prove that links are not entered. linked.avi leads to a folder and
    // broken.avi to nothing.
    QVERIFY(QFile::link(root(), root() + "/loop"));
    QVERIFY(QFile::link(root() + "/sub", root() + "/linked.avi"));
    QVERIFY(QFile::link(root() + "/missing", root() + "/broken.avi"));
}

QStringList TestFolderScan::scanAll(const QString &folder, bool sub, const QString &ext)
{
    FolderScan scan(folder, sub, ext);
    QStringList found;
    // Step does the work and returns true while there is more to do, so the loop needs no body.
    while (scan.Step(QDeadlineTimer(QDeadlineTimer::Forever), found)) {
    }
    return found;
}

QStringList TestFolderScan::relative(const QStringList &paths) const
{
    QStringList out;
    for (const QString &p : paths)
        out << QDir(root()).relativeFilePath(p);
    return out;
}

void TestFolderScan::scan_data()
{
    QTest::addColumn<bool>("sub");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QStringList>("candidates");

    // The order ignores case, so X.AVI comes after sub. Without sub-folders a folder is a
    // candidate like a file; whether it can be a job is left to the job list.
    const QStringList top = {"-lead.avi", ".hidden", "a.mp4", "b.avi", "broken.avi",
                             "folder.avi", "linked.avi", "loop", "name with blanks.mkv",
                             "new\nline.avi", "noext", "notes.txt", "sub", "X.AVI", "é.mp3"};
    QTest::newRow("any, this folder only") << false << "*" << top;
    QTest::newRow("empty is any") << false << "" << top;
    // A folder that is entered gives way to its contents, at its own place in the order: sub
    // becomes sub/c.avi and sub/deep/d.wav. The hidden folder and the links are not entered and
    // stay as entries.
    QTest::newRow("any, with plain sub-folders")
        << true << "*"
        << QStringList{"-lead.avi", ".hidden", "a.mp4", "b.avi", "broken.avi",
                       "folder.avi/f.avi", "linked.avi", "loop", "name with blanks.mkv",
                       "new\nline.avi", "noext", "notes.txt", "sub/c.avi", "sub/deep/d.wav",
                       "X.AVI", "é.mp3"};
    // Sub-folders are found by the pattern too: only folder.avi is entered.
    QTest::newRow("avi, with sub-folders")
        << true << "avi"
        << QStringList{"-lead.avi", "b.avi", "broken.avi", "folder.avi/f.avi", "linked.avi",
                       "new\nline.avi", "X.AVI"};
    QTest::newRow("upper-case extension") << false << "AVI"
                                          << QStringList{"-lead.avi", "b.avi", "broken.avi",
                                                         "folder.avi", "linked.avi",
                                                         "new\nline.avi", "X.AVI"};
    // The text is one extension, not a list, so a name would have to end in ".avi;mp4". In the
    // next row the dot comes twice, and a name would have to end in "..avi".
    QTest::newRow("two extensions find nothing") << true << "avi;mp4" << QStringList{};
    QTest::newRow("a dot finds nothing") << true << ".avi" << QStringList{};
    QTest::newRow("wildcards of the pattern") << false << "m??"
                                               << QStringList{"a.mp4", "name with blanks.mkv", "é.mp3"};
}

void TestFolderScan::scan()
{
    QFETCH(bool, sub);
    QFETCH(QString, ext);
    QFETCH(QStringList, candidates);
    QCOMPARE(relative(scanAll(root(), sub, ext)), candidates);
}

void TestFolderScan::pattern_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("any") << "clip.avi" << "*.*" << true;
    QTest::newRow("any without dot") << "README" << "*.*" << true;
    QTest::newRow("extension") << "clip.avi" << "*.avi" << true;
    QTest::newRow("case") << "CLIP.Avi" << "*.aVI" << true;
    QTest::newRow("other extension") << "clip.avix" << "*.avi" << false;
    QTest::newRow("no extension") << "clip" << "*.avi" << false;
    // The star has to take dots as well: here it stands for "a.b.c".
    QTest::newRow("star in the middle") << "a.b.c.avi" << "*.avi" << true;
    QTest::newRow("question mark") << "x.mp3" << "*.mp?" << true;
    QTest::newRow("question mark needs one") << "x.mp" << "*.mp?" << false;
    // Square brackets stand for themselves, unlike in shell patterns, where [a] would match the
    // plain a of the next row.
    QTest::newRow("brackets are plain") << "x.[a]" << "*.[a]" << true;
    QTest::newRow("brackets are no class") << "x.a" << "*.[a]" << false;
    QTest::newRow("non-ASCII case") << "ÉTÉ.AVI" << "été.avi" << true;
}

void TestFolderScan::pattern()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(FolderScan::MatchesPattern(name, pattern), matches);
}

void TestFolderScan::joinPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("joined");
    QTest::newRow("folder") << "/data/v" << "/data/v/x.avi";
    QTest::newRow("trailing separator") << "/data/v/" << "/data/v/x.avi";
    // The root keeps one separator, so the path equals the one a drop gives.
    QTest::newRow("root") << "/" << "/x.avi";
}

void TestFolderScan::joinPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, joined);
    QCOMPARE(FolderScan::JoinPath(QDir::toNativeSeparators(folder), "x.avi"),
             QDir::toNativeSeparators(joined));
}

void TestFolderScan::tinySlicesGiveTheSameResult()
{
    // An expired deadline still makes progress: one entry a step.
    FolderScan scan(root(), true, "*");
    QStringList found;
    int steps = 0;
    // A scan that ignored the deadline would be done in far fewer steps, so the bound below shows
    // that the work is cut up. The comparison then shows that no entry is lost or told twice at a
    // cut.
    while (scan.Step(QDeadlineTimer(0), found))
        ++steps;
    QVERIFY(steps > 20);
    QCOMPARE(found, scanAll(root(), true, "*"));
}

void TestFolderScan::vanishingAndUnreadableFolders()
{
    QTemporaryDir dir;
    for (const char *f : {"a/1.avi", "b/2.avi", "c/3.avi", "d/4.avi"})
        WriteFileBytes(dir.path() + QLatin1Char('/') + QLatin1String(f), "x");
    QCOMPARE(scanAll(dir.path() + "/gone", true, "*"), QStringList{});

    FolderScan scan(dir.path(), true, "*");
    QStringList found;
    scan.Step(QDeadlineTimer(0), found); // the listing has begun
    // b goes away and c loses its permissions between two steps. Neither may end the scan, which
    // has to reach d after them.
    QVERIFY(QDir(dir.path() + "/b").removeRecursively());
    QFile::setPermissions(dir.path() + "/c", QFileDevice::Permissions());
    while (scan.Step(QDeadlineTimer(0), found)) {
    }
    QStringList expected = {"a/1.avi", "c/3.avi", "d/4.avi"};
#ifdef Q_OS_UNIX
    if (geteuid() != 0) // the superuser reads every folder
        expected.removeAt(1);
#endif
    // Given back before the comparison, which may leave the test early: without rights on c the
    // temporary folder could not be cleared away.
    QFile::setPermissions(dir.path() + "/c", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ExeOwner);
    QStringList rel;
    for (const QString &p : found)
        rel << QDir(dir.path()).relativeFilePath(p);
    QCOMPARE(rel, expected);
}

void TestFolderScan::laterScanRunsFirstThenEarlierGoesOn()
{
    FolderScanner scanner;
    QStringList found;
    QHash<QString, QString> roots; // each path's root, as told with it
    connect(&scanner, &FolderScanner::filesFound, this,
            [&](const QStringList &paths, const QString &root) {
                found += paths;
                for (const QString &path : paths)
                    roots.insert(path, root);
            });
    QSignalSpy finished(&scanner, &FolderScanner::finished);
    // Both scans are started before the event loop runs, so neither has told a path yet. The one
    // started last goes first, and finished comes once, when both are done.
    scanner.Start(root(), false, "avi");
    scanner.Start(root() + "/sub", true, "*");
    QVERIFY(scanner.IsRunning());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.size(), 1);
    QVERIFY(!scanner.IsRunning());
    QCOMPARE(relative(found), (QStringList{"sub/c.avi", "sub/deep/d.wav", "-lead.avi", "b.avi",
                                           "broken.avi", "folder.avi", "linked.avi",
                                           "new\nline.avi", "X.AVI"}));
    // The first scan does not enter sub-folders, so a path below sub can only come from the second
    // one and has to be told with that scan's root.
    for (const QString &path : std::as_const(found))
        QCOMPARE(roots.value(path), QDir(root()).relativeFilePath(path).startsWith("sub/") ? root() + "/sub" : root());

    // What the job list makes of it: supported files, each once.
    JobListModel jobs;
    jobs.AddJobFiles(found);
    // Offers the whole tree again. Of its 16 paths, 8 are listed already, 4 are new and go to the
    // end, and .hidden, loop, noext and notes.txt are refused.
    jobs.AddJobFiles(scanAll(root(), true, "*"));
    QStringList listed;
    for (const JobRow &row : jobs.rows())
        listed << QDir(root()).relativeFilePath(row.path);
    QCOMPARE(listed, (QStringList{"sub/c.avi", "sub/deep/d.wav", "-lead.avi", "b.avi",
                                  "broken.avi", "folder.avi", "linked.avi", "new\nline.avi",
                                  "X.AVI", "a.mp4", "folder.avi/f.avi", "name with blanks.mkv",
                                  "é.mp3"}));
}

void TestFolderScan::stopEndsEveryScan()
{
    FolderScanner scanner;
    QSignalSpy found(&scanner, &FolderScanner::filesFound);
    QSignalSpy finished(&scanner, &FolderScanner::finished);
    scanner.Start(root(), true, "*");
    scanner.Start(root(), false, "*");
    scanner.Stop();
    QVERIFY(!scanner.IsRunning());
    // Gives a slice that was still queued the chance to run. Without this wait the zero counts
    // below would prove nothing.
    const auto sliceRan = AfterQueuedCalls();
    QTRY_VERIFY(*sliceRan);
    QCOMPARE(found.size(), 0);
    QCOMPARE(finished.size(), 0); // stopped, not finished
    // A scan stopped from the hand-over of its own paths ends there too.
    connect(&scanner, &FolderScanner::filesFound, &scanner, &FolderScanner::Stop);
    // The spy was connected before Stop, and slots run in the order of their connection, so the
    // first hand-over is counted before it ends the scan.
    scanner.Start(root(), true, "*");
    QTRY_COMPARE(found.size(), 1);
    const auto nextSlice = AfterQueuedCalls();
    QTRY_VERIFY(*nextSlice);
    QCOMPARE(found.size(), 1);
    QVERIFY(!scanner.IsRunning());
}

void TestFolderScan::namesThatAreNotUtf8_data()
{
    QTest::addColumn<bool>("sub");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QStringList>("told"); // as shown, relative to the folder

    // The second name is U+FFFD itself, properly encoded. It must not be mistaken for a name that
    // could not be decoded, although decoders put the same character in place of bad bytes.
    const QStringList clips = {"good.avi", "\uFFFD.avi"};
    QTest::newRow("this folder only") << false << "*" << clips
                                      << QStringList{"caf\\xE9.avi", "link\\xE9.avi"};
    // A folder that cannot be entered is told: its files would be jobs.
    QTest::newRow("with sub-folders") << true << "*" << clips
                                      << QStringList{"caf\\xE9.avi", "link\\xE9.avi", "sub\\xE9/"};
    // None of the undecodable files ends in .mp3, and the folder does not fit the pattern either,
    // so it would not be entered and there is nothing to tell.
    QTest::newRow("another extension") << true << "mp3" << QStringList{} << QStringList{};
}

// Qt's own listing leaves such names out without a word; the scan tells the
// ones that would have become jobs, and takes the rest as before.
void TestFolderScan::namesThatAreNotUtf8()
{
#ifndef Q_OS_UNIX
    QSKIP("names are bytes on Unix only");
#else
    QFETCH(bool, sub);
    QFETCH(QString, ext);
    QFETCH(QStringList, candidates);
    QFETCH(QStringList, told);

    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    // Uses the system call so that the raw bytes reach the file system without passing through a
    // QString. O_EXCL makes it fail if the name exists already, so two names that fell together
    // would be noticed.
    const auto make = [&root](const QByteArray &name) {
        const int fd = ::open((root + name).constData(), O_CREAT | O_WRONLY | O_EXCL, 0600);
        return fd >= 0 && ::close(fd) == 0;
    };
    QVERIFY(make("good.avi"));
    QVERIFY(make("caf\xE9.avi"));       // Latin-1: a job, were it readable
    QVERIFY(make("notes\xE9.txt"));     // never a job: not told
    QVERIFY(make("\xEF\xBF\xBD.avi"));  // U+FFFD written as UTF-8: a fine name
    // The link leads to a regular file, so it would be a job and is told. The FIFO below has a
    // fitting name too, but is left out for its kind.
    QCOMPARE(::symlink("good.avi", (root + "link\xE9.avi").constData()), 0);
    QCOMPARE(::mkfifo((root + "pipe\xE9.avi").constData(), 0600), 0); // never a job
    QCOMPARE(::mkdir((root + "sub\xE9").constData(), 0700), 0);
    QVERIFY(make("sub\xE9/inner.avi"));
    QCOMPARE(::mkdir((root + ".hidden\xE9").constData(), 0700), 0); // never entered
    QVERIFY(make(".hidden\xE9/inner.avi"));

    FolderScan scan(dir.path(), sub, ext);
    QStringList found;
    while (scan.Step(QDeadlineTimer(QDeadlineTimer::Forever), found)) {
    }
    QStringList rel, shown;
    for (const QString &p : found)
        rel << QDir(dir.path()).relativeFilePath(p);
    for (const QString &p : scan.UndecodableNames()) {
        QVERIFY2(p.startsWith(dir.path() + '/'), qPrintable(p));
        shown << p.mid(dir.path().size() + 1);
    }
    QCOMPARE(rel, candidates);
    QCOMPARE(shown, told);

    // The scanner of the window tells them once per scan, after the files.
    FolderScanner scanner;
    QStringList added;
    connect(&scanner, &FolderScanner::filesFound, this, [&](const QStringList &paths) { added += paths; });
    QSignalSpy undecodable(&scanner, &FolderScanner::undecodableNamesFound);
    QSignalSpy finished(&scanner, &FolderScanner::finished);
    scanner.Start(dir.path(), sub, ext);
    QVERIFY(finished.wait(10000));
    QCOMPARE(added, found);
    // With nothing to tell, the signal must not come at all, not even with an empty list.
    QCOMPARE(undecodable.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty())
        QCOMPARE(undecodable.first().first().toStringList(), scan.UndecodableNames());
#endif
}

QTEST_GUILESS_MAIN(TestFolderScan)
#include "tst_folderscan.moc"
