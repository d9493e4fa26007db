#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

// Helpers for the program's fixed-size dialogs: a close box only, a fixed
// client size, and controls placed at fixed spots.
void MakeFixedDialog(QDialog *dialog, const char *name, int width, int height);

template <typename W, typename... Args>
W *PlaceControl(QWidget *parent, const char *name, QRect geometry, Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

// Shows a dialog centred on its owner window (or the screen without one).
void CentreOn(QWidget *window, QWidget *owner);
