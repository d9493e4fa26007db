/*
 * Shows message boxes, either waiting for the answer or handing it to a callback. Both functions
 * first ask the responder kept in responderStore; while one is set, no box is created and its
 * answer is used directly.
 */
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
    // An empty responder brings the real boxes back.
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

void OpenMessageBox(QWidget *owner, const QString &text, QMessageBox::StandardButtons buttons,
                    std::function<void(QMessageBox::StandardButton)> onAnswer,
                    QMessageBox::Icon icon)
{
    if (responderStore()) {
        const QMessageBox::StandardButton answer = responderStore()(text, buttons);
        // Calling an empty std::function throws, hence the test here and in the slot below.
        if (onAnswer)
            onAnswer(answer);
        return;
    }
    // Lives on the heap because it outlasts this call; closing it deletes it.
    auto *box = new QMessageBox(icon, AppTitle(), text, buttons, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // What a box says (a path, an error) can be copied.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QObject::connect(box, &QMessageBox::finished, box, [onAnswer = std::move(onAnswer)](int result) {
        if (onAnswer)
            onAnswer(static_cast<QMessageBox::StandardButton>(result));
    });
    box->open();
}
