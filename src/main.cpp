#include "shell/errorhandler.h"
#include "shell/tfrmcommon.h"
#include "shell/tfrmmain.h"

#include <QGuiApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    TaviroApplication app(argc, argv);
    // The windows are laid out at fixed pixel sizes; keep the text in scale.
    QFont font = QApplication::font();
    font.setPixelSize(12);
    QApplication::setFont(font);

    TfrmCommon common;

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
