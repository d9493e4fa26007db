#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVector>

// One job: the source path, the start time text and the duration text
// (empty for none). The list order is the conversion order.
struct JobRow {
    QString path;
    QString start;
    QString duration;
};

// The job list behind listViewFiles: three columns (source file, start time,
// duration), read-only in place.
class JobListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setColumnCaption(int column, const QString &caption);

    const JobRow &row(int index) const { return rows_.at(index); }
    const QVector<JobRow> &rows() const { return rows_; }

protected:
    QVector<JobRow> rows_;
    QString captions_[3];
};
