#include "joblistview.h"

#include "joblistmodel.h"
#include "mediaprobe.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeView>

namespace {

// After a scroll or a change of the rows, the rows in view are handed to the
// probe this much later, once, not at every step.
constexpr int kVisibleRowsDelayMs = 50;

// Paints the state column: a text too long for it loses its tail from the
// separator on first ("Converting 42%" rather than "Converting 4…"), and
// only then is cut short.
class StateDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A state is read from its start ("Failed: ...").
        option->textElideMode = Qt::ElideRight;
        const QStyle *style = option->widget ? option->widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
        const int room = option->rect.width() - 2 * margin;
        const qsizetype cut = option->text.indexOf(JobListModel::kStateSeparator);
        if (cut > 0 && option->fontMetrics.horizontalAdvance(option->text) > room)
            option->text.truncate(cut);
    }
};

} // namespace

JobListView::JobListView(QTreeView *view, JobListModel *model, QObject *parent)
    : QObject(parent), view_(view), model_(model)
{
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setMouseTracking(true);
    // A name cut short keeps its end, where its extension (and the folder
    // that tells two of the same name apart) stand.
    view_->setTextElideMode(Qt::ElideMiddle);
    // A state or warning icon fits the text's line: rows keep their height
    // whether or not they carry one, so nothing moves under the pointer.
    const int line = view_->fontMetrics().height();
    view_->setIconSize(QSize(line, line));
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);
    // The placeholder comes and goes with the rows as a whole.
    const auto repaint = [this] { view_->viewport()->update(); };
    connect(model_, &QAbstractItemModel::rowsInserted, this, repaint);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, repaint);
    connect(model_, &QAbstractItemModel::modelReset, this, repaint);
    view_->setItemDelegateForColumn(JobListModel::kStateColumn, new StateDelegate(view_));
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

void JobListView::setPlaceholderText(const QString &text)
{
    placeholder_ = text;
    view_->viewport()->update();
}

bool JobListView::IsPlaceholderShown() const
{
    // The view's model: the one it shows may be another than the job list.
    return !placeholder_.isEmpty() && (!view_->model() || view_->model()->rowCount() == 0);
}

void JobListView::paintPlaceholder()
{
    // Painted under the view's own painting, which draws nothing without rows.
    QWidget *viewport = view_->viewport();
    QPainter painter(viewport);
    painter.setPen(viewport->palette().color(QPalette::PlaceholderText));
    const int margin = view_->fontMetrics().height();
    painter.drawText(viewport->rect().adjusted(margin, margin / 2, -margin, -margin / 2),
                     Qt::AlignCenter | Qt::TextWordWrap, placeholder_);
}

bool JobListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_ && event->type() == QEvent::KeyPress)
        return keyPressed(static_cast<QKeyEvent *>(event));
    if (watched == view_->viewport())
        return viewportEvent(event);
    return false;
}

bool JobListView::keyPressed(QKeyEvent *key)
{
    const bool edit = key->modifiers() == Qt::NoModifier
        ? (key->key() == Qt::Key_F2 || key->key() == Qt::Key_Return)
        : (key->modifiers() == Qt::KeypadModifier && key->key() == Qt::Key_Enter);
    if (!edit)
        return false;
    const QModelIndex current = view_->currentIndex();
    const int row = SelectedRow() >= 0 ? SelectedRow() : current.isValid() ? current.row() : -1;
    if (row < 0)
        return true;
    SelectRow(row);
    const QRect rect = view_->visualRect(model_->index(row, 0));
    emit editRequested(view_->viewport()->mapTo(view_, QPoint(rect.left(), rect.center().y())));
    return true;
}

bool JobListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
        if (IsPlaceholderShown())
            paintPlaceholder();
        break;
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
    case QEvent::ToolTip:
        if (probe_) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QModelIndex index = view_->indexAt(help->pos());
            tipPath_ = index.isValid() ? model_->row(index.row()).path : QString();
            tipPos_ = help->globalPos();
            if (!tipPath_.isEmpty())
                probe_->requestThumbnail(tipPath_);
        }
        break;
    case QEvent::Resize:
        if (probe_)
            visibleRows_.start();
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

void JobListView::setMediaProbe(MediaProbe *probe)
{
    if (probe_ || !probe)
        return;
    probe_ = probe;
    visibleRows_.setSingleShot(true);
    visibleRows_.setInterval(kVisibleRowsDelayMs);
    connect(&visibleRows_, &QTimer::timeout, this, &JobListView::prioritiseVisibleRows);
    const auto later = [this] { visibleRows_.start(); };
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, later);
    connect(model_, &QAbstractItemModel::rowsInserted, this, later);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, later);
    connect(model_, &QAbstractItemModel::rowsMoved, this, later);
    connect(model_, &QAbstractItemModel::modelReset, this, later);
    connect(probe_, &QObject::destroyed, this, [this] { probe_ = nullptr; });
    connect(probe_, &MediaProbe::thumbnailReady, this, &JobListView::showThumbnail);
    later();
}

void JobListView::prioritiseVisibleRows()
{
    if (!probe_ || model_->count() == 0)
        return;
    const QRect area = view_->viewport()->rect();
    const QModelIndex top = view_->indexAt(area.topLeft());
    if (!top.isValid())
        return;
    const QModelIndex bottom = view_->indexAt(QPoint(area.left(), area.bottom()));
    const int last = bottom.isValid() ? bottom.row() : model_->count() - 1;
    QStringList paths;
    for (int row = top.row(); row <= last; ++row)
        paths << model_->row(row).path;
    probe_->prioritise(paths);
}

void JobListView::showThumbnail(const QString &path)
{
    // The tooltip still shown for that row is shown again, now with the picture.
    if (path != tipPath_ || !QToolTip::isVisible())
        return;
    const QModelIndex index = view_->indexAt(view_->viewport()->mapFromGlobal(tipPos_));
    if (!index.isValid() || model_->row(index.row()).path != path)
        return;
    QToolTip::showText(tipPos_, model_->data(index, Qt::ToolTipRole).toString(), view_->viewport(),
                       view_->visualRect(index));
}
