#pragma once

#include "base/applayout.h"
#include "base/settings.h"
#include "base/weblinks.h"
#include "conversion/conversionsession.h"
#include "conversion/tfrmunsupportformat.h"

#include <QObject>
#include <QString>

class QTranslator;
class QWidget;
class TsuiSkinEngine;

// The shared services: where each of the program's files lies (AppLayout), which
// interface language is chosen, that language's web endpoints, and the
// settings file. Created first, before any window; its fields are
// fixed by SetupPaths and never change afterwards.
class TfrmCommon : public QObject, public FailedInputServices, public ConversionServices
{
    Q_OBJECT
public:
    // appPath: the executable's folder; empty means the running executable's
    // folder. Tests hand in a folder of their own.
    explicit TfrmCommon(const QString &appPath = QString(), QObject *parent = nullptr);

    void SetupPaths();

    // The executable's folder.
    const QString &AppPath() const { return layout_.programFolder; }
    const AppLayout &Layout() const { return layout_; }
    const QString &ConfigFile() const { return layout_.configFile; }
    int LanguageIndex() const { return languageIndex_; }
    bool IsChinese() const { return languageIndex_ == 1; }
    const QString &LanguageFile() const { return languageFile_; }
    const QString &HelpFile() const { return helpFile_; }
    const QString &SplashFile() const { return splashFile_; }
    const QString &HomePage() const { return web_.HomePage; }
    const QString &SupportMail() const { return web_.SupportMail; }
    const QString &FeedbackPage() const { return web_.FeedbackPage; }
    const QString &OnlineHelpPage() const { return web_.OnlineHelpPage; }
    const QString &CodecsPage() const { return web_.CodecsPage; }
    const QString &ErrorReportUrl() const { return web_.ErrorReportUrl; }
    // The page of other product 1..7; empty when it has none.
    QString ProductPage(int number) const;

    // The code page of files made by hand for this interface on Windows
    // (language file, profiles, settings) that are not UTF-8.
    LegacyCodePage FileCodePage() const { return CodePageOfInterface(IsChinese()); }

    // The settings file (ConfigFile), read and written through the table of
    // settings (base/settings.h); every read opens it afresh.
    Settings settings() const { return Settings(IniFile(layout_.configFile, FileCodePage())); }

    bool IsLogEnabled() const override;
    // kSimultaneousJobs: 0 (automatic) to 8.
    int SimultaneousJobsSetting() const override;
    // The skin file of an index ("skins/" of the shipped data); an index
    // outside 1..18 gives "Silver.ssk".
    QString SkinPath(int index) const;
    // Loads the skin of the index into the engine (see TsuiSkinEngine for a
    // missing or unreadable file).
    void ApplySkin(TsuiSkinEngine &engine, int index) const;
    QString ReadProductName() const override;

    // Asks the desktop to open a file, folder or web address. Returns false
    // when the desktop has nothing to open it with.
    bool OpenInShell(const QString &target) const;

    // The Help menu and the welcome dialog's links. When nothing can show
    // the manual, a box over owner says so and where the manual lies.
    void OpenHelpFile(QWidget *owner = nullptr) const;
    void OpenHomePage() const { OpenInShell(HomePage()); }
    void OpenSupportMail() const { OpenInShell(SupportMail()); }
    void OpenFeedbackPage() const { OpenInShell(FeedbackPage()); }
    void OpenOnlineHelp() const { OpenInShell(OnlineHelpPage()); }
    void OpenProductPage(int number) const;

    // Starts "update.EXE" beside the executable when it is there, with no
    // shell in between, and ends the program whether it started or not. The
    // caller has run the main window's close steps before.
    void RunUpdater() const;

    // Makes Qt's own texts (the standard buttons of message boxes, the file
    // dialog) speak the interface language. Qt's translations are taken from
    // the system, or else from the folder "translations" beside the
    // executable; English needs none. The program's own texts come from its
    // language file all the same. Returns whether a translation was loaded.
    bool LoadQtTranslations();

    bool ExtractAppendedFile(const QString &source, const QString &target) const;

    // Opens the codecs page for the formats that failed ("?format=" and the
    // list, percent-encoded where it would change the address).
    void OpenCodecsPage(const QString &formats) const override;
    void OpenFolder(const QString &folder) const override { OpenInShell(folder); }
    // The conversion log of the last run, in the folder of the user's data.
    QString ConversionLogFile() const override
    {
        return layout_.userDataFolder + QStringLiteral("logFile.txt");
    }
    // The kept job list, beside the conversion log.
    QString JobListFile() const { return layout_.userDataFolder + QStringLiteral("joblist.json"); }
    // The folder of the engine.
    QString ProgramFolder() const override { return layout_.engineFolder; }
    // The engine's file (or its carrier's) of that name.
    QString EngineFile(const QString &name) const { return layout_.engineFolder + name; }
    QString ErrorReportAddress() const override { return ErrorReportUrl(); }

    // Path of a file of the shipped data, with the platform's separator.
    QString AppFile(const QString &relative) const;

private:
    QString fixedAppPath_;
    AppLayout layout_;
    int languageIndex_ = 2;
    QString languageFile_;
    QString helpFile_;
    QString splashFile_;
    WebLinks web_;
    QTranslator *qtTranslator_ = nullptr;
};
