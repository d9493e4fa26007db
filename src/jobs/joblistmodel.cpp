#include "joblistmodel.h"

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
