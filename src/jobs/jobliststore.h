#pragma once

#include "engine/jobrow.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QVector>

#include <optional>

class JobListModel;

// Keeps the job list in a file, so that closing the program or a crash loses
// no list: each job's path, start, duration and the state its last run left.
// Changes are written together a moment after the last one, through a
// temporary file that replaces the old one only once it is complete. The
// writing happens off the window thread (a list of 50,000 jobs takes a tenth
// of a second); the list handed over is a shared copy, taken at once.
class JobListStore : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kFileName = "joblist.json";
    // Changes within this time of each other are written once.
    static constexpr int kSaveDelayMs = 300;
    // A change waits at most about this long, however many follow it.
    static constexpr int kLongestDelayMs = 2000;
    // The largest saved list read. 50,000 jobs with paths of 100 characters
    // take 12 MB, 25 MB when each holds a failure's reason of 230; anything
    // larger is no list of ours.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    explicit JobListStore(const QString &path, QObject *parent = nullptr);
    // Writes a change that still waits.
    ~JobListStore() override;

    const QString &path() const { return path_; }

    // The saved list appended to model, each job with its last state; a job
    // whose file has gone is marked missing. From then on every change of
    // the model is saved. A saved list that cannot be read (not a job list,
    // not a regular file, too large) is renamed aside (so nothing of it is
    // lost) and the list starts empty; a job of it that cannot be read is
    // left out, the others are kept, and the file as it was is renamed aside
    // as well. The returned text says what happened and names both files.
    // Empty when all went well.
    QString Restore(JobListModel *model);
    // Saves every change of model from now on.
    void watch(JobListModel *model);
    // Writes a waiting change now, and returns once every write is done.
    void flush();
    // Writes a waiting change and saves no later one (the window clears the
    // list on closing; the saved list stays).
    void detach();
    bool IsSavePending() const { return timer_.isActive(); }

    static QByteArray ToJson(const QVector<JobRow> &rows);
    // The rows of a saved list; nothing when it is not a job list. A job that
    // cannot be read is left out and counted in *dropped.
    static std::optional<QVector<JobRow>> FromJson(const QByteArray &json, int *dropped = nullptr);

signals:
    // The list could not be written; told once until a write succeeds again.
    void saveFailed(const QString &text);

private:
    void scheduleSave();
    void save();
    void saved(const QString &failure);

    QString path_;
    QPointer<JobListModel> model_;
    QTimer timer_;
    QElapsedTimer pendingSince_;
    bool failureTold_ = false;
    // One writer, so the writes land in the order they were made.
    QThreadPool writer_;
};
