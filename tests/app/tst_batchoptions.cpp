// Which arguments open the window: none, files, or what Qt itself takes; the
// rest is read as a command line, where what is wrong is a usage error.
#include "app/batchoptions.h"

#include <QTest>

class TestBatchOptions : public QObject
{
    Q_OBJECT
private slots:
    void windowOrCommandLine_data();
    void windowOrCommandLine();
};

void TestBatchOptions::windowOrCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("window");
    QTest::newRow("none") << QStringList{} << true;
    // A desktop session starts the program again with its session's name.
    QTest::newRow("session restore") << QStringList{"-session", "10a1b2c3"} << true;
    QTest::newRow("Qt's options") << QStringList{"-platform", "offscreen", "-reverse", "-style=Fusion"} << true;
    QTest::newRow("Qt's option without its value") << QStringList{"-session"} << false;
    QTest::newRow("a batch option alone") << QStringList{"-r", "/videos"} << false;
    // Files are the window's (a file manager opens them with us).
    QTest::newRow("a file") << QStringList{"clip.avi"} << true;
    QTest::newRow("a file after Qt's options") << QStringList{"-style", "Fusion", "clip.avi"} << true;
    QTest::newRow("a file and an option of ours") << QStringList{"clip.avi", "-r"} << false;
    QTest::newRow("--batch") << QStringList{"--batch", "clip.avi"} << false;
    QTest::newRow("--help") << QStringList{"--help"} << false;
    QTest::newRow("an empty argument") << QStringList{""} << false;
}

void TestBatchOptions::windowOrCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, window);
    QCOMPARE(IsWindowRun(arguments), window);
    // What is not for the window is read as a command line, and anything but
    // a complete one is refused there.
    if (!window && !arguments.contains("--batch") && !arguments.contains("--help"))
        QVERIFY(!ParseBatchArguments(arguments).error.isEmpty());
}

QTEST_GUILESS_MAIN(TestBatchOptions)
#include "tst_batchoptions.moc"
