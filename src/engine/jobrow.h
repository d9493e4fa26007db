#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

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
    QString reason;   // why it failed, is incomplete or how far a stopped one came
    QString output{}; // where the job's output went (or was going); empty before
    // While converting: the job's time left in words, empty until known, and
    // whether the run is paused. Shown, never kept.
    QString timeLeft{};
    bool paused = false;
};

// A job's times in seconds, read once from its texts when they are set.
struct JobTimes {
    qint64 start = 0;               // 0 when its text is no time
    std::optional<qint64> duration; // none when the job has none, or its text is no time
    // Why a text is no time; empty when both are. The job's progress then
    // reports it, as the texts reach the engine as they stand.
    QString error;

    friend bool operator==(const JobTimes &, const JobTimes &) = default;
};

// The times of a start text and a duration text (empty for none).
JobTimes ReadJobTimes(const QString &start, const QString &duration);

// One job: the source path, the start time text and the duration text
// (empty for none), and both read as seconds. The list order is the
// conversion order. The texts are set through the constructor or SetTimes,
// so the seconds always match them.
struct JobRow {
    JobRow() = default;
    JobRow(QString path, QString start, QString duration, JobState state = {});
    void SetTimes(const QString &startText, const QString &durationText);

    QString path;
    QString start;
    QString duration;
    JobState state;
    JobTimes times;
    // The folder the job was found under when a folder was added; empty for
    // a file added by itself. Keeping the folder tree places its output
    // below the output folder as the source lies below this folder.
    QString root{};
};
// Rows move in memory as plain bytes when the list grows.
Q_DECLARE_TYPEINFO(JobRow, Q_RELOCATABLE_TYPE);
