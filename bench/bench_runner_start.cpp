// How long the window's thread is held while the console runner starts an
// engine: each start is timed from the call to its return, and a timer of the
// same thread that ticks every millisecond notes its longest gap from the
// start until the engine has ended. Prints the median and the highest of each.
//
//   build/bench/bench_runner_start [runs=50] [program [arguments ...]]
//   (default: the engine beside the program, build/app/libm9s.exe, with no arguments)
#include "conversion/consolerunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 50;
    const QString program =
        args.size() > 2 ? args.at(2) : QCoreApplication::applicationDirPath() + QStringLiteral("/../app/libm9s.exe");
    const QStringList arguments = args.mid(3);

    ConsoleRunner runner;
    std::vector<double> held, gaps;
    QElapsedTimer sinceTick;
    double longestGap = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.start();
    });
    int run = 0;
    std::function<void()> next = [&] {
        if (run++ == runs) {
            app.quit();
            return;
        }
        longestGap = 0;
        ticker.start();
        sinceTick.start();
        QElapsedTimer call;
        call.start();
        runner.Start(program, arguments);
        held.push_back(call.nsecsElapsed() / 1e6);
    };
    QObject::connect(&runner, &ConsoleRunner::ProcessStatusChange, [&](bool running) {
        if (running)
            return;
        ticker.stop();
        gaps.push_back(std::max(longestGap, sinceTick.nsecsElapsed() / 1e6));
        QTimer::singleShot(0, next);
    });
    QTimer::singleShot(0, next);
    app.exec();
    std::printf("%s, %d starts\n", qPrintable(program), runs);
    std::printf("Start() held the thread: median %.2f ms, highest %.2f ms\n", Median(held),
                *std::max_element(held.begin(), held.end()));
    std::printf("longest gap of a 1 ms timer per run: median %.2f ms, highest %.2f ms\n", Median(gaps),
                *std::max_element(gaps.begin(), gaps.end()));
    return 0;
}
