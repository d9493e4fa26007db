#pragma once

#include <QList>
#include <QString>

// One job of a run that failed: its source and why, in words.
struct FailedJob {
    QString path;
    QString reason;

    friend bool operator==(const FailedJob &, const FailedJob &) = default;
};

// What the end of a run with failures tells the person.
struct FailedRun {
    QString formats;        // the failed sources' extensions, ","-separated, for the codecs page
    QList<FailedJob> jobs;  // in list order
    int converted = 0;      // jobs whose output was written (whole or incomplete)
    int total = 0;          // the run's jobs
    QString outputFolder;   // where the converted files are
};

// Whether every failure is put down to a decoder (true when no reason is
// known): only then may the notice blame a missing one. The reasons carry FFmpeg's own line, which speaks
// English in every interface language.
bool FailuresBlameDecoder(const QList<FailedJob> &jobs);
