/*
 * Sets up a private app folder, opens the real main window on it and gives tests the means to work
 * it. start() puts the engine, the output folder and the configuration in place before the window
 * opens; the other helpers need what it leaves behind.
 */
#include "realrunwindow.h"

#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "conversion/conversionsession.h"
#include "conversion/joboutput.h"
#include "jobs/settingspanel.h"
#include "protocol/enginefiles.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

void RealRunWindowTest::recordMessages()
{
    boxes_.clear();
    errors_.clear();
    SetMessageBoxResponder([this](const QString &text, QMessageBox::StandardButtons) {
        boxes_ << text;
        return QMessageBox::No;
    });
    SetErrorSink([this](const QString &text) { errors_ << text; });
}

void RealRunWindowTest::closeWindow()
{
    // Taken down in the reverse of the order in start(). The recorders go last, so that messages
    // shown while closing are still caught.
    main_.reset();
    common_.reset();
    app_.reset();
    SetMessageBoxResponder({});
    SetErrorSink({});
}

void RealRunWindowTest::start(const QByteArray &config)
{
    app_ = std::make_unique<TempAppFolder>();
    if (engineSource_.isEmpty())
        app_->copyFromBuild(kEngineFileName);
    else
        QVERIFY(QFile::copy(engineSource_, app_->file(kEngineFileName)));
    QDir().mkpath(app_->file(outputName_));
    // config follows the keys of [setting], so plain keys in it join that section, and it may open
    // further ones.
    app_->writeConfig("[setting]\ndisplayHelpDialog=0\noutputFolder=" + app_->file(outputName_).toUtf8()
                      + "\n" + config);
    StartedMainWindow started = StartMainWindow(*app_);
    common_ = std::move(started.common);
    main_ = std::move(started.main);
    QVERIFY(main_->FirstPaintDone());
}

void RealRunWindowTest::selectProfile(const QString &fileName)
{
    QComboBox *formats = FindControl<QComboBox>(main_, "ComboBoxFormatSelect");
    for (int i = 0; i < formats->count(); ++i) {
        if (formats->itemData(i).toString().endsWith(fileName)) {
            formats->setCurrentIndex(i);
            auto *panel = FindControl<SettingsPanel>(main_, "settingsPanel");
            panel->ComboBoxFormatSelectChange(); // as a pick by the user
            // The extension is the second part of the name between underscores: x_mp4.ini gives
            // mp4, and so does x_mp4_hd.ini.
            QCOMPARE(panel->OutputExtension(), QFileInfo(fileName).baseName().section(u'_', 1, 1));
            return;
        }
    }
    QFAIL(qPrintable("no profile " + fileName));
}

QStringList RealRunWindowTest::partFiles() const
{
    QStringList parts;
    // Hidden files are listed too, so a part file whose name begins with a dot is not missed.
    for (const QString &name : QDir(app_->file("out put")).entryList(QDir::Files | QDir::Hidden))
        if (IsPartFileName(name))
            parts << name;
    return parts;
}

RunDriver *RealRunWindowTest::driver() const
{
    return main_->session()->runDriver();
}
