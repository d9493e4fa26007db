#pragma once

#include <QString>
#include <stdexcept>

// The program's one error type. Its text is what the user sees: the general
// error handler shows it in a message box titled with the application title.
class TaviroError : public std::runtime_error
{
public:
    explicit TaviroError(const QString &text)
        : std::runtime_error(text.toStdString()), text_(text) {}

    const QString &text() const noexcept { return text_; }

private:
    QString text_;
};
