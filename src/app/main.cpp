#include "tfrmcommon.h"
#include "tfrmmain.h"
#include "tfrmsplash.h"
#include "base/errorhandler.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The windows are laid out at fixed pixel sizes; keep the text in scale.
    QFont font = QApplication::font();
    font.setPixelSize(12);
    QApplication::setFont(font);

    TfrmCommon common;
    common.LoadQtTranslations();

    // The splash comes and goes before the main window is created. A picture
    // that cannot be loaded is reported and the start goes on without it.
    TfrmSplash splash(common);
    Guarded([&] { splash.FormShow(); });
    splash.repaint();
    splash.close();

    TfrmMain mainWindow(common);
    mainWindow.CreateDialogs();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = mainWindow.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        mainWindow.move(frame.topLeft());
    }
    mainWindow.show();
    return app.exec();
}
