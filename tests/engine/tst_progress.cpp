/*
 * Checks how the output of the converting process becomes a percentage and a status line. The
 * output carries times and durations between markers; the helpers that cut out a value, split a
 * text and convert times are tested first, then ShowJobProgress(), which joins them. That function
 * gets the earlier ProgressState as an argument and returns the new one with an optional display
 * and an error text, so each row can set up its own history. A bad marker in the output is passed
 * over, while a bad time in the job's row is an error.
 */
#include "base/errors.h"
#include "engine/jobrow.h"
#include "engine/progress.h"

#include <QLocale>
#include <QTest>

#include <clocale>

// Makes ProgressState usable as a column type for addColumn() and QFETCH.
Q_DECLARE_METATYPE(ProgressState)

class TestProgress : public QObject
{
    Q_OBJECT
private slots:
    void extractMarkedValue_data();
    void extractMarkedValue();
    void splitText_data();
    void splitText();
    void timeTextToSeconds_data();
    void timeTextToSeconds();
    void timeTextConversionError_data();
    void timeTextConversionError();
    void secondsToTimeText_data();
    void secondsToTimeText();
    void showJobProgress_data();
    void showJobProgress();
    void noSelectedRowChangesNothing();
    void unreadableMarkerIsIgnored_data();
    void unreadableMarkerIsIgnored();
    void rowTextThatIsNoTime();
    void numbersIgnoreTheUsersLocale();
};

namespace {
// The %s is replaced by job number, range and path, as in "Converting 3/5 [00:00:00-00:01:40]
// /home/ann/Videos/holiday clip.mkv".
const QString kFormat = QStringLiteral("Converting %s");

QString Time(const QString &value)
{
    return QStringLiteral("ffmpeg_release_time=%1=ffmpeg_release_time").arg(value);
}

QString Duration(const QString &value)
{
    return QStringLiteral("ffmpeg_release_duration=%1=ffmpeg_release_duration").arg(value);
}
} // namespace

// Output arrives in pieces, so a group can be cut at either end. The rows fix the rule: the value
// lies between the last complete closing marker and the nearest opening before it. No group and an
// empty value both give an empty text, so a caller cannot tell them apart.
void TestProgress::extractMarkedValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::newRow("none") << "frame=10 fps=25" << "";
    QTest::newRow("one, text around") << "size=1kB " + Time("12.5") + " bitrate=1" << "12.5";
    QTest::newRow("two: the last counts") << Time("1") + " " + Time("2") << "2";
    QTest::newRow("cut after a complete one") << Time("7") + " ffmpeg_release_time=8=ffmpeg_rel" << "7";
    QTest::newRow("tail of a cut group only") << "5=ffmpeg_release_time frame=3" << "";
    QTest::newRow("open without close") << "ffmpeg_release_time=5" << "";
    QTest::newRow("empty value") << "ffmpeg_release_time==ffmpeg_release_time" << "";
    QTest::newRow("blanks kept") << Time(" 3 \r") << " 3 \r";
    QTest::newRow("nearest opening before the close") << "ffmpeg_release_time=1 " + Time("4") << "4";
    QTest::newRow("duration marker is not a time marker") << Duration("00:00:10.00") << "";
}

void TestProgress::extractMarkedValue()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    QCOMPARE(ExtractMarkedValue(kTimeOpen, kTimeClose, text), value);
}

// Empty parts are dropped, unlike with a plain QString::split(), and blanks are left for the
// caller to trim.
void TestProgress::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only separators") << ";;;" << QStringList{};
    QTest::newRow("at both ends and doubled") << ";xvid;;mpeg4;" << QStringList{"xvid", "mpeg4"};
    QTest::newRow("blanks kept") << " a ; b" << QStringList{" a ", " b"};
    QTest::newRow("no separator") << "-1" << QStringList{"-1"};
}

void TestProgress::splitText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QCOMPARE(SplitText(text, u";"), parts);
}

// Two kinds of bad input differ here. A text of the wrong shape, without a fraction or without
// exactly three parts, gives 0 and no error; a part that is no integer throws, as
// timeTextConversionError() shows. For a good text, 00:03:25.40 is 3 * 60 + 25 = 205.
void TestProgress::timeTextToSeconds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("with fraction") << "00:03:25.40" << qint64(205);
    QTest::newRow("fraction cut off, not rounded") << "00:00:09.99" << qint64(9);
    QTest::newRow("no fraction") << "00:03:25" << qint64(0);
    QTest::newRow("single digits") << "1:2:3.0" << qint64(3723);
    QTest::newRow("trailing point") << "00:01:02." << qint64(0);
    QTest::newRow("two points") << "00:01:02.0.0" << qint64(0);
    QTest::newRow("two parts") << "01:02.0" << qint64(0);
    QTest::newRow("four parts") << "1:01:02:03.0" << qint64(0);
    QTest::newRow("empty part dropped") << "00::02.0" << qint64(0);
    QTest::newRow("no range check") << "0:0:75.0" << qint64(75);
    // 1000000 * 3600 is 3600000000, above the 32-bit limit of 2147483647, so the sum must be
    // formed in 64 bits.
    QTest::newRow("hours beyond 32-bit seconds") << "1000000:00:00.0" << qint64(3600000000);
    // Each part may be as large as a 32-bit integer: 2147483647 * (3600 + 60 + 1) = 7861937631667.
    QTest::newRow("largest parts") << "2147483647:2147483647:2147483647.0" << qint64(7861937631667);
    QTest::newRow("negative parts") << "-2147483648:0:-1.0" << qint64(-7730941132801);
    QTest::newRow("empty") << "" << qint64(0);
}

void TestProgress::timeTextToSeconds()
{
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    QCOMPARE(TimeTextToSeconds(text), seconds);
}

// The message quotes just the part that failed, not the whole text, and with its blanks.
// 2147483648 is refused because it is one more than a 32-bit integer holds.
void TestProgress::timeTextConversionError_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("culprit");
    QTest::newRow("letters") << "aa:00:00.0" << "aa";
    QTest::newRow("blank inside") << "00: 1:00.0" << " 1";
    QTest::newRow("fraction not a number") << "00:00:01.4x" << "4x";
    QTest::newRow("decimal comma") << "00:00:01,5.0" << "01,5";
    QTest::newRow("beyond 32 bits") << "00:00:2147483648.0" << "2147483648";
    QTest::newRow("18 digits") << "00:03:222222222222222225.40" << "222222222222222225";
    // The fraction does not count towards the seconds, yet it must be a valid integer too.
    QTest::newRow("fraction beyond 32 bits") << "00:00:01.99999999999" << "99999999999";
    QTest::newRow("sign only") << "-:00:00.0" << "-";
}

void TestProgress::timeTextConversionError()
{
    QFETCH(QString, text);
    QFETCH(QString, culprit);
    try {
        TimeTextToSeconds(text);
        QFAIL("no error");
    } catch (const TaviroError &e) {
        QCOMPARE(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(culprit));
    }
}

void TestProgress::secondsToTimeText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("3725") << qint64(3725) << "01:02:05";
    // Hours are padded to two digits but not limited to them, and there is no change to days.
    QTest::newRow("100 hours") << qint64(360000) << "100:00:00";
    // The sign stands once in front, and the parts are those of the positive value.
    QTest::newRow("negative") << qint64(-5) << "-00:00:05";
}

void TestProgress::secondsToTimeText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(SecondsToTimeText(seconds), text);
}

void TestProgress::showJobProgress_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("duration");
    // ProgressState holds the length of the source in seconds and then the largest time reached so
    // far: {600, 270} is 270 s into a source of ten minutes.
    QTest::addColumn<ProgressState>("before");
    QTest::addColumn<ProgressState>("after");
    QTest::addColumn<int>("percentage");
    QTest::addColumn<QString>("range");

    // The row's own texts count without a fraction: 00:01:40 is 100 s here, although
    // TimeTextToSeconds() gives 0 for such a text and a duration marker without a fraction also
    // reads as 0.
    const QString hundred = QStringLiteral("00:01:40"); // percentages equal engine seconds
    QTest::newRow("12.5 rounds to 12") << Time("12.5") << "00:00:00" << hundred << ProgressState{}
                                       << ProgressState{0, 12} << 12 << "00:00:00-00:01:40";
    // Halves go to the even neighbour: 12.5 becomes 12 and 13.5 becomes 14. Rounding halves up
    // would give 13 in the row before.
    QTest::newRow("13.5 rounds to 14") << Time("13.5") << "00:00:00" << hundred << ProgressState{}
                                       << ProgressState{0, 14} << 14 << "00:00:00-00:01:40";
    QTest::newRow("12.51 rounds to 13") << Time("12.51") << "00:00:00" << hundred << ProgressState{}
                                        << ProgressState{0, 13} << 13 << "00:00:00-00:01:40";
    // ExtractMarkedValue() keeps the blanks, so they must be removed before the number is read.
    QTest::newRow("blanks around the value") << Time(" \t40 \r") << "00:00:00" << hundred << ProgressState{}
                                             << ProgressState{0, 40} << 40 << "00:00:00-00:01:40";
    QTest::newRow("second of two markers") << Time("20") + Time("30") << "00:00:00" << hundred
                                           << ProgressState{} << ProgressState{0, 30} << 30 << "00:00:00-00:01:40";
    QTest::newRow("cut group after a complete one") << Time("20") + "ffmpeg_release_time=3" << "00:00:00" << hundred
                                                    << ProgressState{} << ProgressState{0, 20} << 20
                                                    << "00:00:00-00:01:40";
    QTest::newRow("tail of a cut group: the largest time stands in")
        << "1=ffmpeg_release_time" << "00:00:00" << hundred << ProgressState{0, 44} << ProgressState{0, 44} << 44
        << "00:00:00-00:01:40";
    // The text shows the 10 s it reports, but the stored maximum stays 44 and stands in again when
    // a later piece has no time.
    QTest::newRow("smaller time counts for this text, not for the state")
        << Time("10") << "00:00:00" << hundred << ProgressState{0, 44} << ProgressState{0, 44} << 10
        << "00:00:00-00:01:40";
    // The engine's time counts from the start of the job, not of the source: 15 of 30 s is 50, and
    // the range ends at 60 + 30 = 90 s.
    QTest::newRow("start and duration of the job")
        << Time("15") << "00:01:00" << "00:00:30" << ProgressState{} << ProgressState{0, 15} << 50
        << "00:01:00-00:01:30";
    // The length is what remains of the source: 600 - 60 = 540 s, of which 270 s are 50 percent.
    QTest::newRow("start, no duration: the source's rest")
        << Duration("00:10:00.00") + Time("270") << "00:01:00" << "" << ProgressState{} << ProgressState{600, 270}
        << 50 << "00:01:00-00:10:00";
    // The 0 replaces the 600 known before. A length of 0 is then raised to 1, which avoids a
    // division by zero and puts the end at 00:00:01.
    QTest::newRow("duration marker without fraction reads as 0")
        << Duration("00:10:00") << "00:00:00" << "" << ProgressState{600, 0} << ProgressState{0, 0} << 0
        << "00:00:00-00:00:01";
    // 1 s of a length of 1 would be 100 percent, but the display stops at 99.
    QTest::newRow("new job before any duration: length 1")
        << Time("1") << "00:00:00" << "" << ProgressState{} << ProgressState{0, 1} << 99 << "00:00:00-00:00:01";
    QTest::newRow("duration text of 0: length 1")
        << Time("0.4") << "00:00:00" << "00:00:00" << ProgressState{} << ProgressState{0, 0} << 0
        << "00:00:00-00:00:01";
    QTest::newRow("beyond the length stays at 99")
        << Time("500") << "00:00:00" << hundred << ProgressState{} << ProgressState{0, 500} << 99 << "00:00:00-00:01:40";
    // The rest is 600 - 1200 = -600 s. Unlike a length of 0 it is not raised to 1, so the range
    // ends at 1200 - 600 = 600 s, and the negative percentage is held at 0.
    QTest::newRow("start beyond the source's end shows 0")
        << Time("10") << "00:20:00" << "" << ProgressState{600, 0} << ProgressState{600, 10} << 0
        << "00:20:00-00:10:00";
    QTest::newRow("empty text from the end of the process")
        << "" << "00:00:00" << hundred << ProgressState{0, 50} << ProgressState{0, 50} << 50 << "00:00:00-00:01:40";
    QTest::newRow("start text kept as the row holds it")
        << Time("5") << "0:00:00" << hundred << ProgressState{} << ProgressState{0, 5} << 5 << "0:00:00-00:01:40";
}

void TestProgress::showJobProgress()
{
    QFETCH(QString, output);
    QFETCH(QString, start);
    QFETCH(QString, duration);
    QFETCH(ProgressState, before);
    QFETCH(ProgressState, after);
    QFETCH(int, percentage);
    QFETCH(QString, range);

    const JobRow row{QStringLiteral("/home/ann/Videos/holiday clip.mkv"), start, duration, {}};
    const JobProgress p = ShowJobProgress(output, &row, 3, 5, before, kFormat);
    QCOMPARE(p.error, QString());
    QCOMPARE(p.state, after);
    // Must come before the lines that dereference display, as a failed QVERIFY leaves the
    // function.
    QVERIFY(p.display);
    QCOMPARE(p.display->percentage, percentage);
    QCOMPARE(p.display->statusText,
             QStringLiteral("Converting 3/5 [%1] /home/ann/Videos/holiday clip.mkv").arg(range));
}

// Both markers are readable and would change the state; with a null row they are not taken over.
void TestProgress::noSelectedRowChangesNothing()
{
    const ProgressState state{100, 7};
    const JobProgress p = ShowJobProgress(Time("50") + Duration("00:00:01.00"), nullptr, 0, 3, state, kFormat);
    QCOMPARE(p.state, state);
    QVERIFY(!p.display);
    QCOMPARE(p.error, QString());
}

void TestProgress::unreadableMarkerIsIgnored_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<ProgressState>("after");
    // The row has no duration, so the length is that of the source: 9 of 100 s is 9, and after a
    // new duration of 180 s it is 5.
    QTest::addColumn<int>("percentage");

    // Before: a source of 100 s, 9 s converted. The engine writes numbers
    // only; anything else in a marker is no marker of its.
    QTest::newRow("time not a number, duration read")
        << Duration("00:03:00.00") + Time("12a") << ProgressState{180, 9} << 5;
    QTest::newRow("title tag of a source") << Time("oops") << ProgressState{100, 9} << 9;
    QTest::newRow("time with a decimal comma") << Time("12,5") << ProgressState{100, 9} << 9;
    QTest::newRow("time of nan") << Time("nan") << ProgressState{100, 9} << 9;
    QTest::newRow("time of infinity") << Time("inf") << ProgressState{100, 9} << 9;
    QTest::newRow("time too large for seconds") << Time("1e300") << ProgressState{100, 9} << 9;
    // About 2.2e18 still fits into a qint64, whose limit is near 9.2e18, but a hundred times that,
    // as for a percentage, does not.
    QTest::newRow("time of 19 digits") << Time("2222222222222222222") << ProgressState{100, 9} << 9;
    QTest::newRow("duration parts not integers") << Duration("0x:03:25.40") << ProgressState{100, 9} << 9;
    QTest::newRow("duration fraction not a number") << Duration("00:03:25.4x") << ProgressState{100, 9} << 9;
    QTest::newRow("duration seconds of 18 digits")
        << Duration("00:03:222222222222222225.40") << ProgressState{100, 9} << 9;
    QTest::newRow("duration hours beyond 32 bits") << Duration("2147483648:00:00.00") << ProgressState{100, 9} << 9;
    // The markers are judged one by one: the bad duration leaves 100 s in place, and the time of
    // 50 s is still used.
    QTest::newRow("bad duration, good time") << Duration("ab:00:00.00") + Time("50") << ProgressState{100, 50} << 50;
    QTest::newRow("largest parts are read")
        << Duration("2147483647:2147483647:2147483647.2147483647") << ProgressState{7861937631667, 9} << 0;
}

void TestProgress::unreadableMarkerIsIgnored()
{
    QFETCH(QString, output);
    QFETCH(ProgressState, after);
    QFETCH(int, percentage);
    const JobRow row{QStringLiteral("/v/a.avi"), QStringLiteral("00:00:00"), QString(), {}};
    const JobProgress p = ShowJobProgress(output, &row, 1, 1, ProgressState{100, 9}, kFormat);
    QCOMPARE(p.error, QString());
    QCOMPARE(p.state, after);
    QVERIFY(p.display);
    QCOMPARE(p.display->percentage, percentage);
}

void TestProgress::rowTextThatIsNoTime()
{
    // The row's own texts come from the edit panel; one that is not a time
    // is an error, and the bar and the status line keep what they show.
    const JobRow row{QStringLiteral("/v/a.avi"), QStringLiteral("ab:00:00"), QString(), {}};
    const JobProgress p = ShowJobProgress(Duration("00:03:25.40") + Time("3"), &row, 1, 1, ProgressState{0, 9}, kFormat);
    QCOMPARE(p.error, QStringLiteral("'ab' is not a valid integer value"));
    QVERIFY(!p.display);
    // The duration marker was taken in before the error, 3 * 60 + 25 = 205, so the state is
    // returned even when nothing is displayed. The time stays 9, as 3 is smaller.
    QCOMPARE(p.state, (ProgressState{205, 9}));
}

void TestProgress::numbersIgnoreTheUsersLocale()
{
    const QLocale before;
    // German writes a decimal comma, so a conversion that followed the locale would misread 12.5.
    // Qt's default and the C library's locale are separate settings, and both are changed.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may be missing; the C locale then stays
    const JobRow row{QStringLiteral("/v/a.avi"), QStringLiteral("00:00:00"), QStringLiteral("00:01:40"), {}};
    const JobProgress p = ShowJobProgress(Time("12.5"), &row, 1, 1, {}, kFormat);
    // Both settings hold for the whole process. They are reset before the checks, because a failed
    // check leaves the function at once and would carry the German ones into later code.
    QLocale::setDefault(before);
    std::setlocale(LC_ALL, "C");
    QVERIFY(p.display);
    QCOMPARE(p.display->percentage, 12);
}

QTEST_GUILESS_MAIN(TestProgress)
#include "tst_progress.moc"
