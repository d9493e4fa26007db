/*
 * Sets up fixed-size dialogs and centres windows over their owner or the primary screen.
 */
#include "dialogframe.h"

#include <QGuiApplication>
#include <QScreen>

void MakeFixedDialog(QDialog *dialog, const char *name, int width, int height)
{
    dialog->setObjectName(QString::fromLatin1(name));
    // Changing the flags hides a visible window, so this belongs before showing.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFixedSize(width, height);
}

void CentreOn(QWidget *window, QWidget *owner)
{
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    else
        return;
    // Centres by the outer frame, title bar included, not the client area.
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}
