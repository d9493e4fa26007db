#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// The program's own message boxes, titled with the application title.
// Returns the button pressed.
QMessageBox::StandardButton ShowMessageBox(QWidget *owner, const QString &text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::Icon icon = QMessageBox::NoIcon);

// Tests answer the boxes through a responder instead of clicking them.
using MessageBoxResponder =
    std::function<QMessageBox::StandardButton(const QString &text, QMessageBox::StandardButtons)>;
void SetMessageBoxResponder(MessageBoxResponder responder);
