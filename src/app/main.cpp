#include "startmarks.h"
#include "startsequence.h"
#include "tfrmcommon.h"
#include "tfrmsplash.h"
#include "base/errorhandler.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    StartMark("main");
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
