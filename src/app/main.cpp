#include "batchoptions.h"
#include "batchrun.h"
#include "startmarks.h"
#include "startsequence.h"
#include "tfrmcommon.h"
#include "tfrmsplash.h"
#include "base/errorhandler.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    StartMark("main");
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (IsCommandLineRun(arguments)) {
        // No window, so no display is needed either.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("taviro"));
        QCoreApplication::setApplicationVersion(QStringLiteral(TAVIRO_VERSION));
        TfrmCommon common;
        return RunCommandLine(arguments, common);
    }

    QApplication app(argc, argv);
    StartMark("qt");
    // The windows are laid out at fixed pixel sizes; keep the text in scale.
    QFont font = QApplication::font();
    font.setPixelSize(12);
    QApplication::setFont(font);

    TfrmCommon common;
    common.LoadQtTranslations();
    StartMark("common");

    TfrmSplash splash(common);
    StartSequence start(common, splash);
    start.Start();
    return app.exec();
}
