#include "joblistmodel.h"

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
    if (!index.isValid() || index.row() >= rows_.size()
        || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const JobRow &r = rows_.at(index.row());
    if (role == Qt::ToolTipRole && index.column() == 0) {
        // A file name with markup characters is shown as it is, not rendered.
        return QStringLiteral("<qt>%1</qt>").arg(r.path.toHtmlEscaped());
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
