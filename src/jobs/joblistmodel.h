#pragma once

#include "engine/jobrow.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

class MediaProbe;
struct MediaInfo;

// The job list behind listViewFiles: the source file (its name; the whole
// path in the tooltip), start time, duration, what is in the file and the
// job's state, read-only in place. No two rows hold the same path (exact,
// case-sensitive); a hash set keeps that test constant-time, so adding n files
// costs n, not n². With a media probe attached, the media column shows what
// is in each file (length and picture size, or why it cannot be read), and
// the row's tooltip adds the same with a thumbnail.
class JobListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    static constexpr const char *kNewJobStart = "00:00:00";

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setColumnCaption(int column, const QString &caption);

    // The columns; the language keys "ListViewItem0".. name them in this order.
    static constexpr int kFileColumn = 0;
    static constexpr int kStartColumn = 1;
    static constexpr int kDurationColumn = 2;
    static constexpr int kMediaColumn = 3; // empty without a media probe
    static constexpr int kStateColumn = 4;
    static constexpr int kColumnCount = 5;

    // The texts of the media probe's answers. "%s" in cannotRead takes
    // ffprobe's reason.
    struct MediaTexts {
        QString audio = QStringLiteral("audio");
        QString unreadable = QStringLiteral("unreadable");
        QString cannotRead = QStringLiteral("This file cannot be read: %s");
        QString length = QStringLiteral("Length");
        QString picture = QStringLiteral("Picture");
    };
    // Queues every listed file and each one added later; the media column
    // fills. Rows removed are forgotten by the probe.
    void setMediaProbe(MediaProbe *probe);
    MediaProbe *mediaProbe() const { return probe_; }
    void setMediaTexts(const MediaTexts &texts);
    // What the media column shows for an answer: "00:01:23  640×480",
    // "00:03:10  audio", the unreadable mark, or nothing yet.
    QString MediaText(const MediaInfo &info) const;

    const JobRow &row(int index) const { return rows_.at(index); }
    const QVector<JobRow> &rows() const { return rows_; }
    int count() const { return static_cast<int>(rows_.size()); }

    bool IsJobListed(const QString &path) const { return listed_.contains(path); }
    // What the file column shows of a row: the file's name, and where another
    // row holds a file of the same name, " — " and as much of the folder as
    // tells the two apart.
    QString FileText(int index) const;
    // Appends a job for a supported path not yet listed; the path is kept as
    // given. Returns whether a row was added. The model looks at no file:
    // whoever hands in paths from outside leaves out FIFOs and devices
    // (WithoutSpecialFiles, the folder scan).
    bool AddJobFile(const QString &path);
    // The same for many paths in their order, inserted as one block so the
    // view lays out once; root: the folder they were found under, if any
    // (JobRow::root). Returns the number of rows added.
    int AddJobFiles(const QStringList &paths, const QString &root = {});
    // Appends whole rows (a saved list): times and states as they are, the
    // same rules on paths as AddJobFiles. Returns the number of rows added.
    int AddJobRows(QVector<JobRow> rows);

    void RemoveJob(int index);
    void ClearJobs();
    // Removes every job in this state; returns how many went.
    int RemoveJobsWithStatus(JobStatus status);
    // Exchanges the jobs at two adjacent positions. The rows move as a block,
    // so a selection or an open editor follows the job.
    void SwapWithNext(int index);
    void SetJobTimes(int index, const QString &start, const QString &duration);

    // In the roles of a dataChanged when a job's state changed (not only its
    // percentage).
    static constexpr int kStateRole = Qt::UserRole + 1;
    // Each job's state in the current run, shown by the row's icon, the state
    // column and the tooltip. Only that row is repainted.
    void SetJobState(int index, const JobState &state);
    void ResetJobStates();
    // The word for each state, from the language file.
    void setStatusCaption(JobStatus status, const QString &caption);
    // Each state's key in the main window's section of the language file.
    static const QList<std::pair<const char *, JobStatus>> &StatusCaptionKeys();
    // The state in words: "Failed: reason", "Converting 42% · about 1 min
    // left", "Paused 42%", "Stopped: 00:00:36 of 00:01:00 converted, file
    // kept".
    QString StatusText(const JobState &state) const;
    // What separates a converting job's percentage from its time left; a
    // narrow state column shows the text up to it.
    static constexpr QStringView kStateSeparator = u" \u00B7 ";
    // The state column's text: StatusText, empty for a job still waiting.
    QString StateColumnText(const JobState &state) const;
    // The words around a state: a converting job's while the run is paused,
    // and what the tooltip puts before a job's output file.
    struct StateTexts {
        QString paused = QStringLiteral("Paused");
        QString output = QStringLiteral("Output");
    };
    void setStateTexts(const StateTexts &texts);

    // What a row's pop-up menu offers. The output can be opened once the
    // job made it (a stopped job's kept file too) and it is there; its
    // folder, once the job has an output and the folder is there; a job is
    // retried when its last run did not convert it whole and its source is
    // there (these look at the disk).
    bool CanOpenOutput(int index) const;
    bool CanShowOutputFolder(int index) const;
    bool CanRetry(int index) const;

    static QIcon StatusIcon(JobStatus status);

protected:
    QVector<JobRow> rows_;
    QSet<QString> listed_;
    QString captions_[kColumnCount];
    QString statusCaptions_[9];

private:
    QString mediaToolTip(const JobRow &row) const;
    // Keeps the rows of each file name, for telling same names apart.
    void nameAdded(const QString &path);
    void nameRemoved(const QString &path);
    void sameNameChanged(const QString &name);
    static constexpr qsizetype kMaxSameNameRefresh = 256;
    void mediaChanged(const QString &path);
    void refreshMedia();

    MediaProbe *probe_ = nullptr; // cleared when the probe goes
    MediaTexts mediaTexts_;
    // Answers arrive one by one; their rows are told in a batch a moment
    // later, only those (a signal over all rows costs a large list dearly).
    // Rows whose file text changed go the same way.
    QTimer mediaRefresh_;
    QSet<QString> mediaChanged_;
    // Row of each path, for the first rowsIndexed_ rows: appending leaves it
    // valid (the new rows are indexed at the next batch), removing starts it over.
    QHash<QString, int> rowOf_;
    int rowsIndexed_ = 0;
    StateTexts stateTexts_;
    // The paths of each file name, and for a name that several rows hold,
    // how many folder levels tell them apart (worked out when first shown).
    QHash<QString, QStringList> byName_;
    mutable QHash<QString, int> nameDepth_;
};
