#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

class JobListModel;
class MediaProbe;
class QKeyEvent;
class QTreeView;

// Selection rules of the job list view: one row at most, a click on the empty
// part clears it, and hot tracking: a row under a pointer that rests on it for
// the hover time becomes the selected row. Reports left-button releases, and
// F2 or Return on the current row, which open the edit panel. An empty list
// shows a placeholder text. With a media probe, the rows in view are read
// first, and a row's tooltip asks for its thumbnail and shows it once made.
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

    // What the list says while it has no rows (how files get into it).
    void setPlaceholderText(const QString &text);
    const QString &placeholderText() const { return placeholder_; }
    bool IsPlaceholderShown() const;

signals:
    // A left button released over the list; pos is within the list widget.
    void leftButtonReleased(const QPoint &pos);
    // F2 or Return pressed on the list: the current row, now selected, is
    // to be edited; pos is its middle within the list widget.
    void editRequested(const QPoint &pos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool viewportEvent(QEvent *event);
    bool keyPressed(QKeyEvent *key);
    void paintPlaceholder();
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
    QString placeholder_;
};
