#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

// What a file looked like: enough to tell that it changed.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedMs = 0; // the modification time, ms since the epoch (UTC)

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};
// The stamp of a regular file; none when it is not there (or not a file).
std::optional<FileStamp> StampOf(const QString &path);

// Whether some process holds the file open for writing. On Linux a read
// lease cannot be taken on such a file, which costs one open and no scan
// of other processes; where a lease cannot be taken at all (a file of
// another user, a network file system) the answer is false and the settle
// time alone decides.
bool IsOpenForWriting(const QString &path);

// What a watch has done with each file of its folder, kept beside the
// user's data so that a restart converts nothing twice: per file (its path
// relative to the folder) the stamp it had when its job ran and how that
// ended. One state per watched folder and output folder; the file is
// replaced whole at every change (QSaveFile), so a crash leaves the old or
// the new one.
class WatchState
{
public:
    struct Entry {
        FileStamp stamp;
        QString result; // "converted", "incomplete", "skipped", "failed", "stopped"
        QString reason; // why it failed
        // A stopped job's shortened output, and its stamp then: gone before
        // the file converts again, unless someone changed it since.
        QString output{};
        FileStamp outputStamp{};
    };

    // The state file of a folder and output folder, in stateFolder.
    static QString FileFor(const QString &stateFolder, const QString &folder, const QString &output);

    // Reads the state; a missing file is an empty state. False (with the
    // reason) for a file that cannot be read: it is set aside and the state
    // starts empty.
    bool Load(const QString &path, QString *reason);
    // Writes the whole state; false with the reason when it cannot.
    bool Save(QString *reason) const;

    const Entry *find(const QString &relative) const;
    void set(const QString &relative, const Entry &entry) { entries_.insert(relative, entry); }
    // Forgets files that are gone, so that the state does not grow for ever.
    // Returns whether something was forgotten.
    bool keepOnly(const QHash<QString, FileStamp> &present);

    QString folder;
    QString output;

private:
    QString path_;
    QHash<QString, Entry> entries_;
};

// Watches a folder (and its sub-folders) for files to convert: the folder's
// supported files, as a batch of the folder takes them, that are new or
// changed since the state last saw them. A file is handed out only once it
// is complete: nobody holds it open for writing, and its size and
// modification time have not changed for the settle time. The folders are
// watched for changes (QFileSystemWatcher) and, as the net under it (a
// change inside a file is not told for a folder, the system's number of
// watches is limited), the whole tree is rescanned every so often.
class FolderWatch : public QObject
{
    Q_OBJECT
public:
    struct Options {
        QString folder;         // absolute, with the platform's separators
        bool recursive = false;
        QString extension = QStringLiteral("*");
        QString excludedFolder; // the output folder: never a source
        int settleMs = 3000;
        int rescanMs = 30000;
    };
    // The settle and rescan times, unless the environment gives its own
    // (TAVIRO_WATCH_SETTLE_MS, TAVIRO_WATCH_RESCAN_MS: for tests and
    // measurements).
    static Options DefaultTimes(Options options);

    FolderWatch(const Options &options, WatchState &state, QObject *parent = nullptr);

    // Scans the folder and starts watching it.
    void Start();
    const Options &options() const { return options_; }
    // The path relative to the watched folder, as the state keys it.
    QString relative(const QString &path) const;

    // A file handed out has been dealt with; its stamp (as handed out) and
    // result go into the state, which is saved. False with the reason when
    // the state could not be written.
    bool Record(const QString &path, const QString &result, const QString &reason, QString *error,
                const QString &output = {});
    // The state of a file; null when it has none.
    const WatchState::Entry *Done(const QString &path) const { return state_.find(relative(path)); }
    // A file handed out was not dealt with (its job was stopped, or it went):
    // it becomes a candidate again.
    void Release(const QString &path);

signals:
    // Files that are complete and due, in name order.
    void filesReady(const QStringList &paths);
    // The watched folder is gone or cannot be read.
    void folderLost(const QString &text);
    // Something the person should know that does not stop the watch.
    void notice(const QString &text);

private:
    struct Candidate {
        FileStamp stamp;
        QElapsedTimer seen; // since this stamp was first seen
    };
    void rescan();
    void scheduleRescan();
    void watchFolders();
    void checkCandidates();
    // A file found by a scan: a candidate when it is due.
    void consider(const QString &path, const FileStamp &stamp);

    Options options_;
    WatchState &state_;
    QFileSystemWatcher watcher_;
    QTimer rescanTimer_;
    QTimer soonTimer_;   // a rescan shortly after a folder changed
    QTimer settleTimer_; // looks at the candidates while there are any
    QHash<QString, Candidate> candidates_;
    QHash<QString, FileStamp> handedOut_;
    bool watchLimitTold_ = false;
    bool lostTold_ = false;
};
