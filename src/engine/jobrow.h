#pragma once

#include <QString>
#include <QtGlobal>

// Where a job stands in the current run. A new run starts every job at
// Waiting again.
enum class JobStatus : quint8 {
    Waiting,
    Converting,
    Converted,
    // The engine ended well but converted clearly less than the expected
    // length: the target is kept, the job is counted apart.
    Incomplete,
    Failed,
    Skipped,
    Stopped,
    // The source file has gone (found so when the saved list was read, or
    // when the job's turn came): the run passes over it.
    Missing,
    // The job was converting when the program ended without finishing it
    // (a crash, a kill, a power cut): found so when the saved list was read.
    Interrupted,
};

struct JobState {
    JobStatus status = JobStatus::Waiting;
    int percent = 0;  // while converting
    QString reason;   // why it failed or is incomplete
    QString output{}; // where the job's output went (or was going); empty before
};

// One job: the source path, the start time text and the duration text
// (empty for none). The list order is the conversion order.
struct JobRow {
    QString path;
    QString start;
    QString duration;
    JobState state;
};
// Rows move in memory as plain bytes when the list grows.
Q_DECLARE_TYPEINFO(JobRow, Q_RELOCATABLE_TYPE);
