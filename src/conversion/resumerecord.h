#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// What going on with a stopped job needs, kept in a small hidden file beside
// its kept output (".<target name>.taviro-resume"): the source as it was
// (path, size, time of change) and the conversion's settings (the engine's
// switches without the two paths). A source or settings changed since make
// the record stale, and the job starts over. The record is written whole or
// not at all, and goes once its job has converted.
//
// A job writes its record as it starts, naming its part file: should the
// program end with the job (a crash, a power cut), what the part holds can
// be gone on from, and the part is not taken for a leftover.
struct ResumeRecord {
    QString source;
    qint64 sourceSize = -1;
    QDateTime sourceModified;
    QString settings;
    // The part file (its name; it lies beside the target) of a job that had
    // not ended when the record was written; empty once the kept output is
    // the target itself.
    QString part;

    // The record of a job stopped now: its source as it stands.
    static ResumeRecord Of(const QString &source, const QString &settings);
    // Whether the record is this job's and still true: the same source,
    // unchanged, and the same settings.
    bool Matches(const ResumeRecord &now) const;
};

// The record's file beside a target.
QString ResumeRecordPath(const QString &target);
// Writes the record beside target; false when it cannot be written.
bool WriteResumeRecord(const QString &target, const ResumeRecord &record);
// The record beside target; none (an empty source) when there is none or it
// cannot be read.
ResumeRecord ReadResumeRecord(const QString &target);
void RemoveResumeRecord(const QString &target);

// A job's settings as a record keeps them: the engine's arguments with the
// source and the output path left out.
QString ResumeSettings(const QStringList &arguments, const QString &source, const QString &output);

// What a stopped or interrupted job can go on from: the target it kept, or
// the part file its record names where no live run holds it any more, when
// that is there and the record beside the target matches the job now.
// Empty when there is nothing to go on from.
QString ResumableOutput(const QString &target, const ResumeRecord &now);

// The part files in a folder that records there name: what interrupted jobs
// can go on from, which are no leftovers.
QStringList RecordedParts(const QString &folder);
