#pragma once

#include "errors.h"

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

// The general error handler: an error that ends an event handler's work is
// shown in a message box titled with the application title, and the program
// goes on. The box does not wait in a loop of its own once a window is shown.
void ShowErrorMessage(const QString &text);

// Tests collect the errors instead of answering message boxes.
using ErrorSink = std::function<void(const QString &)>;
void SetErrorSink(ErrorSink sink);

// Runs one handler under the general error handler. Every slot that can throw
// runs through this, so no exception ever unwinds through Qt's own frames.
template <typename F>
void Guarded(F &&handler) noexcept
{
    try {
        handler();
    } catch (const TaviroError &e) {
        ShowErrorMessage(e.text());
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowErrorMessage(QStringLiteral("Unknown error"));
    }
}

// Last line of defence: an exception that still reaches the event dispatch is
// shown the same way instead of ending the program.
class TaviroApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
