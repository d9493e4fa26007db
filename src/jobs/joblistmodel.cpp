#include "joblistmodel.h"

#include "mediaprobe.h"
#include "supportedfiles.h"

#include "base/formattext.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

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
    if (role == Qt::DecorationRole && index.column() == 0 && probe_
        && probe_->info(r.path).state == MediaInfo::State::Unreadable) {
        // Marked before any run, so a person sees it in the list at once.
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
            return app->style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    }
    if (role == Qt::ToolTipRole && (index.column() == 0 || index.column() == kMediaColumn)) {
        if (probe_)
            return mediaToolTip(r);
        // A file name with markup characters is shown as it is, not rendered.
        return QStringLiteral("<qt>%1</qt>").arg(r.path.toHtmlEscaped());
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

bool JobListModel::AddJobFile(const QString &path)
{
    return AddJobFiles(QStringList{path}) == 1;
}

int JobListModel::AddJobFiles(const QStringList &paths)
{
    QVector<JobRow> added;
    for (const QString &path : paths) {
        if (listed_.contains(path) || !IsSupportedJobFile(path))
            continue;
        listed_.insert(path);
        if (probe_)
            probe_->enqueue(path);
        added.append({path, QString::fromLatin1(kNewJobStart), QString()});
    }
    if (added.isEmpty())
        return 0;
    const int first = count();
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    rows_.append(std::move(added));
    endInsertRows();
    return static_cast<int>(added.size());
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
    endRemoveRows();
}

void JobListModel::ClearJobs()
{
    beginResetModel();
    rows_.clear();
    listed_.clear();
    if (probe_)
        probe_->clear();
    endResetModel();
}

void JobListModel::SwapWithNext(int index)
{
    if (index < 0 || index + 1 >= count())
        return;
    // Moving the lower row above the upper one exchanges the two.
    beginMoveRows({}, index + 1, index + 1, {}, index);
    rows_.swapItemsAt(index, index + 1);
    endMoveRows();
}

void JobListModel::SetJobTimes(int index, const QString &start, const QString &duration)
{
    if (index < 0 || index >= count())
        return;
    rows_[index].start = start;
    rows_[index].duration = duration;
    emit dataChanged(this->index(index, 1), this->index(index, 2));
}

void JobListModel::setMediaProbe(MediaProbe *probe)
{
    if (probe_ || !probe)
        return;
    beginInsertColumns({}, kMediaColumn, kMediaColumn);
    probe_ = probe;
    endInsertColumns();
    for (const JobRow &r : std::as_const(rows_))
        probe_->enqueue(r.path);
    mediaRefresh_.setSingleShot(true);
    mediaRefresh_.setInterval(kMediaRefreshMs);
    connect(&mediaRefresh_, &QTimer::timeout, this, &JobListModel::refreshMedia);
    const auto later = [this] {
        if (!mediaRefresh_.isActive())
            mediaRefresh_.start();
    };
    connect(probe_, &QObject::destroyed, this, [this] {
        beginRemoveColumns({}, kMediaColumn, kMediaColumn);
        probe_ = nullptr;
        endRemoveColumns();
    });
    connect(probe_, &MediaProbe::probed, this, later);
    connect(probe_, &MediaProbe::thumbnailReady, this, later);
}

void JobListModel::setMediaTexts(const MediaTexts &texts)
{
    mediaTexts_ = texts;
    if (probe_)
        refreshMedia();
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
    QString tip = QStringLiteral("<qt>") + row.path.toHtmlEscaped();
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
    return tip + QStringLiteral("</qt>");
}

void JobListModel::refreshMedia()
{
    // Only the rows in view ask again, so one signal over all rows is cheap.
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(count() - 1, kMediaColumn),
                         {Qt::DisplayRole, Qt::ToolTipRole, Qt::DecorationRole});
}
