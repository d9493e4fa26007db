#pragma once

#include "consolerunner.h"
#include "joboutput.h"
#include "engine/jobrow.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <optional>

// One place of the run where a job's engine runs: its own runner, the job it
// converts and that job's output. The run has one slot per simultaneous job;
// the first borrows the session's runner, the others own theirs.
struct RunSlot {
    explicit RunSlot(ConsoleRunner &borrowed) : runner(&borrowed) {}
    explicit RunSlot(std::unique_ptr<ConsoleRunner> owned)
        : runner(owned.get()), ownedRunner(std::move(owned))
    {
    }

    bool IsBusy() const { return index >= 0; }

    ConsoleRunner *runner;
    std::unique_ptr<ConsoleRunner> ownedRunner;
    // The job the slot works on (from its turn's start to its end); -1 when free.
    int index = -1;
    JobRow job;
    // Where the job's output is to go, before the file-exists rule decides.
    QString pendingTarget;
    bool jobRunning = false;
    bool jobStopped = false;
    std::optional<JobOutput> output;
    QTimer handOverTimer;
    QElapsedTimer stoppedAt;
};
