// The part-file name rule every writer of ours follows, and how a file in use
// by a live process of ours is told from a leftover.
#include "protocol/fileinuse.h"
#include "protocol/partfile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

namespace {
const QString HoldScript = QStringLiteral("exec 3<\"$1\" && flock --shared 3 && exec sleep 600");
}

class TestPartFiles : public QObject
{
    Q_OBJECT
private slots:
    void partNames_data();
    void partNames();
    void longNamesStayCreatable();
    void heldFilesAreNotLeftovers();
    void aHolderThatDiesLeavesALeftover();
    void onlyRegularFilesAreRemoved();
};

void TestPartFiles::partNames_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("part");
    QTest::newRow("plain") << "clip.mp4" << ".clip.abc123.taviro-part.mp4";
    QTest::newRow("several dots") << "a.b.c.mkv" << ".a.b.c.abc123.taviro-part.mkv";
    QTest::newRow("auto-named") << "a.mp4(1).mp4" << ".a.mp4(1).abc123.taviro-part.mp4";
    QTest::newRow("no extension") << "clip" << ".clip.abc123.taviro-part";
    QTest::newRow("hidden name") << ".clip" << "..clip.abc123.taviro-part";
    QTest::newRow("extension that is no format's") << "a." + QString(40, u'x')
                                                    << ".a." + QString(40, u'x') + ".abc123.taviro-part";
}

void TestPartFiles::partNames()
{
    QFETCH(QString, target);
    QFETCH(QString, part);
    const std::string name = PartFileName(target.toStdString(), "abc123");
    QCOMPARE(QString::fromStdString(name), part);
    QVERIFY(IsPartFileName(name));
    QVERIFY(!IsPartFileName(target.toStdString()));
}

void TestPartFiles::longNamesStayCreatable()
{
    // Names near the file system's limit of 255 bytes, in letters of one,
    // two, three and four bytes: the part's name is shortened at a whole
    // character and can be created beside its target.
    QTemporaryDir dir;
    for (const QString &letter : {QStringLiteral("a"), QStringLiteral("é"), QStringLiteral("片"),
                                  QStringLiteral("😀")}) {
        QString stem;
        while ((stem + letter).toUtf8().size() + 4 <= 250)
            stem += letter;
        const QByteArray target = (stem + ".mp4").toUtf8();
        QVERIFY(target.size() <= 255);
        const std::string part = PartFileName(target.toStdString(), "abc123");
        QVERIFY2(part.size() <= 200, part.c_str());
        QVERIFY(QString::fromUtf8(part).toUtf8() == QByteArray::fromStdString(part)); // whole characters
        QVERIFY(QString::fromStdString(part).endsWith(".taviro-part.mp4"));
        int error = 0;
        FileInUse file = FileInUse::CreateExclusive(QDir(dir.path()).filePath(QString::fromStdString(part)).toStdString(), &error);
        QVERIFY2(file.IsHeld(), strerror(error));
    }
}

void TestPartFiles::heldFilesAreNotLeftovers()
{
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("held").toStdString();
    int error = 0;
    FileInUse held = FileInUse::CreateExclusive(path, &error);
    QVERIFY(held.IsHeld());
    QVERIFY(held.WriteAll("temp\r\n", 6));
    QCOMPARE(ReadFileBytes(QString::fromStdString(path)), QByteArray("temp\r\n"));
    // Nothing standing at the path is ever taken over.
    QVERIFY(!FileInUse::CreateExclusive(path, &error).IsHeld());
    QCOMPARE(error, EEXIST);

    QVERIFY(!IsLeftover(path));
    QVERIFY(!RemoveIfLeftover(path));
    // A second holder (the engine beside the program) keeps it as well.
    FileInUse engine = FileInUse::Hold(path);
    QVERIFY(engine.IsHeld());
    held.Release();
    QVERIFY(!RemoveIfLeftover(path));
    engine.Release();
    QVERIFY(IsLeftover(path));
    QVERIFY(RemoveIfLeftover(path));
    QVERIFY(!QFile::exists(QString::fromStdString(path)));
    QVERIFY(!RemoveIfLeftover(path));
}

void TestPartFiles::aHolderThatDiesLeavesALeftover()
{
    // Another process holds the file as ours do (util-linux's flock takes
    // the same shared lock, on a descriptor that the process keeps as it
    // becomes sleep); killed, it leaves a leftover at once.
    const QString flock = QStandardPaths::findExecutable("flock");
    if (flock.isEmpty())
        QSKIP("no flock program on this machine");
    QTemporaryDir dir;
    const QString path = dir.filePath(".clip.abc123.taviro-part.mp4");
    WriteFileBytes(path, "partial");
    QProcess holder;
    holder.start("sh", {"-c", HoldScript, "sh", path});
    QVERIFY(holder.waitForStarted());
    QTRY_VERIFY(!IsLeftover(path.toStdString()));
    QVERIFY(!RemoveIfLeftover(path.toStdString()));
    holder.kill();
    holder.waitForFinished();
    QTRY_VERIFY(IsLeftover(path.toStdString()));
    QVERIFY(RemoveIfLeftover(path.toStdString()));
}

void TestPartFiles::onlyRegularFilesAreRemoved()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(".a.abc123.taviro-part.mp4");
    QVERIFY(QDir().mkpath(folder));
    const QString link = dir.filePath(".b.abc123.taviro-part.mp4");
    const QString kept = dir.filePath("kept.mp4");
    WriteFileBytes(kept, "mine");
    QVERIFY(QFile::link(kept, link));
    for (const QString &path : {folder, link})
        QVERIFY(!RemoveIfLeftover(path.toStdString()));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadFileBytes(kept), QByteArray("mine"));
}

QTEST_GUILESS_MAIN(TestPartFiles)
#include "tst_partfiles.moc"
