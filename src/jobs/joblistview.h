#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

class JobListModel;
class MediaProbe;
class QTreeView;

// Selection rules of the job list view: one row at most, a click on the empty
// part clears it, and hot tracking: a row under a pointer that rests on it for
// the hover time becomes the selected row. Reports left-button releases, which
// open the edit panel. With a media probe, the rows in view are read first,
// and a row's tooltip asks for its thumbnail and shows it once made.
class JobListView : public QObject
{
    Q_OBJECT
public:
    JobListView(QTreeView *view, JobListModel *model, QObject *parent = nullptr);

    // How long the pointer rests on a row before the row is selected: long
    // enough that passing over the list selects nothing, short enough to
    // feel immediate when the pointer stops.
    static constexpr int kHoverTimeMs = 400;

    int SelectedRow() const; // -1 when none
    // Selects and focuses the row, deselecting every other one.
    void SelectRow(int row);
    void ClearSelection();

    void RemoveSelected();
    // Moves the selected job one place up (-1) or down (+1); the selection
    // follows it. Nothing happens at either end or without a selection.
    void MoveSelected(int step);

    void setMediaProbe(MediaProbe *probe);

signals:
    // A left button released over the list; pos is within the list widget.
    void leftButtonReleased(const QPoint &pos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hoverElapsed();
    void prioritiseVisibleRows();
    void showThumbnail(const QString &path);

    QTreeView *view_;
    JobListModel *model_;
    QTimer hover_;
    QPoint hoverPos_;
    MediaProbe *probe_ = nullptr; // cleared when the probe goes
    QTimer visibleRows_;
    QString tipPath_;   // the row whose tooltip was asked for last
    QPoint tipPos_;     // where, on the screen
};
