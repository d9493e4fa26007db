#include "folderscan.h"

#include "supportedfiles.h"
#include "base/filename.h"
#include "base/regularfile.h"
#include "protocol/partfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

QChar FoldCase(QChar c)
{
    return c.toCaseFolded();
}

bool MatchFrom(const QString &name, qsizetype n, const QString &pattern, qsizetype p)
{
    // Iterative glob with one back-track point per "*".
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size()
                   && (pattern.at(p) == u'?' || FoldCase(pattern.at(p)) == FoldCase(name.at(n)))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == u'*')
        ++p;
    return p == pattern.size();
}

// What the scan needs to know of one entry of a folder.
struct ListedEntry {
    QString name;
    bool decodable = true; // else name keeps its bytes (DecodeFileName)
    bool folder = false;   // a folder, or a link to one
    bool plainFolder = false; // a folder that is no link, junction or hidden one
    bool special = false;  // a FIFO, socket or device, or a link to one
};

} // namespace

#ifdef Q_OS_UNIX
// The entries of a folder as the system lists them. Qt's listing leaves out
// every name that is not UTF-8 without a word; this one keeps their bytes,
// so they can be told. The type comes with the listing on most file systems,
// so an entry costs a call to the system only when it is a link.
class FolderLister
{
public:
    explicit FolderLister(const QString &folder) : dir_(::opendir(QFile::encodeName(folder).constData())) {}
    ~FolderLister()
    {
        if (dir_)
            ::closedir(dir_);
    }
    FolderLister(const FolderLister &) = delete;
    FolderLister &operator=(const FolderLister &) = delete;

    bool next(ListedEntry &entry)
    {
        if (!dir_)
            return false;
        while (const dirent *listed = ::readdir(dir_)) {
            const char *raw = listed->d_name;
            if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
                continue;
            const QByteArray bytes(raw);
            entry.name = QFile::decodeName(bytes);
            // Bad bytes read as U+FFFD; a name may also hold that character.
            entry.decodable =
                !entry.name.contains(QChar::ReplacementCharacter) || SurvivesDecoding(bytes);
            if (!entry.decodable)
                entry.name = DecodeFileName(bytes);
            mode_t type = DType(listed->d_type);
            struct stat info;
            if (type == 0 && ::fstatat(::dirfd(dir_), raw, &info, AT_SYMLINK_NOFOLLOW) == 0)
                type = info.st_mode & S_IFMT;
            const bool link = type == S_IFLNK;
            // A link counts as what it points to; a broken one as a file.
            if (link)
                type = ::fstatat(::dirfd(dir_), raw, &info, 0) == 0 ? info.st_mode & S_IFMT : S_IFREG;
            entry.folder = type == S_IFDIR;
            entry.plainFolder = entry.folder && !link && raw[0] != '.';
            entry.special = type != 0 && type != S_IFDIR && type != S_IFREG;
            return true;
        }
        return false;
    }

private:
    static mode_t DType(unsigned char type)
    {
        switch (type) {
        case DT_REG: return S_IFREG;
        case DT_DIR: return S_IFDIR;
        case DT_LNK: return S_IFLNK;
        case DT_FIFO: return S_IFIFO;
        case DT_SOCK: return S_IFSOCK;
        case DT_CHR: return S_IFCHR;
        case DT_BLK: return S_IFBLK;
        default: return 0; // not told: asked for
        }
    }

    DIR *dir_;
};
#else
// Elsewhere every name Qt lists can be opened by that name.
class FolderLister
{
public:
    explicit FolderLister(const QString &folder)
        : it_(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
    {
    }

    bool next(ListedEntry &entry)
    {
        if (!it_.hasNext())
            return false;
        it_.next();
        const QFileInfo info = it_.fileInfo();
        entry.name = info.fileName();
        entry.folder = info.isDir();
        entry.plainFolder = info.isDir() && !info.isSymLink() && !info.isJunction() && !info.isHidden();
        entry.special = IsSpecialFile(info);
        return true;
    }

private:
    QDirIterator it_;
};
#endif

FolderScan::FolderScan(const QString &folder, bool includeSubFolders, const QString &extension,
                       const QString &excludedFolder)
    : root_(folder), includeSubFolders_(includeSubFolders)
{
    if (!excludedFolder.isEmpty())
        excluded_ = QFileInfo(excludedFolder).canonicalFilePath();
    const QString ext = extension.isEmpty() ? QStringLiteral("*") : extension;
    pattern_ = QStringLiteral("*.") + ext;
    pushFolder(folder);
}

FolderScan::~FolderScan() = default;
FolderScan::FolderScan(FolderScan &&) noexcept = default;
FolderScan &FolderScan::operator=(FolderScan &&) noexcept = default;

void FolderScan::pushFolder(const QString &folder)
{
    Level level;
    level.folder = folder;
    level.lister = std::make_unique<FolderLister>(folder);
    levels_.push_back(std::move(level));
}

bool FolderScan::Step(const QDeadlineTimer &deadline, QStringList &found)
{
    while (!levels_.empty()) {
        Level &level = levels_.back();
        if (level.lister) {
            // Listing: every matching entry, then the order by name.
            ListedEntry listed;
            while (level.lister->next(listed)) {
                // The listing already knows each entry's type, so leaving out
                // FIFOs and devices costs nothing here.
                if (MatchesPattern(listed.name, pattern_) && !listed.special
                    && !IsPartFileName(QFile::encodeName(listed.name).toStdString())) {
                    const bool descend = includeSubFolders_ && listed.plainFolder;
                    if (listed.decodable)
                        level.entries.append({listed.name, listed.name.toCaseFolded(), descend});
                    else if (descend)
                        level.undecodable << JoinPath(level.folder, ShownFileName(listed.name))
                                                 + QDir::separator();
                    // Told only where it would have become a job.
                    else if (!listed.folder && IsSupportedJobFile(listed.name))
                        level.undecodable << JoinPath(level.folder, ShownFileName(listed.name));
                }
                if (deadline.hasExpired())
                    return true;
            }
            level.lister.reset();
            level.undecodable.sort();
            undecodable_ += std::exchange(level.undecodable, {});
            // Names in a stable order: without regard to case, then by case.
            std::sort(level.entries.begin(), level.entries.end(),
                      [](const Entry &a, const Entry &b) {
                          const int folded = a.sortKey.compare(b.sortKey);
                          return folded != 0 ? folded < 0 : a.name < b.name;
                      });
        }
        if (level.next >= level.entries.size()) {
            levels_.pop_back();
            continue;
        }
        const Entry &entry = level.entries.at(level.next++);
        const QString path = JoinPath(level.folder, entry.name);
        if (entry.descend) {
            if (excluded_.isEmpty() || QFileInfo(path).canonicalFilePath() != excluded_)
                pushFolder(path); // invalidates level
        } else {
            found.append(path);
        }
        if (deadline.hasExpired())
            break;
    }
    return !levels_.empty();
}

bool FolderScan::MatchesPattern(const QString &name, const QString &pattern)
{
    if (MatchFrom(name, 0, pattern, 0))
        return true;
    if (pattern.endsWith(QStringLiteral(".*")))
        return MatchFrom(name, 0, pattern.chopped(2), 0);
    return false;
}

QString FolderScan::JoinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/') || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

FolderScanner::FolderScanner(QObject *parent) : QObject(parent) {}

void FolderScanner::scheduleSlice()
{
    // A queued call rather than a zero timer: every pass of the event loop
    // then also serves the other timers (repaints among them) between slices.
    if (sliceQueued_)
        return;
    sliceQueued_ = true;
    QMetaObject::invokeMethod(this, &FolderScanner::runSlice, Qt::QueuedConnection);
}

void FolderScanner::Start(const QString &folder, bool includeSubFolders, const QString &extension,
                          const QString &excludedFolder)
{
    scans_.emplace_back(folder, includeSubFolders, extension, excludedFolder);
    scheduleSlice();
}

void FolderScanner::Stop()
{
    scans_.clear();
}

void FolderScanner::runSlice()
{
    sliceQueued_ = false;
    // Adding the paths costs about as much as finding them, so both share the
    // slice: small batches are found and handed on until the slice is used up.
    const QDeadlineTimer slice(kSliceMs);
    bool completed = false;
    QStringList undecodable;
    while (!scans_.empty() && !slice.hasExpired()) {
        const QDeadlineTimer batch(qMin<qint64>(kBatchMs, slice.remainingTime()));
        QStringList found;
        // One scan's paths at a time, so each batch has one root.
        const QString root = scans_.back().Root();
        while (!batch.hasExpired()) {
            if (!scans_.back().Step(batch, found)) {
                undecodable += scans_.back().UndecodableNames();
                scans_.pop_back();
                completed = scans_.empty();
                break;
            }
        }
        // Whoever receives the paths may start or stop scans; the state above
        // is settled before they run.
        if (!found.isEmpty())
            emit filesFound(found, root);
    }
    if (!undecodable.isEmpty())
        emit undecodableNamesFound(undecodable);
    if (!scans_.empty())
        scheduleSlice();
    else if (completed)
        emit finished();
}
