#include "joblistmodel.h"

#include "mediaprobe.h"
#include "supportedfiles.h"

#include "base/formattext.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include <algorithm>

namespace {

// Answers are shown in batches at most this often.
constexpr int kMediaRefreshMs = 100;

QString PictureText(const MediaInfo &info, const QString &audio)
{
    return info.hasVideo ? QStringLiteral("%1\u00D7%2").arg(info.width).arg(info.height) : audio;
}

} // namespace

int JobListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int JobListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (probe_ ? 4 : 3);
}

QVariant JobListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const JobRow &r = rows_.at(index.row());
    if (role == Qt::DecorationRole && index.column() == 0) {
        if (r.state.status != JobStatus::Waiting)
            return StatusIcon(r.state.status);
        // An unreadable file is marked before any run, so a person sees it
        // in the list at once.
        if (probe_ && probe_->info(r.path).state == MediaInfo::State::Unreadable)
            return StatusIcon(JobStatus::Incomplete);
        return {};
    }
    if (role == Qt::ToolTipRole && (index.column() == 0 || index.column() == kMediaColumn)) {
        // Every text is escaped: a file name with markup characters is shown
        // as it is, not rendered.
        QString tip = probe_ ? mediaToolTip(r) : r.path.toHtmlEscaped();
        if (r.state.status != JobStatus::Waiting)
            tip += QStringLiteral("<br>") + StatusText(r.state).toHtmlEscaped();
        return QStringLiteral("<qt>%1</qt>").arg(tip);
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return r.path;
    case 1: return r.start;
    case 2: return r.duration;
    case kMediaColumn: return probe_ ? MediaText(probe_->info(r.path)) : QVariant();
    default: return {};
    }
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
    if (column < 0 || column > kMediaColumn)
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
    const bool stateChanged = current.status != state.status || current.reason != state.reason
                              || current.output != state.output;
    if (!stateChanged && current.percent == state.percent)
        return;
    current = state;
    // A converting job's percentage alone is no change of its state.
    QList<int> roles{Qt::DecorationRole, Qt::ToolTipRole};
    if (stateChanged)
        roles << kStateRole;
    emit dataChanged(this->index(index, 0), this->index(index, 0), roles);
}

void JobListModel::ResetJobStates()
{
    for (JobRow &r : rows_)
        r.state = JobState();
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, 0),
                         {Qt::DecorationRole, Qt::ToolTipRole, kStateRole});
}

void JobListModel::setStatusCaption(JobStatus status, const QString &caption)
{
    statusCaptions_[int(status)] = caption;
}

QString JobListModel::StatusText(const JobState &state) const
{
    QString text = statusCaptions_[int(state.status)];
    if (state.status == JobStatus::Converting)
        text += QStringLiteral(" %1%").arg(state.percent);
    if (!state.reason.isEmpty())
        text += QStringLiteral(": ") + state.reason;
    return text;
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

int JobListModel::AddJobFiles(const QStringList &paths)
{
    QVector<JobRow> rows;
    rows.reserve(paths.size());
    for (const QString &path : paths)
        rows.append({path, QString::fromLatin1(kNewJobStart), QString(), {}});
    return AddJobRows(std::move(rows));
}

int JobListModel::AddJobRows(QVector<JobRow> rows)
{
    QVector<JobRow> added;
    for (JobRow &row : rows) {
        if (listed_.contains(row.path) || !IsSupportedJobFile(row.path))
            continue;
        listed_.insert(row.path);
        added.append(std::move(row));
    }
    if (added.isEmpty())
        return 0;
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
    rows_.append(std::move(added));
    endInsertRows();
    return n;
}

void JobListModel::RemoveJob(int index)
{
    if (index < 0 || index >= count())
        return;
    beginRemoveRows({}, index, index);
    listed_.remove(rows_.at(index).path);
    if (probe_)
        probe_->forget(rows_.at(index).path);
    rows_.remove(index);
    rowOf_.clear();
    rowsIndexed_ = 0;
    endRemoveRows();
}

void JobListModel::ClearJobs()
{
    beginResetModel();
    rows_.clear();
    listed_.clear();
    if (probe_)
        probe_->clear();
    rowOf_.clear();
    rowsIndexed_ = 0;
    mediaChanged_.clear();
    endResetModel();
}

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
    endMoveRows();
}

void JobListModel::SetJobTimes(int index, const QString &start, const QString &duration)
{
    if (index < 0 || index >= count())
        return;
    rows_[index].SetTimes(start, duration);
    emit dataChanged(this->index(index, 1), this->index(index, 2));
}

void JobListModel::setMediaProbe(MediaProbe *probe)
{
    if (probe_ || !probe)
        return;
    beginInsertColumns({}, kMediaColumn, kMediaColumn);
    probe_ = probe;
    endInsertColumns();
    QStringList queued;
    for (const JobRow &r : std::as_const(rows_))
        queued << r.path;
    probe_->enqueue(queued);
    mediaRefresh_.setSingleShot(true);
    mediaRefresh_.setInterval(kMediaRefreshMs);
    connect(&mediaRefresh_, &QTimer::timeout, this, &JobListModel::refreshMedia);
    connect(probe_, &QObject::destroyed, this, [this] {
        beginRemoveColumns({}, kMediaColumn, kMediaColumn);
        probe_ = nullptr;
        endRemoveColumns();
    });
    connect(probe_, &MediaProbe::probed, this, &JobListModel::mediaChanged);
    connect(probe_, &MediaProbe::thumbnailReady, this, &JobListModel::mediaChanged);
}

void JobListModel::setMediaTexts(const MediaTexts &texts)
{
    mediaTexts_ = texts;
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
    return length.isEmpty() ? picture : length + QStringLiteral("  ") + picture;
}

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

void JobListModel::mediaChanged(const QString &path)
{
    mediaChanged_.insert(path);
    if (!mediaRefresh_.isActive())
        mediaRefresh_.start();
}

void JobListModel::refreshMedia()
{
    for (; rowsIndexed_ < count(); ++rowsIndexed_)
        rowOf_.insert(rows_.at(rowsIndexed_).path, rowsIndexed_);
    QVector<int> changed;
    changed.reserve(mediaChanged_.size());
    for (const QString &path : std::as_const(mediaChanged_)) {
        const auto it = rowOf_.constFind(path);
        if (it != rowOf_.cend())
            changed.append(*it);
    }
    mediaChanged_.clear();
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
