// Whether two paths name one file, on real files and links.
#include "protocol/samefile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestSameFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameFile_data();
    void sameFile();

private:
    QTemporaryDir dir_;
};

// Qt Test runs this once, before the first row of sameFile(), and runs no test if a check in here
// fails. The rows only read the files made here, so their order does not matter.
void TestSameFile::initTestCase()
{
    QVERIFY(dir_.isValid());
    QDir(dir_.path()).mkdir(QStringLiteral("sub"));
    const QString source = dir_.filePath(QStringLiteral("source.avi"));
    WriteFileBytes(source, "RIFF and more");
    // Same bytes as the source on purpose: only the identity of the file, not its content, tells
    // the two apart.
    WriteFileBytes(dir_.filePath(QStringLiteral("copy.avi")), "RIFF and more");
    const QByteArray from = QFile::encodeName(source);
    QCOMPARE(::link(from.constData(), QFile::encodeName(dir_.filePath(QStringLiteral("hard.avi"))).constData()), 0);
    QCOMPARE(::symlink(from.constData(), QFile::encodeName(dir_.filePath(QStringLiteral("soft.avi"))).constData()), 0);
    // sub/up points back at the folder that holds sub, so sub/up/source.avi resolves to source.avi
    // itself.
    QCOMPARE(::symlink(QFile::encodeName(dir_.path()).constData(),
                       QFile::encodeName(dir_.filePath(QStringLiteral("sub/up"))).constData()),
             0);
    // A plain open of a FIFO for reading waits until a writer comes, so a comparison that opened
    // its files that way would hang on these rows.
    for (const char *fifo : {"fifo", "fifo2"})
        QCOMPARE(::mkfifo(QFile::encodeName(dir_.filePath(QString::fromLatin1(fifo))).constData(), 0600), 0);
}

void TestSameFile::sameFile_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("one path") << "source.avi" << "source.avi" << true;
    QTest::newRow("hard link") << "source.avi" << "hard.avi" << true;
    QTest::newRow("symbolic link") << "soft.avi" << "source.avi" << true;
    QTest::newRow("through a linked folder") << "source.avi" << "sub/up/source.avi" << true;
    QTest::newRow("another spelling") << "source.avi" << "sub/../source.avi" << true;
    QTest::newRow("a copy") << "source.avi" << "copy.avi" << false;
    QTest::newRow("a FIFO under two spellings") << "fifo" << "sub/up/fifo" << true;
    QTest::newRow("two FIFOs") << "fifo" << "fifo2" << false;
    QTest::newRow("a FIFO and a file") << "fifo" << "source.avi" << false;
    QTest::newRow("a file and its folder") << "source.avi" << "." << false;
    QTest::newRow("missing target") << "source.avi" << "new.avi" << false;
    // Nothing creates new.avi, so equal spelling alone must not count as one file.
    QTest::newRow("both missing, one name") << "new.avi" << "new.avi" << false;
    QTest::newRow("no name") << "" << "" << false;
}

void TestSameFile::sameFile()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // An empty name is passed on empty. Joined to the folder it would name the folder itself, and
    // the row "no name" would compare an existing folder with itself.
    const auto full = [this](const QString &name) {
        return std::filesystem::path(QFile::encodeName(name.isEmpty() ? name : dir_.filePath(name)).toStdString());
    };
    QCOMPARE(IsSameFile(full(a), full(b)), same);
    // Each row is checked in both orders, as the answer must not depend on which path comes first.
    QCOMPARE(IsSameFile(full(b), full(a)), same);
}

QTEST_GUILESS_MAIN(TestSameFile)
#include "tst_samefile.moc"
