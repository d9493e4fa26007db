// Loaded into the real program (LD_PRELOAD) by tests of where settings are
// kept: once the main window shows, the output folder named by
// TAVIRO_TEST_OUTPUT is typed into its field, as a person types it, and the
// window is closed. Nothing of the program is changed for it.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {

// Into the program only: the engines and their FFmpeg start without it.
[[maybe_unused]] const bool g_unset = ::unsetenv("LD_PRELOAD") == 0;

void TypeOutputFolderOnceShown()
{
    const QString folder = qEnvironmentVariable("TAVIRO_TEST_OUTPUT");
    auto *poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, folder] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QLatin1String("frmMain") || !window->isVisible())
                continue;
            auto *edit = window->findChild<QLineEdit *>(QStringLiteral("editOutputFolder"));
            if (!edit)
                return;
            poll->deleteLater();
            edit->setText(folder);
            emit edit->editingFinished();
            window->close();
            QCoreApplication::quit();
            return;
        }
    });
    poll->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(TypeOutputFolderOnceShown)
