/*
 * Holds the job list as a table model and tells the views which rows to redraw. New rows pass
 * through AddJobRows, which drops unsupported and repeated paths; the methods that add or remove
 * rows also keep the path set, the same-name groups and the attached media probe in step. Cell
 * texts are worked out from the row on request. Probe answers and same-name changes go to
 * mediaChanged, which gathers paths until a timer lets refreshMedia find their rows and signal
 * them, while state and time changes are signalled at once.
 */
#include "joblistmodel.h"

#include "mediaprobe.h"
#include "supportedfiles.h"

#include "base/formattext.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStyle>

#include <algorithm>

namespace {

// Answers are shown in batches at most this often.
constexpr int kMediaRefreshMs = 100;

// A 640 by 480 video gives "640×480"; a file without video gives the audio word passed in.
QString PictureText(const MediaInfo &info, const QString &audio)
{
    return info.hasVideo ? QStringLiteral("%1\u00D7%2").arg(info.width).arg(info.height) : audio;
}

// The folders and the name of a path, in either separator.
QStringList PathParts(const QString &path)
{
    // Empty parts are skipped, so leading and doubled separators leave no trace: "/v//a.avi" gives
    // "v" and "a.avi".
    return QDir::fromNativeSeparators(path).split(u'/', Qt::SkipEmptyParts);
}

QString FileNameOf(const QString &path)
{
    const QStringList parts = PathParts(path);
    // A path without parts is returned as it is, since last() needs a list that is not empty.
    return parts.isEmpty() ? path : parts.last();
}

// The last depth folders above the file, as the system writes a path.
QString FolderTail(const QString &path, int depth)
{
    QStringList parts = PathParts(path);
    parts.removeLast();
    // For "/data/tv/clips/x.avi" and depth 2 the folders are data, tv and clips; the cut starts at
    // 3 - 2 = 1 and leaves "tv/clips". A depth beyond the number of folders starts at 0 and gives
    // them all.
    return QDir::toNativeSeparators(parts.mid(std::max<qsizetype>(0, parts.size() - depth)).join(u'/'));
}

// Whether a job's output is a file of its making: a converted job's, or a
// stopped job's that was kept.
bool HasMadeOutput(const JobState &state)
{
    switch (state.status) {
    case JobStatus::Converted:
    case JobStatus::Incomplete:
    case JobStatus::Stopped:
        return !state.output.isEmpty();
    default:
        return false;
    }
}

} // namespace

int JobListModel::rowCount(const QModelIndex &parent) const
{
    // Only the root has rows: a valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int JobListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant JobListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const JobRow &r = rows_.at(index.row());
    // The first match decides the icon: a paused conversion, then any state but Waiting, then the
    // probe's verdict on a waiting file. An unreadable file only borrows the Incomplete icon; its
    // state stays Waiting, so the state column stays empty.
    if (role == Qt::DecorationRole && index.column() == 0) {
        if (r.state.status == JobStatus::Converting && r.state.paused)
            return QApplication::style()->standardIcon(QStyle::SP_MediaPause);
        if (r.state.status != JobStatus::Waiting)
            return StatusIcon(r.state.status);
        // An unreadable file is marked before any run, so a person sees it
        // in the list at once.
        if (probe_ && probe_->info(r.path).state == MediaInfo::State::Unreadable)
            return StatusIcon(JobStatus::Incomplete);
        return {};
    }
    if (role == Qt::ToolTipRole && index.column() != kStartColumn
        && index.column() != kDurationColumn) {
        // Every text is escaped: a file name with markup characters is shown
        // as it is, not rendered.
        QString tip = probe_ ? mediaToolTip(r) : r.path.toHtmlEscaped();
        if (r.state.status != JobStatus::Waiting)
            tip += QStringLiteral("<br>") + StatusText(r.state).toHtmlEscaped();
        // Both texts go in with one arg call, so a "%1" or "%2" inside a caption or file name is
        // not taken for a placeholder.
        if (HasMadeOutput(r.state))
            tip += QStringLiteral("<br>%1: %2").arg(stateTexts_.output.toHtmlEscaped(),
                                                    QDir::toNativeSeparators(r.state.output).toHtmlEscaped());
        // The qt tag makes the tooltip rich text in every case. Without it a tip that is only an
        // escaped path could be shown as plain text, with "&amp;" visible in it.
        return QStringLiteral("<qt>%1</qt>").arg(tip);
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case kFileColumn: return FileText(index.row());
    case kStartColumn: return r.start;
    case kDurationColumn: return r.duration;
    case kMediaColumn: return probe_ ? MediaText(probe_->info(r.path)) : QVariant();
    case kStateColumn: return StateColumnText(r.state);
    default: return {};
    }
}

// With "/a/x/clip.avi" and "/b/x/clip.avi" listed, one folder level gives "x" twice and two levels
// give "a/x" and "b/x". The depth is therefore 2, and the first row reads "clip.avi — a/x". A name
// held by one row is shown bare.
QString JobListModel::FileText(int index) const
{
    const QString &path = rows_.at(index).path;
    const QString name = FileNameOf(path);
    const auto group = byName_.constFind(name);
    if (group == byName_.cend() || group->size() < 2)
        return name;
    // A name not yet worked out gets 0 here, which no finished search leaves behind. The result is
    // kept for all rows of the name until sameNameChanged drops it.
    int &depth = nameDepth_[name];
    if (depth == 0) {
        // The fewest folder levels that give every path of the name its own.
        depth = 1;
        // The limit ends the search for paths that no depth tells apart: "/v//a.avi" and
        // "/v/a.avi" are different strings, so both can be listed, but their folders are the same.
        for (; depth < 64; ++depth) {
            QSet<QString> seen;
            bool apart = true;
            for (const QString &other : *group) {
                const QString tail = FolderTail(other, depth);
                if (seen.contains(tail)) {
                    apart = false;
                    break;
                }
                seen.insert(tail);
            }
            if (apart)
                break;
        }
    }
    return name + QStringLiteral(" \u2014 ") + FolderTail(path, depth);
}

// The first path of a name needs no refresh, as its row shows the bare name anyway. From the
// second on, the rows already there may need a folder beside the name.
void JobListModel::nameAdded(const QString &path)
{
    const QString name = FileNameOf(path);
    QStringList &paths = byName_[name];
    paths.append(path);
    if (paths.size() > 1)
        sameNameChanged(name);
}

// When two rows shared the name and one goes, the other is refreshed so that it loses its folder
// part. An emptied group is erased, which keeps byName_ to names still listed.
void JobListModel::nameRemoved(const QString &path)
{
    const QString name = FileNameOf(path);
    const auto it = byName_.find(name);
    if (it == byName_.end())
        return;
    it->removeOne(path);
    if (it->isEmpty())
        byName_.erase(it);
    else
        sameNameChanged(name);
}

void JobListModel::sameNameChanged(const QString &name)
{
    // The kept depth was worked out for the old set of paths; FileText finds the new one when a
    // row is next drawn.
    nameDepth_.remove(name);
    // The other rows of the name may now show more or less of their folder.
    // A name that hundreds of rows share is left to the next repaint, so
    // adding many of them costs no square of their number.
    const QStringList &paths = byName_.value(name);
    if (paths.size() > kMaxSameNameRefresh)
        return;
    for (const QString &other : paths)
        mediaChanged(other);
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= columnCount())
        return {};
    return captions_[section];
}

void JobListModel::setColumnCaption(int column, const QString &caption)
{
    if (column < 0 || column >= kColumnCount)
        return;
    captions_[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QIcon JobListModel::StatusIcon(JobStatus status)
{
    // The style's own icons, so every skin shows them as it shows the rest.
    const auto icon = [](QStyle::StandardPixmap which) {
        return QApplication::style()->standardIcon(which);
    };
    switch (status) {
    case JobStatus::Waiting: return {};
    case JobStatus::Converting: return icon(QStyle::SP_MediaPlay);
    case JobStatus::Converted: return icon(QStyle::SP_DialogApplyButton);
    case JobStatus::Incomplete: return icon(QStyle::SP_MessageBoxWarning);
    case JobStatus::Failed: return icon(QStyle::SP_MessageBoxCritical);
    case JobStatus::Skipped: return icon(QStyle::SP_MediaSkipForward);
    case JobStatus::Stopped: return icon(QStyle::SP_MediaStop);
    case JobStatus::Missing: return icon(QStyle::SP_FileIcon);
    case JobStatus::Interrupted: return icon(QStyle::SP_BrowserReload); // to be converted again
    }
    return {};
}

void JobListModel::SetJobState(int index, const JobState &state)
{
    if (index < 0 || index >= rows_.size())
        return;
    JobState &current = rows_[index].state;
    // Percentage, time left and pause are left out here: they change the texts and icon of a row
    // but do not count as a new state.
    const bool stateChanged = current.status != state.status || current.reason != state.reason
                              || current.output != state.output;
    // A report equal to what the row already holds sends no signal, so repeated progress reports
    // cost no repaint.
    if (!stateChanged && current.percent == state.percent && current.timeLeft == state.timeLeft
        && current.paused == state.paused)
        return;
    current = state;
    // A converting job's progress alone is no change of its state. One row's
    // signal: the view repaints that row, whatever the list's length.
    QList<int> roles{Qt::DisplayRole, Qt::DecorationRole, Qt::ToolTipRole};
    if (stateChanged)
        roles << kStateRole;
    emit dataChanged(this->index(index, kFileColumn), this->index(index, kStateColumn), roles);
}

void JobListModel::ResetJobStates()
{
    for (JobRow &r : rows_)
        r.state = JobState();
    if (!rows_.isEmpty())
        emit dataChanged(index(0, kFileColumn), index(int(rows_.size()) - 1, kStateColumn),
                         {Qt::DisplayRole, Qt::DecorationRole, Qt::ToolTipRole, kStateRole});
}

void JobListModel::setStatusCaption(JobStatus status, const QString &caption)
{
    // The status value is the index into statusCaptions_, which has nine places; a further status
    // needs a larger array and an entry in StatusCaptionKeys.
    statusCaptions_[int(status)] = caption;
    if (!rows_.isEmpty())
        emit dataChanged(index(0, kStateColumn), index(count() - 1, kStateColumn), {Qt::DisplayRole});
}

void JobListModel::setStateTexts(const StateTexts &texts)
{
    stateTexts_ = texts;
    if (!rows_.isEmpty())
        emit dataChanged(index(0, kStateColumn), index(count() - 1, kStateColumn), {Qt::DisplayRole});
}

// A conversion at 42 with "about 1 min left" becomes "Converting 42% · about 1 min left"; paused,
// it becomes "Paused 42%" and the time is dropped. A reason is added after a colon whatever the
// status is.
QString JobListModel::StatusText(const JobState &state) const
{
    QString text = statusCaptions_[int(state.status)];
    if (state.status == JobStatus::Converting) {
        // A paused job says so first: its time left does not run.
        if (state.paused)
            text = stateTexts_.paused;
        text += QStringLiteral(" %1%").arg(state.percent);
        if (!state.paused && !state.timeLeft.isEmpty()) {
            text += kStateSeparator;
            text += state.timeLeft;
        }
    }
    if (!state.reason.isEmpty())
        text += QStringLiteral(": ") + state.reason;
    return text;
}

QString JobListModel::StateColumnText(const JobState &state) const
{
    return state.status == JobStatus::Waiting ? QString() : StatusText(state);
}

bool JobListModel::CanOpenOutput(int index) const
{
    if (index < 0 || index >= count())
        return false;
    const JobState &state = rows_.at(index).state;
    return HasMadeOutput(state) && QFileInfo(state.output).isFile();
}

// Asks for the folder only, so it still holds after the output file itself was deleted or moved,
// when CanOpenOutput no longer does.
bool JobListModel::CanShowOutputFolder(int index) const
{
    if (index < 0 || index >= count())
        return false;
    const JobState &state = rows_.at(index).state;
    return HasMadeOutput(state) && QFileInfo(state.output).absoluteDir().exists();
}

bool JobListModel::CanRetry(int index) const
{
    if (index < 0 || index >= count())
        return false;
    const JobRow &row = rows_.at(index);
    switch (row.state.status) {
    case JobStatus::Failed:
    case JobStatus::Incomplete:
    case JobStatus::Stopped:
    case JobStatus::Missing:
    case JobStatus::Interrupted:
        // A retry reads the source again, so a file that is gone, or a folder now at its path, is
        // not offered.
        return QFileInfo(row.path).isFile();
    default:
        return false;
    }
}

const QList<std::pair<const char *, JobStatus>> &JobListModel::StatusCaptionKeys()
{
    static const QList<std::pair<const char *, JobStatus>> keys = {
        {"msgJobWaiting", JobStatus::Waiting},     {"msgJobConverting", JobStatus::Converting},
        {"msgJobConverted", JobStatus::Converted}, {"msgJobIncomplete", JobStatus::Incomplete},
        {"msgJobFailed", JobStatus::Failed},       {"msgJobSkipped", JobStatus::Skipped},
        {"msgJobStopped", JobStatus::Stopped},     {"msgJobMissing", JobStatus::Missing},
        {"msgJobInterrupted", JobStatus::Interrupted},
    };
    return keys;
}

bool JobListModel::AddJobFile(const QString &path)
{
    return AddJobFiles(QStringList{path}) == 1;
}

int JobListModel::AddJobFiles(const QStringList &paths, const QString &root)
{
    QVector<JobRow> rows;
    rows.reserve(paths.size());
    for (const QString &path : paths) {
        // A new job starts at zero with an empty duration and a default state; the edit panel
        // shows that empty duration as 00:00:00.
        rows.append({path, QString::fromLatin1(kNewJobStart), QString(), {}});
        rows.last().root = root;
    }
    return AddJobRows(std::move(rows));
}

// Every way of adding files ends here. Rows that pass are gathered first, so the view gets one
// insertion for the whole batch and none when nothing is left. A rejected row is skipped without
// an error; the return value tells how many went in.
int JobListModel::AddJobRows(QVector<JobRow> rows)
{
    QVector<JobRow> added;
    for (JobRow &row : rows) {
        if (listed_.contains(row.path) || !IsSupportedJobFile(row.path))
            continue;
        // Entered at once, not after the loop, so a path that occurs twice in the same batch is
        // dropped the second time.
        listed_.insert(row.path);
        added.append(std::move(row));
    }
    if (added.isEmpty())
        return 0;
    // The probe may be asked before the rows exist: an answer only notes its path in mediaChanged,
    // and the row is looked up when the timer fires.
    if (probe_) {
        QStringList queued;
        queued.reserve(added.size());
        for (const JobRow &r : std::as_const(added))
            queued << r.path;
        probe_->enqueue(queued);
    }
    const int first = count();
    const int n = static_cast<int>(added.size());
    beginInsertRows({}, first, first + n - 1);
    for (const JobRow &r : std::as_const(added))
        nameAdded(r.path);
    rows_.append(std::move(added));
    endInsertRows();
    return n;
}

// The path is read from the row for each of the side tables, so these steps come before the row
// itself is removed.
void JobListModel::RemoveJob(int index)
{
    if (index < 0 || index >= count())
        return;
    beginRemoveRows({}, index, index);
    listed_.remove(rows_.at(index).path);
    nameRemoved(rows_.at(index).path);
    if (probe_)
        probe_->forget(rows_.at(index).path);
    rows_.remove(index);
    // The rows below have moved up by one, so their stored positions are wrong. The whole index is
    // dropped and refreshMedia builds it again at the next batch.
    rowOf_.clear();
    rowsIndexed_ = 0;
    endRemoveRows();
}

void JobListModel::ClearJobs()
{
    beginResetModel();
    rows_.clear();
    listed_.clear();
    byName_.clear();
    nameDepth_.clear();
    if (probe_)
        probe_->clear();
    rowOf_.clear();
    rowsIndexed_ = 0;
    // Paths still waiting for a refresh belong to rows that are gone. If the timer is running it
    // still fires, finds nothing and sends no signal.
    mediaChanged_.clear();
    endResetModel();
}

// With the status in rows 1, 2 and 4, row 4 goes first, then rows 1 to 2 as one block, and 3 is
// returned. Working upwards from the end keeps the positions still to be checked valid after each
// removal.
int JobListModel::RemoveJobsWithStatus(JobStatus status)
{
    int removed = 0;
    // From the end, one signal per block of neighbouring rows.
    for (int last = count() - 1; last >= 0;) {
        if (rows_.at(last).state.status != status) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && rows_.at(first - 1).state.status == status)
            --first;
        beginRemoveRows({}, first, last);
        for (int i = first; i <= last; ++i) {
            listed_.remove(rows_.at(i).path);
            nameRemoved(rows_.at(i).path);
            if (probe_)
                probe_->forget(rows_.at(i).path);
        }
        rows_.remove(first, last - first + 1);
        rowOf_.clear();
        rowsIndexed_ = 0;
        endRemoveRows();
        removed += last - first + 1;
        last = first - 1;
    }
    return removed;
}

void JobListModel::SwapWithNext(int index)
{
    if (index < 0 || index + 1 >= count())
        return;
    // Moving the lower row above the upper one exchanges the two.
    beginMoveRows({}, index + 1, index + 1, {}, index);
    rows_.swapItemsAt(index, index + 1);
    if (index + 1 < rowsIndexed_) {
        rowOf_[rows_.at(index).path] = index;
        rowOf_[rows_.at(index + 1).path] = index + 1;
    }
    // Persistent indexes are carried along by the move, which is how an open JobEditPanel stays
    // with its job.
    endMoveRows();
}

void JobListModel::SetJobTimes(int index, const QString &start, const QString &duration)
{
    if (index < 0 || index >= count())
        return;
    rows_[index].SetTimes(start, duration);
    emit dataChanged(this->index(index, 1), this->index(index, 2));
}

// Takes one probe at a time: a further call is ignored until the attached probe is destroyed.
// Files listed before the call are queued here, later ones in AddJobRows.
void JobListModel::setMediaProbe(MediaProbe *probe)
{
    if (probe_ || !probe)
        return;
    probe_ = probe;
    if (!rows_.isEmpty())
        emit dataChanged(index(0, kMediaColumn), index(count() - 1, kMediaColumn));
    QStringList queued;
    for (const JobRow &r : std::as_const(rows_))
        queued << r.path;
    probe_->enqueue(queued);
    // The pointer is cleared before the signal, because views answer it by calling data, which
    // asks the probe whenever the pointer is set. Media texts then become empty and the unreadable
    // marks go.
    connect(probe_, &QObject::destroyed, this, [this] {
        probe_ = nullptr;
        if (!rows_.isEmpty())
            emit dataChanged(index(0, 0), index(count() - 1, kMediaColumn),
                             {Qt::DisplayRole, Qt::ToolTipRole, Qt::DecorationRole});
    });
    connect(probe_, &MediaProbe::probed, this, &JobListModel::mediaChanged);
    connect(probe_, &MediaProbe::thumbnailReady, this, &JobListModel::mediaChanged);
}

void JobListModel::setMediaTexts(const MediaTexts &texts)
{
    mediaTexts_ = texts;
    // Without a probe none of these texts is shown, so there is nothing to repaint.
    if (probe_ && !rows_.isEmpty())
        emit dataChanged(index(0, 0), index(count() - 1, kMediaColumn),
                         {Qt::DisplayRole, Qt::ToolTipRole, Qt::DecorationRole});
}

QString JobListModel::MediaText(const MediaInfo &info) const
{
    switch (info.state) {
    case MediaInfo::State::Unknown:
    case MediaInfo::State::Probing:
        return {};
    case MediaInfo::State::Unreadable:
        return mediaTexts_.unreadable;
    case MediaInfo::State::Ok:
        break;
    }
    const QString picture = PictureText(info, mediaTexts_.audio);
    const QString length = FormatMediaLength(info.durationMs);
    // A length of "00:01:23" and a picture of "640×480" are joined by two spaces; when no length
    // text comes back, the picture stands alone.
    return length.isEmpty() ? picture : length + QStringLiteral("  ") + picture;
}

// Needs an attached probe, which data checks before the call. A file not yet answered gets its
// path alone; an unreadable one adds the reason, a readable one its length, picture and thumbnail
// as far as there are any.
QString JobListModel::mediaToolTip(const JobRow &row) const
{
    // Every text is escaped: a file name or ffprobe's message with markup
    // characters is shown as it is, not rendered.
    QString tip = row.path.toHtmlEscaped();
    const MediaInfo info = probe_->info(row.path);
    if (info.state == MediaInfo::State::Unreadable) {
        tip += QStringLiteral("<br>") + FormatText(mediaTexts_.cannotRead, info.error).toHtmlEscaped();
    } else if (info.state == MediaInfo::State::Ok) {
        const QString length = FormatMediaLength(info.durationMs);
        if (!length.isEmpty())
            tip += QStringLiteral("<br>%1: %2").arg(mediaTexts_.length.toHtmlEscaped(), length);
        tip += QStringLiteral("<br>%1: %2").arg(mediaTexts_.picture.toHtmlEscaped(),
                                                PictureText(info, mediaTexts_.audio).toHtmlEscaped());
        const QString thumbnail = probe_->thumbnailFile(row.path);
        if (!thumbnail.isEmpty())
            tip += QStringLiteral("<br><img src=\"%1\">").arg(thumbnail.toHtmlEscaped());
    }
    return tip;
}

// Notes a path for the next batch. The set keeps a path once, so a probe answer and a thumbnail
// for the same file within one interval repaint its row once.
void JobListModel::mediaChanged(const QString &path)
{
    if (!mediaRefresh_.isSingleShot()) { // set up at its first use
        mediaRefresh_.setSingleShot(true);
        mediaRefresh_.setInterval(kMediaRefreshMs);
        connect(&mediaRefresh_, &QTimer::timeout, this, &JobListModel::refreshMedia);
    }
    mediaChanged_.insert(path);
    // A running timer is not started again. Otherwise a steady stream of answers would keep
    // pushing the refresh back until the stream ended.
    if (!mediaRefresh_.isActive())
        mediaRefresh_.start();
}

void JobListModel::refreshMedia()
{
    // Indexes only rows added since the last batch: with 5 rows indexed and 3 appended, just rows
    // 5 to 7 are entered.
    for (; rowsIndexed_ < count(); ++rowsIndexed_)
        rowOf_.insert(rows_.at(rowsIndexed_).path, rowsIndexed_);
    QVector<int> changed;
    changed.reserve(mediaChanged_.size());
    for (const QString &path : std::as_const(mediaChanged_)) {
        const auto it = rowOf_.constFind(path);
        // A path with no row was removed after it was noted, and is passed over.
        if (it != rowOf_.cend())
            changed.append(*it);
    }
    mediaChanged_.clear();
    // Sorting brings neighbours together: rows 7, 3 and 4 become 3, 4 and 7, which gives one
    // signal for 3 to 4 and one for 7.
    std::sort(changed.begin(), changed.end());
    // One signal per run of neighbouring rows.
    for (qsizetype i = 0; i < changed.size();) {
        qsizetype j = i;
        while (j + 1 < changed.size() && changed.at(j + 1) == changed.at(j) + 1)
            ++j;
        emit dataChanged(index(changed.at(i), 0), index(changed.at(j), kMediaColumn),
                         {Qt::DisplayRole, Qt::ToolTipRole, Qt::DecorationRole});
        i = j + 1;
    }
}
