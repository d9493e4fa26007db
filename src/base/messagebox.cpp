#include "messagebox.h"

#include "apptitle.h"

namespace {
MessageBoxResponder &responderStore()
{
    static MessageBoxResponder responder;
    return responder;
}
} // namespace

void SetMessageBoxResponder(MessageBoxResponder responder)
{
    responderStore() = std::move(responder);
}

QMessageBox::StandardButton ShowMessageBox(QWidget *owner, const QString &text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::Icon icon)
{
    if (responderStore())
        return responderStore()(text, buttons);
    QMessageBox box(icon, AppTitle(), text, buttons, owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
