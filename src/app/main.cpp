#include "startmarks.h"
#include "tfrmcommon.h"
#include "tfrmmain.h"
#include "tfrmsplash.h"
#include "base/errorhandler.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    StartMark("main");
    TaviroApplication app(argc, argv);
    StartMark("qt");
    // The windows are laid out at fixed pixel sizes; keep the text in scale.
    QFont font = QApplication::font();
    font.setPixelSize(12);
    QApplication::setFont(font);

    TfrmCommon common;
    common.LoadQtTranslations();
    StartMark("common");

    // The splash comes and goes before the main window is created. A picture
    // that cannot be loaded is reported and the start goes on without it.
    TfrmSplash splash(common);
    StartStallWatch();
    StartMark("splash-start");
    Guarded([&] { splash.FormShow(); });
    StartMark("splash-picture");
    splash.repaint();
    splash.close();
    StartMark("splash-gone");
    StopStallWatch("splash");

    TfrmMain mainWindow(common);
    StartMark("main-created");
    mainWindow.CreateDialogs();
    StartMark("dialogs");
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = mainWindow.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        mainWindow.move(frame.topLeft());
    }
    MarkFirstPaint(&mainWindow, "main-painted");
    MarkFirstPaint(mainWindow.findChild<QDialog *>(QStringLiteral("frmHelpDialog")), "welcome-painted");
    mainWindow.show();
    StartMark("main-shown");
    return app.exec();
}
