#include "joblistmodel.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include "supportedfiles.h"

int JobListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int JobListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant JobListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const JobRow &r = rows_.at(index.row());
    if (role == Qt::DecorationRole && index.column() == 0)
        return StatusIcon(r.state.status);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (role == Qt::ToolTipRole && index.column() == 0) {
        // A file name with markup characters is shown as it is, not rendered.
        QString tip = r.path.toHtmlEscaped();
        if (r.state.status != JobStatus::Waiting)
            tip += QStringLiteral("<br>") + StatusText(r.state).toHtmlEscaped();
        return QStringLiteral("<qt>%1</qt>").arg(tip);
    }
    switch (index.column()) {
    case 0: return r.path;
    case 1: return r.start;
    case 2: return r.duration;
    default: return {};
    }
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2)
        return {};
    return captions_[section];
}

void JobListModel::setColumnCaption(int column, const QString &caption)
{
    if (column < 0 || column > 2)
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
    }
    return {};
}

void JobListModel::SetJobState(int index, const JobState &state)
{
    if (index < 0 || index >= rows_.size())
        return;
    JobState &current = rows_[index].state;
    if (current.status == state.status && current.percent == state.percent
        && current.reason == state.reason)
        return;
    current = state;
    emit dataChanged(this->index(index, 0), this->index(index, 0),
                     {Qt::DecorationRole, Qt::ToolTipRole});
}

void JobListModel::ResetJobStates()
{
    for (JobRow &r : rows_)
        r.state = JobState();
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, 0),
                         {Qt::DecorationRole, Qt::ToolTipRole});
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
        added.append({path, QString::fromLatin1(kNewJobStart), QString(), {}});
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
    rows_.remove(index);
    endRemoveRows();
}

void JobListModel::ClearJobs()
{
    beginResetModel();
    rows_.clear();
    listed_.clear();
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
