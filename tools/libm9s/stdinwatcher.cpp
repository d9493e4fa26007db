#include "stdinwatcher.h"

#include <cstdio>
#include <thread>

StdinWatcher *StdinWatcher::Start()
{
    auto *watcher = new StdinWatcher;
    std::thread([watcher] {
        QByteArray line;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
            line += buffer;
            if (!line.endsWith('\n'))
                continue; // the rest of a long line follows
            if (IsStopLine(line))
                emit watcher->stopRequested();
            line.clear();
        }
        if (IsStopLine(line))
            emit watcher->stopRequested();
        emit watcher->stopRequested(); // end of input
    }).detach();
    return watcher;
}

bool StdinWatcher::IsStopLine(const QByteArray &line)
{
    const QByteArray word = line.trimmed().toLower();
    return word == "q" || word == "quit";
}
