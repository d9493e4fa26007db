#include "conversion/timeleft.h"

#include <QtTest>

#include <cmath>

// A stretch of a recorded job: how long it lasted and how many media seconds
// the engine converted per second meanwhile (0 with paused: the engine was
// suspended).
struct Stretch {
    qint64 ms;
    double speed;
    bool paused = false;
};
using Recording = QList<Stretch>;
Q_DECLARE_METATYPE(Recording)

namespace {

// Replays a recording as the engine reports it, a time marker every 250 ms,
// and returns the figure at its end; every figure on the way goes to trail.
std::optional<qint64> replay(const Recording &recording, double total,
                             QList<std::optional<qint64>> *trail = nullptr)
{
    TimeLeftEstimator estimator;
    qint64 now = 1'000'000; // any clock origin
    estimator.start(now);
    double done = 0;
    for (const Stretch &stretch : recording) {
        if (stretch.paused)
            estimator.pause(now);
        for (qint64 t = 0; t < stretch.ms; t += 250) {
            now += 250;
            done += stretch.speed * 0.25;
            if (!stretch.paused)
                estimator.update(now, done, total);
            if (trail)
                trail->append(estimator.secondsLeft(now));
        }
        if (stretch.paused)
            estimator.resume(now);
    }
    return estimator.secondsLeft(now);
}

} // namespace

class TestTimeLeft : public QObject
{
    Q_OBJECT
private slots:
    void estimate_data()
    {
        QTest::addColumn<Recording>("recording");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("expected"); // -1: nothing to say yet
        QTest::addColumn<double>("tolerance");

        QTest::newRow("steady, twice real time") << Recording{{10'000, 2.0}} << 120.0 << 50 << 1.0;
        QTest::newRow("steady, slower than real time") << Recording{{20'000, 0.5}} << 60.0 << 100 << 1.0;
        QTest::newRow("not before the warm-up") << Recording{{1'750, 2.0}} << 120.0 << -1 << 0.0;
        QTest::newRow("no progress yet") << Recording{{5'000, 0.0}} << 120.0 << -1 << 0.0;
        QTest::newRow("no duration marker") << Recording{{10'000, 2.0}} << 0.0 << -1 << 0.0;
        // 1x for 20 s, then 3x for 20 s: 80 of 120 s done, 40 s left at 3x.
        // The smoothed speed has nearly caught up by then.
        QTest::newRow("speeding up") << Recording{{20'000, 1.0}, {20'000, 3.0}} << 120.0 << 14 << 2.0;
        // A pause neither counts as work nor lowers the speed.
        QTest::newRow("paused in the middle")
            << Recording{{10'000, 2.0}, {30'000, 0.0, true}, {5'000, 2.0}} << 120.0 << 45 << 1.0;
        QTest::newRow("finished") << Recording{{30'000, 4.0}} << 120.0 << 0 << 0.0;
    }

    void estimate()
    {
        QFETCH(Recording, recording);
        QFETCH(double, total);
        QFETCH(int, expected);
        QFETCH(double, tolerance);
        const std::optional<qint64> left = replay(recording, total);
        if (expected < 0) {
            QVERIFY2(!left, qPrintable(QString::number(left.value_or(-1))));
            return;
        }
        QVERIFY(left);
        QVERIFY2(std::abs(*left - expected) <= tolerance,
                 qPrintable(QStringLiteral("%1 s left, expected %2").arg(*left).arg(expected)));
    }

    // While paused the figure stands still; it does not count down.
    void standsStillWhilePaused()
    {
        QList<std::optional<qint64>> trail;
        replay({{10'000, 2.0}, {30'000, 0.0, true}}, 120.0, &trail);
        const std::optional<qint64> atPause = trail.at(10'000 / 250 - 1);
        QVERIFY(atPause);
        for (qsizetype i = 10'000 / 250; i < trail.size(); ++i)
            QCOMPARE(trail.at(i), atPause);
    }

    // A speed that wavers from marker to marker (a hard scene, an easy one)
    // gives a figure that goes down steadily instead of jumping.
    void doesNotJump()
    {
        Recording wavering;
        for (int i = 0; i < 120; ++i)
            wavering.append({250, i % 2 ? 2.6 : 1.4});
        QList<std::optional<qint64>> trail;
        replay(wavering, 200.0, &trail);
        std::optional<qint64> previous;
        for (const std::optional<qint64> &left : trail) {
            if (previous && left)
                QVERIFY2(std::abs(*left - *previous) <= 2,
                         qPrintable(QStringLiteral("%1 after %2").arg(*left).arg(*previous)));
            previous = left;
        }
        QVERIFY(previous);
    }

    void runLength_data()
    {
        QTest::addColumn<QList<std::optional<double>>>("lengths");
        QTest::addColumn<double>("expected"); // -1: none

        QTest::newRow("all known") << QList<std::optional<double>>{10.0, 20.0, 30.0} << 60.0;
        QTest::newRow("unknown counted as the mean")
            << QList<std::optional<double>>{10.0, std::nullopt, 30.0, std::nullopt} << 80.0;
        QTest::newRow("none known") << QList<std::optional<double>>{std::nullopt, std::nullopt} << -1.0;
        QTest::newRow("empty run") << QList<std::optional<double>>{} << -1.0;
    }

    void runLength()
    {
        QFETCH(QList<std::optional<double>>, lengths);
        QFETCH(double, expected);
        const std::optional<double> length = ExpectedRunLength(lengths);
        if (expected < 0)
            QVERIFY(!length);
        else
            QCOMPARE(length.value_or(-1), expected);
    }

    void spoken_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing left") << qint64(0) << QStringLiteral("5 s");
        QTest::newRow("up to 5 s") << qint64(41) << QStringLiteral("45 s");
        QTest::newRow("a minute") << qint64(60) << QStringLiteral("1 min");
        QTest::newRow("up to 10 s") << qint64(71) << QStringLiteral("1 min 20 s");
        QTest::newRow("whole minutes") << qint64(601) << QStringLiteral("11 min");
        QTest::newRow("hours") << qint64(2 * 3600 + 4 * 60 + 1) << QStringLiteral("2 h 5 min");
        QTest::newRow("exact hour") << qint64(3600) << QStringLiteral("1 h");
    }

    void spoken()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(SpokenDuration(seconds), expected);
    }

    void spokenInOtherUnits()
    {
        const TimeUnits chinese{QStringLiteral("小时"), QStringLiteral("分"), QStringLiteral("秒")};
        QCOMPARE(SpokenDuration(80, chinese), QStringLiteral("1 分 20 秒"));
    }
};

QTEST_APPLESS_MAIN(TestTimeLeft)
#include "tst_timeleft.moc"
