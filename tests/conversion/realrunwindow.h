#pragma once

#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "support/testsupport.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class RunDriver;

// What the tests of whole runs through the main window share: a private app
// folder with the built engine (or a stand-in) and an output folder ("out
// put" unless told otherwise), the window started on it, and the message
// boxes and errors it shows, recorded (every question answered No).
class RealRunWindowTest : public QObject
{
    Q_OBJECT
protected:
    // For the test's init() and cleanup().
    void recordMessages();
    void closeWindow();

    void start(const QByteArray &config = {});
    // Picks the profile whose file name ends in fileName, as the user does.
    void selectProfile(const QString &fileName);
    // The run's part files left in the output folder.
    QStringList partFiles() const;
    RunDriver *driver() const;

    // Set before start(): an engine to copy in place of the built one, and
    // the output folder's name in the app folder.
    QString engineSource_;
    QString outputName_ = QStringLiteral("out put");

    std::unique_ptr<TempAppFolder> app_;
    std::unique_ptr<TfrmCommon> common_;
    std::unique_ptr<TfrmMain> main_;
    QStringList boxes_, errors_;
};
