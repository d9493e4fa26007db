#include "folderscan.h"

#include "base/regularfile.h"
#include "protocol/partfile.h"

#include <QFile>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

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

bool IsPlainFolder(const QFileInfo &info)
{
    return info.isDir() && !info.isSymLink() && !info.isJunction() && !info.isHidden();
}

} // namespace

FolderScan::FolderScan(const QString &folder, bool includeSubFolders, const QString &extension,
                       const QString &excludedFolder)
    : includeSubFolders_(includeSubFolders)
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
    level.lister = std::make_unique<QDirIterator>(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    levels_.push_back(std::move(level));
}

bool FolderScan::Step(const QDeadlineTimer &deadline, QStringList &found)
{
    while (!levels_.empty()) {
        Level &level = levels_.back();
        if (level.lister) {
            // Listing: every matching entry, then the order by name.
            while (level.lister->hasNext()) {
                level.lister->next();
                const QFileInfo info = level.lister->fileInfo();
                const QString name = info.fileName();
                // The listing already knows each entry's type, so leaving out
                // FIFOs and devices costs nothing here.
                if (MatchesPattern(name, pattern_) && !IsSpecialFile(info)
                    && !IsPartFileName(QFile::encodeName(name).toStdString()))
                    level.entries.append({name, name.toCaseFolded(),
                                          includeSubFolders_ && IsPlainFolder(info)});
                if (deadline.hasExpired())
                    return true;
            }
            level.lister.reset();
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
        }
        else
            found.append(path);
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
    while (!scans_.empty() && !slice.hasExpired()) {
        const QDeadlineTimer batch(qMin<qint64>(kBatchMs, slice.remainingTime()));
        QStringList found;
        while (!scans_.empty() && !batch.hasExpired()) {
            if (!scans_.back().Step(batch, found)) {
                scans_.pop_back();
                completed = scans_.empty();
            }
        }
        // Whoever receives the paths may start or stop scans; the state above
        // is settled before they run.
        if (!found.isEmpty())
            emit filesFound(found);
    }
    if (!scans_.empty())
        scheduleSlice();
    else if (completed)
        emit finished();
}
