// Adding a folder of many files through the "Add Files" scan: how long until
// every job is listed, and how long the window ever goes without a repaint.
// Usage: bench_folderscan [--flat] [file counts...]   (default 10000 50000)
// --flat puts every file into one folder instead of 100 sub-folders.
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "jobs/folderscan.h"
#include "jobs/joblistmodel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

namespace {

// count supported files in 100 sub-folders of 10 groups (or one folder), plus one unsupported
// file per folder.
void MakeTree(const QString &root, int count, bool flat)
{
    const int folders = flat ? 1 : 100;
    for (int f = 0; f < folders; ++f) {
        const QString folder = QStringLiteral("%1/group %2/folder-%3")
                                   .arg(root).arg(f % 10).arg(f, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        QFile(folder + QStringLiteral("/readme.txt")).open(QIODevice::WriteOnly);
        for (int i = f; i < count; i += folders) {
            QFile file(QStringLiteral("%1/clip %2.avi").arg(folder).arg(i));
            file.open(QIODevice::WriteOnly);
        }
    }
}

class PaintClock : public QObject
{
public:
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const qint64 now = clock.elapsed();
            longestGap = qMax(longestGap, now - last);
            last = now;
            ++paints;
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> counts;
    bool flat = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--flat"))
            flat = true;
        else
            counts << arg.toInt();
    }
    if (counts.isEmpty())
        counts = {10000, 50000};

    for (const int count : counts) {
        QTemporaryDir appDir, tree;
        QFile(appDir.filePath(QStringLiteral("config.ini"))).open(QIODevice::WriteOnly);
        MakeTree(tree.path(), count, flat);

        TfrmCommon common(appDir.path());
        TfrmMain window(common);
        window.CreateDialogs();
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        QTest::qWait(50);

        PaintClock paints;
        // Any widget of the window: the rows below the visible ones only move
        // the scroll bar.
        app.installEventFilter(&paints);
        // How long the event loop is ever kept from running: a fine timer's
        // longest wait.
        QElapsedTimer tickClock;
        qint64 lastTick = 0, longestTickGap = 0;
        QTimer ticker;
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = tickClock.elapsed();
            longestTickGap = qMax(longestTickGap, now - lastTick);
            lastTick = now;
        });
        tickClock.start();
        ticker.start();
        QElapsedTimer elapsed;
        elapsed.start();
        paints.clock.start();
        QEventLoop loop;
        QObject::connect(window.folderScanner(), &FolderScanner::finished, &loop, &QEventLoop::quit);
        window.AddJobFolder(tree.path(), true, QStringLiteral("*"));
        loop.exec();
        const qint64 scanned = elapsed.elapsed();
        ticker.stop();
        app.removeEventFilter(&paints);
        QCoreApplication::processEvents(); // the last layout and paint
        const qint64 shown = elapsed.elapsed();
        paints.longestGap = qMax(paints.longestGap, scanned - paints.last);

        std::printf("%d files: %d jobs listed in %lld ms (shown after %lld ms); "
                    "%d repaints, longest gap %lld ms; event loop kept waiting at most %lld ms\n",
                    count, window.jobList()->count(), static_cast<long long>(scanned),
                    static_cast<long long>(shown), paints.paints,
                    static_cast<long long>(paints.longestGap),
                    static_cast<long long>(longestTickGap));

        // The same files again, all duplicates now, in one drop-sized batch.
        QStringList again;
        for (const JobRow &row : window.jobList()->rows())
            again << row.path;
        elapsed.restart();
        const int added = window.jobList()->AddJobFiles(again);
        std::printf("%d files dropped again: %d added in %lld ms\n", count, added,
                    static_cast<long long>(elapsed.elapsed()));
        std::fflush(stdout);
        window.jobList()->ClearJobs();
    }
    return 0;
}
