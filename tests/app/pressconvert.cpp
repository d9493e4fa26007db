// Loaded into the real program (LD_PRELOAD) by tests that need a run going
// there, as a person starts one: once the main window shows, Convert is
// pressed. Nothing of the program is changed for it.
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {

// Into the program only: the engines and their FFmpeg start without it.
[[maybe_unused]] const bool g_unset = ::unsetenv("LD_PRELOAD") == 0;

void PressConvertOnceShown()
{
    auto *poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QLatin1String("frmMain") || !window->isVisible())
                continue;
            auto *convert = window->findChild<QAction *>(QStringLiteral("ActionConvertNow"));
            if (convert && convert->isEnabled()) {
                convert->trigger();
                poll->deleteLater();
            }
            return;
        }
    });
    poll->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(PressConvertOnceShown)
