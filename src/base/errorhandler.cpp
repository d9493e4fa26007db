#include "errorhandler.h"

#include "messagebox.h"

namespace {
ErrorSink &sinkStore()
{
    static ErrorSink sink;
    return sink;
}
} // namespace

void SetErrorSink(ErrorSink sink) { sinkStore() = std::move(sink); }

void ShowErrorMessage(const QString &text)
{
    if (sinkStore()) {
        sinkStore()(text);
        return;
    }
    ShowMessageBox(QApplication::activeWindow(), text, QMessageBox::Ok, QMessageBox::Critical);
}

bool TaviroApplication::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    Guarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}
