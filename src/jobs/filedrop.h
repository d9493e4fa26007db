#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QMimeData;
class QWidget;

// Files dropped from the desktop anywhere on a window go to one handler, also
// over child fields that would otherwise take a dropped path as typed text.
class FileDropTarget : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QStringList &paths)>;
    FileDropTarget(QWidget *window, Handler handler);

    // The local files of a drop, whole, with the platform's separators.
    static QStringList DroppedFiles(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler handler_;
};
