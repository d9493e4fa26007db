#pragma once

#include <QObject>
#include <QStringList>

class QMimeData;
class QWidget;

// Files dropped from the desktop anywhere on a window are told by one signal,
// also over child fields that would otherwise take a dropped path as typed
// text.
class FileDropTarget : public QObject
{
    Q_OBJECT
public:
    explicit FileDropTarget(QWidget *window);

    // The local files of a drop, whole, with the platform's separators.
    static QStringList DroppedFiles(const QMimeData *data);

signals:
    void filesDropped(const QStringList &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
