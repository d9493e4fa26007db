#include "joblistview.h"

#include "joblistmodel.h"

#include <QMouseEvent>
#include <QTreeView>

JobListView::JobListView(QTreeView *view, JobListModel *model, QObject *parent)
    : QObject(parent), view_(view), model_(model)
{
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setMouseTracking(true);
    view_->viewport()->installEventFilter(this);
    hover_.setSingleShot(true);
    hover_.setInterval(kHoverTimeMs);
    connect(&hover_, &QTimer::timeout, this, &JobListView::hoverElapsed);
}

int JobListView::SelectedRow() const
{
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void JobListView::SelectRow(int row)
{
    const QModelIndex index = model_->index(row, 0);
    if (!index.isValid())
        return;
    view_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(index);
}

void JobListView::ClearSelection()
{
    view_->selectionModel()->clearSelection();
    view_->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
}

void JobListView::RemoveSelected()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    model_->RemoveJob(row);
    // The removed row's neighbour must not inherit the selection.
    ClearSelection();
}

void JobListView::MoveSelected(int step)
{
    const int row = SelectedRow();
    if (row < 0 || (step < 0 && row == 0) || (step > 0 && row == model_->count() - 1))
        return;
    const int neighbour = row + step;
    model_->SwapWithNext(qMin(row, neighbour));
    SelectRow(neighbour);
}

bool JobListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view_->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!view_->indexAt(mouse->position().toPoint()).isValid())
            ClearSelection();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            emit leftButtonReleased(view_->viewport()->mapTo(view_, mouse->position().toPoint()));
        break;
    }
    case QEvent::MouseMove:
        hoverPos_ = static_cast<QMouseEvent *>(event)->position().toPoint();
        hover_.start();
        break;
    case QEvent::Leave:
        hover_.stop();
        break;
    default:
        break;
    }
    return false;
}

void JobListView::hoverElapsed()
{
    if (!view_->isEnabled() || !view_->viewport()->rect().contains(hoverPos_))
        return;
    const QModelIndex index = view_->indexAt(hoverPos_);
    if (index.isValid() && index.row() != SelectedRow())
        SelectRow(index.row());
}
