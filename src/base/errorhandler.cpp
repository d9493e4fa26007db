#include "errorhandler.h"

#include "messagebox.h"

#include <QApplication>
#include <QMainWindow>

namespace {
ErrorSink &sinkStore()
{
    static ErrorSink sink;
    return sink;
}
} // namespace

void SetErrorSink(ErrorSink sink) { sinkStore() = std::move(sink); }

namespace {
// The window an error box belongs to: the active one, else the program's
// main window when it is shown; none during the start.
QWidget *errorBoxOwner()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && qobject_cast<QMainWindow *>(window))
            return window;
    }
    return nullptr;
}
} // namespace

void ShowErrorMessage(const QString &text)
{
    if (sinkStore()) {
        sinkStore()(text);
        return;
    }
    // Over a window the box waits for nobody: whatever runs goes on. Before
    // there is a window (the start) it is read before the start goes on.
    if (QWidget *owner = errorBoxOwner())
        OpenMessageBox(owner, text, QMessageBox::Ok, {}, QMessageBox::Critical);
    else
        ShowMessageBox(nullptr, text, QMessageBox::Ok, QMessageBox::Critical);
}
