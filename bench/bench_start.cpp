// The start, as a person meets it: launches the built program (offscreen) N
// times from a copy of its app folder and reads the phase marks it writes
// with TAVIRO_START_MARKS set. Prints, per phase, its time after the launch
// and the step from the phase before (median, lowest and highest), then the
// figures that matter: launch to a usable main window (it and the welcome
// dialog painted), the splash's end to a usable main window (target: at most
// 250 ms), and the longest stall of the window thread while the splash fades,
// with when it ended (a stall early in the fade-in, while the splash is still
// nearly transparent, does not show).
//
//   build/bench/bench_start [launches=10] [--no-welcome] [--no-engine] [--app=<app folder>]
// --no-engine removes the engine before each launch, so every start extracts
// it from its carrier, as the first start of a fresh copy does. Needs
// ./scripts/build.sh first; the app folder is build/app unless given.
#include "benchsupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

qint64 Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread SpreadOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    if (n == 0)
        return {};
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.first(), values.last()};
}

QString Shown(const Spread &s)
{
    return QStringLiteral("%1 ms (%2 to %3)").arg(s.median, 7, 'f', 1).arg(s.low, 0, 'f', 1).arg(s.high, 0, 'f', 1);
}

// One launch: each phase's time in ms after the launch, and the stalls.
struct Launch {
    QHash<QString, double> at;
    double stall = 0, stallEnd = 0;
};

bool RunOnce(const QString &program, const QString &lastPhase, Launch &launch)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVIRO_START_MARKS"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The offscreen platform warns at every change of the splash's opacity.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.warning=false"));
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    const qint64 launched = Now();
    p.start(program, {});
    QByteArray pending;
    bool done = false;
    while (!done && p.waitForReadyRead(20000)) {
        pending += p.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> fields = pending.left(end).trimmed().split(' ');
            pending.remove(0, end + 1);
            if (fields.size() == 3 && fields[0] == "taviro-start") {
                const QString phase = QString::fromUtf8(fields[1]);
                launch.at[phase] = (fields[2].toLongLong() - launched) / 1e6;
                done = done || phase == lastPhase;
            } else if (fields.size() == 4 && fields[0] == "taviro-stall" && fields[1] == "splash") {
                launch.stall = fields[2].toDouble();
                launch.stallEnd = fields[3].toDouble();
            }
        }
    }
    p.kill();
    p.waitForFinished();
    if (!done)
        std::fprintf(stderr, "no mark \"%s\" from %s\n", qPrintable(lastPhase), qPrintable(program));
    return done;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool welcome = !args.removeAll(QStringLiteral("--no-welcome"));
    const bool extract = args.removeAll(QStringLiteral("--no-engine"));
    QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../app");
    for (const QString &arg : std::as_const(args)) {
        if (arg.startsWith(QStringLiteral("--app=")))
            built = arg.mid(6);
    }
    args.removeIf([](const QString &arg) { return arg.startsWith(u'-'); });
    const int launches = qMax(1, args.value(0, QStringLiteral("10")).toInt());

    QTemporaryDir work;
    const QString appDir = work.filePath(QStringLiteral("app"));
    CopyTree(built, appDir);
    QDir().mkpath(work.filePath(QStringLiteral("out")));
    const QByteArray config = "[setting]\ndisplayHelpDialog=" + QByteArray(welcome ? "1" : "0")
                              + "\noutputFolder=" + work.filePath(QStringLiteral("out")).toUtf8() + "\n";
    const QString lastPhase = welcome ? QStringLiteral("welcome-painted") : QStringLiteral("main-painted");

    QList<Launch> runs;
    for (int i = 0; i < launches; ++i) {
        QFile file(appDir + QStringLiteral("/config.ini"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(config);
        file.close();
        if (extract)
            QFile::remove(appDir + QStringLiteral("/libm9s.exe"));
        Launch launch;
        if (!RunOnce(appDir + QStringLiteral("/taviro"), lastPhase, launch))
            return 1;
        runs << launch;
    }

    // The phases in the order of their median times.
    QHash<QString, QList<double>> at;
    for (const Launch &run : runs)
        for (auto it = run.at.cbegin(); it != run.at.cend(); ++it)
            at[it.key()] << it.value();
    QStringList phases = at.keys();
    std::sort(phases.begin(), phases.end(), [&](const QString &a, const QString &b) {
        return SpreadOf(at[a]).median < SpreadOf(at[b]).median;
    });

    std::printf("%d launches, welcome dialog %s, engine %s; ms after the launch (median, lowest to highest)\n\n",
                launches, welcome ? "shown" : "off", extract ? "extracted at each start" : "present");
    std::printf("%-18s %-32s %s\n", "phase", "after launch", "step from the phase before");
    QString previous;
    for (const QString &phase : phases) {
        QList<double> steps;
        for (const Launch &run : runs)
            steps << run.at.value(phase) - (previous.isEmpty() ? 0.0 : run.at.value(previous));
        std::printf("%-18s %-32s %s\n", qPrintable(phase), qPrintable(Shown(SpreadOf(at[phase]))),
                    qPrintable(Shown(SpreadOf(steps))));
        previous = phase;
    }

    QList<double> usable, afterSplash, stall, stallEnd;
    for (const Launch &run : runs) {
        const double ready = qMax(run.at.value(QStringLiteral("main-painted")), run.at.value(lastPhase));
        usable << ready;
        afterSplash << ready - run.at.value(QStringLiteral("splash-gone"));
        stall << run.stall;
        stallEnd << run.stallEnd;
    }
    std::printf("\nlaunch to a usable main window:      %s\n", qPrintable(Shown(SpreadOf(usable))));
    std::printf("splash's end to a usable main window: %s   target <= 250 ms\n",
                qPrintable(Shown(SpreadOf(afterSplash))));
    std::printf("longest stall while the splash fades: %s\n", qPrintable(Shown(SpreadOf(stall))));
    std::printf("  ended after the fade-in began:      %s\n", qPrintable(Shown(SpreadOf(stallEnd))));
    return 0;
}
