#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

class FolderLister;

// One scan of a folder for the "Add Files" dialog. The entries matching
// "*." + extension are taken in name order; a plain sub-folder among them is
// scanned in its place when sub-folders are included (depth first), every
// other entry but a FIFO, socket or device is a candidate for the job list.
// A symbolic link, junction or hidden folder is never descended into, so a
// link loop cannot trap the scan. Our own part files are never candidates,
// and an excluded folder (the output folder of the same run) is not entered:
// a run's outputs are never sources of its own scan. An entry whose name is
// not UTF-8 cannot be named through Qt at all: it is left out, and told
// (UndecodableNames) when it is one the scan would have taken.
//
// The scan works in slices: Step runs until its deadline and can be called
// again, so a window thread can drive it without freezing.
class FolderScan
{
public:
    // excludedFolder: a folder (and its sub-folders) the scan leaves out when
    // it meets it below folder; empty for none.
    FolderScan(const QString &folder, bool includeSubFolders, const QString &extension,
               const QString &excludedFolder = {});
    ~FolderScan();
    FolderScan(FolderScan &&) noexcept;
    FolderScan &operator=(FolderScan &&) noexcept;

    // Appends the candidate paths found, in order, to found. Returns false
    // once the scan is complete.
    bool Step(const QDeadlineTimer &deadline, QStringList &found);
    bool AtEnd() const { return levels_.empty(); }
    // The folder scanned, as given.
    const QString &Root() const { return root_; }
    // The entries left out so far that would have been taken (a file the job
    // list takes, a sub-folder to scan) but whose names are not UTF-8, as
    // shown to a person (ShownFileName: the bad bytes as \xNN); a folder's
    // with a separator at the end. In the order found.
    const QStringList &UndecodableNames() const { return undecodable_; }

    // Whole-name match of a file-system search pattern: "*" any run of
    // characters, "?" one character, letters compared without case, and a
    // trailing ".*" also matching a name without extension.
    static bool MatchesPattern(const QString &name, const QString &pattern);
    // The folder text, one separator unless it already ends in one, the name.
    static QString JoinPath(const QString &folder, const QString &name);

private:
    struct Entry {
        QString name;
        QString sortKey; // the name without case, worked out once
        bool descend = false;
    };
    struct Level {
        QString folder;
        std::unique_ptr<FolderLister> lister; // set while the folder is being listed
        QVector<Entry> entries;
        QStringList undecodable; // shown names, until the listing ends
        qsizetype next = 0;
    };
    void pushFolder(const QString &folder);

    QString root_;
    QString pattern_;
    bool includeSubFolders_ = false;
    QString excluded_; // canonical path; empty for none
    std::vector<Level> levels_;
    QStringList undecodable_;
};

// Runs folder scans in the window thread, a slice at a time, handing each
// slice's candidates to whoever adds them. A scan started while another runs
// is finished first and the earlier one then goes on where it was.
class FolderScanner : public QObject
{
    Q_OBJECT
public:
    explicit FolderScanner(QObject *parent = nullptr);

    void Start(const QString &folder, bool includeSubFolders, const QString &extension,
               const QString &excludedFolder = {});
    void Stop();
    bool IsRunning() const { return !scans_.empty(); }

    // Longest stretch of work between two returns to the event loop.
    static constexpr int kSliceMs = 10;
    // Time spent finding paths before they are handed on within a slice.
    static constexpr int kBatchMs = 3;

signals:
    // Paths found below root, the folder its scan was started with.
    void filesFound(const QStringList &paths, const QString &root);
    // A scan has ended that left out names that are not UTF-8
    // (FolderScan::UndecodableNames); told once per scan.
    void undecodableNamesFound(const QStringList &names);
    void finished();

private:
    void scheduleSlice();
    void runSlice();

    std::vector<FolderScan> scans_;
    bool sliceQueued_ = false;
};
