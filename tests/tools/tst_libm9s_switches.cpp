// Every switch that the engine honours, translated, is taken by the installed
// FFmpeg: a short conversion with it succeeds.

#include "enginesupport.h"

#include <QTemporaryDir>
#include <QTest>

// One engine run per row, all on the same small clip, so a failing row names the switch that
// FFmpeg did not take.
class TestEngineSwitches : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void switchIsTaken_data();
    void switchIsTaken();

private:
    QTemporaryDir dir_;
    QString source_;
};

void TestEngineSwitches::initTestCase()
{
    QVERIFY(dir_.isValid());
    source_ = dir_.filePath(QStringLiteral("source.avi"));
    // The clip is a little longer than the 0.4 seconds the jobs ask for: with "-ss 00:00:00.1"
    // they reach 0.1 + 0.4 = 0.5.
    const QString error = MakeAvClip(source_, 0.6);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestEngineSwitches::switchIsTaken_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("extension");

    // Around each switch a short AVI job; %SW% is the switch under test.
    const QString base = QStringLiteral("-i %SRC% -y -f avi -t 00:00:00.4 -vcodec mpeg4 -acodec mp2 %SW% %OUT%");
    // An entry may hold several switches where one has no effect alone: -padcolor needs a padded
    // edge, and -maxrate goes with -bufsize. With -vn or -an the other stream remains, so there is
    // still an output to read.
    const char *switches[] = {
        "-ss 00:00:00.1", "-title Title", "-author Author", "-copyright 2024", "-comment Comment", "-hq",
        "-itsoffset 00:00:00.1", "-itsoffset -0.1", "-b 300k", "-r 15", "-s 96x64", "-aspect 16:9",
        "-croptop 8", "-cropbottom 8", "-padtop 8", "-padbottom 8", "-padleft 8", "-padright 8",
        "-padtop 8 -padcolor FF8800", "-s 96x64 -croptop 8 -padleft 4", "-bt 100k", "-maxrate 600k -bufsize 900k",
        "-minrate 10k", "-sameq", "-g 5", "-intra", "-qscale 4", "-qmin 3", "-qmax 20", "-qdiff 4",
        "-qblur 0.3", "-qcomp 0.6", "-rc_init_cplx 1", "-b_qfactor 1.2", "-i_qfactor -0.7", "-b_qoffset 1.1",
        "-i_qoffset 0.1", "-rc_eq tex^qComp", "-me epzs", "-me zero", "-me x1", "-dct_algo 1", "-idct_algo 2",
        "-er 1", "-er 4", "-ec 1", "-bf 2", "-mdb 2", "-4mv", "-part", "-bug 1", "-strict -2", "-aic", "-umv",
        "-deinterlace", "-interlace", "-psnr", "-vstats", "-vtag XVID", "-vn", "-ab 64k", "-ar 22050", "-ac 1",
        "-an", "-map 0.0", "-debug", "-benchmark", "-hex", "-bitexact", "-ps 500", "-re", "-loop",
        "-pass 1 -passlogfile passlog",
    };
    // replace() changes the string it is called on, so each row works on a copy and base keeps its
    // %SW%. The switch text is also the row's name.
    for (const char *sw : switches)
        QTest::newRow(sw) << QString(base).replace(QStringLiteral("%SW%"), QString::fromLatin1(sw))
                          << QStringLiteral("avi");
    // Not built from base, because -target chooses format and codecs itself and "-f avi -vcodec
    // mpeg4" would get in its way.
    QTest::newRow("-target pal-vcd") << QStringLiteral("-i %SRC% -y -t 00:00:00.4 -target pal-vcd %OUT%")
                                     << QStringLiteral("mpg");
    QTest::newRow("-s vga") << QStringLiteral("-i %SRC% -y -t 00:00:00.4 -f avi -s vga %OUT%") << QStringLiteral("avi");
    // Needs its own pattern, as base fixes the encoder to mpeg4.
    QTest::newRow("-umv on H.263+") << QStringLiteral("-i %SRC% -y -t 00:00:00.4 -s 176x144 -vcodec h263p -umv -aic %OUT%")
                                    << QStringLiteral("avi");
}

void TestEngineSwitches::switchIsTaken()
{
    QFETCH(QString, pattern);
    QFETCH(QString, extension);
    const QString target = dir_.filePath(QStringLiteral("out.") + extension);
    // All rows with the same extension write to the same name. Without this the output of an
    // earlier row could satisfy the Probe() check below.
    QFile::remove(target);
    EngineOptions options;
    // Files with relative names, such as the "passlog" of the -pass row, land in the temporary
    // directory and disappear with it.
    options.workingDirectory = dir_.path();
    const EngineResult run = RunEngine(EngineArguments(pattern, source_, target), options);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.err.right(1500).constData());
    // Exit code 0 alone is not enough; the file must also open as media.
    QVERIFY2(!Probe(target).isEmpty(), "the output cannot be read");
}

QTEST_GUILESS_MAIN(TestEngineSwitches)
#include "tst_libm9s_switches.moc"
