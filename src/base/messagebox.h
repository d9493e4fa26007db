#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// The program's own message boxes, titled with the application title.

// Shows the box and waits for the answer in a loop of its own; returns the
// button pressed. Only where no window is there yet to own a box (an error
// at the start, which is read before the start goes on); every other box is
// opened with OpenMessageBox.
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
