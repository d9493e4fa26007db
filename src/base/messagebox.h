#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// The program's own message boxes, titled with the application title.

// Shows the box and waits for the answer; returns the button pressed. Only
// for questions outside a run, whose asker can do nothing else meanwhile.
QMessageBox::StandardButton ShowMessageBox(QWidget *owner, const QString &text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::Icon icon = QMessageBox::NoIcon);

// Shows the box over owner and returns at once; onAnswer (may be empty) gets
// the button pressed when the box closes. Nothing waits in a loop of its own
// meanwhile, so a run goes on undisturbed.
void OpenMessageBox(QWidget *owner, const QString &text, QMessageBox::StandardButtons buttons,
                    std::function<void(QMessageBox::StandardButton)> onAnswer,
                    QMessageBox::Icon icon = QMessageBox::NoIcon);

// Tests answer the boxes through a responder instead of clicking them; the
// answer of an opened box then arrives before OpenMessageBox returns.
using MessageBoxResponder =
    std::function<QMessageBox::StandardButton(const QString &text, QMessageBox::StandardButtons)>;
void SetMessageBoxResponder(MessageBoxResponder responder);
