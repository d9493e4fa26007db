#include "batchoptions.h"
#include "batchrun.h"
#include "openfileschannel.h"
#include "startmarks.h"
#include "startsequence.h"
#include "terminationsignals.h"
#include "tfrmcommon.h"
#include "tfrmmain.h"
#include "tfrmsplash.h"
#include "base/errorhandler.h"
#include "base/filename.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    StartMark("main");
    QStringList arguments;
    // A name that is not UTF-8 keeps its bytes, so that it can be told as it is.
    for (int i = 1; i < argc; ++i)
        arguments << DecodeFileName(QByteArray(argv[i]));
    if (!IsWindowRun(arguments)) {
        // No window, so no display is needed either.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("taviro"));
        QCoreApplication::setApplicationVersion(QStringLiteral(TAVIRO_VERSION));
        TfrmCommon common;
        return RunCommandLine(arguments, common);
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVIRO_VERSION));
    StartMark("qt");
    // The windows are laid out at fixed pixel sizes; keep the text in scale.
    QFont font = QApplication::font();
    font.setPixelSize(12);
    QApplication::setFont(font);

    // Made before the window and gone after it, so a signal is heard until
    // the window's end is through.
    TerminationSignals terminations;
    TfrmCommon common;
    // Files named while a window of these settings runs go to it: one window,
    // one list. When none takes them, this start opens the window itself.
    const QStringList paths = WindowStartPaths(arguments);
    OpenFilesChannel channel(common.ConfigFile());
    if (!paths.isEmpty() && channel.HandToRunningWindow(paths))
        return 0;
    common.LoadQtTranslations();
    StartMark("common");

    TfrmSplash splash(common);
    StartSequence start(common, splash);
    int signalled = 0;
    QObject::connect(&terminations, &TerminationSignals::received, &start, [&](int signalNumber) {
        if (signalled)
            return;
        signalled = signalNumber;
        // Ended as when the person closes the window: the engines finish
        // their files or are stopped within the usual limits, the list is
        // saved, and every process the window started is ended with it.
        if (TfrmMain *window = start.MainWindow())
            window->close();
        QCoreApplication::exit(128 + signalNumber);
    });
    QObject::connect(&channel, &OpenFilesChannel::pathsReceived, &start, &StartSequence::OpenPaths);
    channel.Listen();
    start.OpenPaths(paths);
    start.Start();
    const int status = app.exec();
    // As a shell tells a program ended by the signal.
    return signalled ? 128 + signalled : status;
}
