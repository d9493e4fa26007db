// Only regular files are read: a FIFO, socket or device in the place of a
// data file is refused at once instead of blocking the program.
#include "base/regularfile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The kinds of file under test live in dir_ for the whole run: initTestCase() makes them and the
// rows of kinds_data() name them by path. The set-aside test takes a folder of its own, because it
// moves its file away.
class TestRegularFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void kinds_data();
    void kinds();
    void sizeLimit();
    void brokenFileIsSetAside_data();
    void brokenFileIsSetAside();

private:
    QString at(const QString &name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
    // Stays -1 until a socket is open, so cleanupTestCase() has nothing to close if initTestCase()
    // stopped at an earlier check.
    int socket_ = -1;
};

void TestRegularFile::initTestCase()
{
    WriteFileBytes(at("plain.ini"), "[a]\nb=c\n");
    WriteFileBytes(at("empty.ini"), QByteArray());
    QVERIFY(QFile::link(at("plain.ini"), at("link-to-plain.ini")));
    QCOMPARE(::mkfifo(QFile::encodeName(at("fifo.ini")).constData(), 0600), 0);
    QVERIFY(QFile::link(at("fifo.ini"), at("link-to-fifo.ini")));
    QVERIFY(QFile::link("/dev/zero", at("link-to-zero.ini")));
    QVERIFY(QDir(dir_.path()).mkdir("folder.ini"));

    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(socket_ >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(at("socket.ini"));
    // sun_path is a fixed array. The strict "<" leaves room for the closing zero, so a long
    // temporary path fails here instead of running past the array in the copy below.
    QVERIFY(size_t(socketPath.size()) < sizeof address.sun_path);
    qstrcpy(address.sun_path, socketPath.constData());
    // Binding is what creates the entry in the folder. Nothing listens on it, since just the kind
    // of file matters.
    QCOMPARE(::bind(socket_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
}

void TestRegularFile::cleanupTestCase()
{
    if (socket_ >= 0)
        ::close(socket_);
}

void TestRegularFile::kinds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("regular");
    QTest::addColumn<bool>("special");
    QTest::addColumn<QByteArray>("content");
    // Whether a new file may be put in its place.
    QTest::addColumn<bool>("replaceable");

    QTest::newRow("regular file") << at("plain.ini") << true << false << QByteArray("[a]\nb=c\n")
                                  << true;
    QTest::newRow("empty file") << at("empty.ini") << true << false << QByteArray() << true;
    QTest::newRow("link to a regular file") << at("link-to-plain.ini") << true << false
                                            << QByteArray("[a]\nb=c\n") << true;
    QTest::newRow("FIFO without a writer") << at("fifo.ini") << false << true << QByteArray() << false;
    QTest::newRow("link to a FIFO") << at("link-to-fifo.ini") << false << true << QByteArray() << false;
    QTest::newRow("socket") << at("socket.ini") << false << true << QByteArray() << false;
    QTest::newRow("character device") << QStringLiteral("/dev/zero") << false << true << QByteArray()
                                      << false;
    QTest::newRow("link to a device") << at("link-to-zero.ini") << false << true << QByteArray()
                                      << false;
    // A folder is neither regular nor special: it can't be read or replaced, yet IsSpecialFile()
    // is false for it.
    QTest::newRow("folder") << at("folder.ini") << false << false << QByteArray() << false;
    // Nothing to read, but nothing in the way either, so a new file may go there.
    QTest::newRow("missing") << at("missing.ini") << false << false << QByteArray() << true;
}

void TestRegularFile::kinds()
{
    QFETCH(QString, path);
    QFETCH(bool, regular);
    QFETCH(bool, special);
    QFETCH(QByteArray, content);

    QFile file;
    QString reason;
    // Result, open state and reason must agree: the reason stays empty exactly when the file was
    // opened.
    QCOMPARE(OpenRegularFile(file, path, &reason), regular);
    QCOMPARE(file.isOpen(), regular);
    QCOMPARE(reason.isEmpty(), regular);

    // Cleared, or the text left by a failed open above would satisfy the checks on the next call.
    reason.clear();
    const std::optional<QByteArray> bytes = ReadRegularFile(path, 1024, &reason);
    QCOMPARE(bytes.has_value(), regular);
    // QFileInfo::exists() follows links, so a link to a FIFO or device must give the same fixed
    // text as its target. For a folder or a missing file some reason is enough.
    if (regular)
        QCOMPARE(*bytes, content);
    else if (QFileInfo::exists(path) && !QFileInfo(path).isDir())
        QCOMPARE(reason, QStringLiteral("Not a regular file"));
    else
        QVERIFY(!reason.isEmpty());

    QCOMPARE(IsSpecialFile(path), special);

    QFETCH(bool, replaceable);
    reason.clear();
    QCOMPARE(IsReplaceableFile(path, &reason), replaceable);
    QCOMPARE(reason.isEmpty(), replaceable);
}

// The limit is inclusive: 1025 bytes are refused at a limit of 1024, with the limit named in the
// reason, and read whole at 1025.
void TestRegularFile::sizeLimit()
{
    WriteFileBytes(at("big.ini"), QByteArray(1025, 'x'));
    QString reason;
    QVERIFY(!ReadRegularFile(at("big.ini"), 1024, &reason));
    QVERIFY(reason.contains("1024"));
    QCOMPARE(ReadRegularFile(at("big.ini"), 1025)->size(), 1025);
}

void TestRegularFile::brokenFileIsSetAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("regular file") << "regular";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to a device") << "link";
}

void TestRegularFile::brokenFileIsSetAside()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("list.json");
    if (kind == "regular")
        WriteFileBytes(path, "{broken");
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link("/dev/zero", path));
    // lstat() describes a link itself and not its target, so in the link row the inode noted here
    // is the link's own.
    struct stat before;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

    // Moved, never opened: a FIFO would block a copy, a device never end it.
    QString reason;
    const std::optional<QString> aside = SetAsideBrokenFile(path, &reason);
    QVERIFY2(aside, qPrintable(reason));
    QVERIFY(QFileInfo(*aside).fileName().startsWith("list.json.broken-"));
    // exists() is false for a link whose target is gone, so isSymLink() is asked as well to prove
    // that the name is free.
    QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
    struct stat after;
    QCOMPARE(::lstat(QFile::encodeName(*aside).constData(), &after), 0);
    // The same inode shows a rename: a copy would have got a new one.
    QCOMPARE(after.st_ino, before.st_ino);
    // Moving the link must leave its target where it was.
    QVERIFY(QFileInfo("/dev/zero").exists() && !QFileInfo("/dev/zero").isFile());

    // Nothing there to move: the reason says why.
    QVERIFY(!SetAsideBrokenFile(path, &reason));
    QVERIFY(!reason.isEmpty());
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
