#include "tfrmcommon.h"

#include "skintable.h"
#include "suiskinengine.h"
#include "base/appendedfile.h"
#include "base/formattext.h"
#include "base/messagebox.h"
#include "conversion/errorreport.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QTranslator>
#include <QUrl>

TfrmCommon::TfrmCommon(const QString &appPath, QObject *parent)
    : QObject(parent), fixedAppPath_(appPath)
{
    SetupPaths();
}

QString TfrmCommon::AppFile(const QString &relative) const
{
    return layout_.dataFolder + QDir::toNativeSeparators(relative);
}

void TfrmCommon::SetupPaths()
{
    layout_ = AppLayout::ForProgram(fixedAppPath_.isEmpty() ? QCoreApplication::applicationDirPath()
                                                            : fixedAppPath_);
    // Without its own folders the user's settings read as the defaults; a
    // change that cannot be kept fails where it is written.
    layout_.PrepareUserFiles();

    const Settings config = settings();
    languageIndex_ = config.value(kLanguage);
    const bool chinese = IsChinese();
    languageFile_ = AppFile(chinese ? QStringLiteral("language/gb.ini")
                                    : QStringLiteral("language/en.ini"));
    helpFile_ = AppFile(chinese ? QStringLiteral("Taviro_gb.html") : QStringLiteral("Taviro.html"));
    splashFile_ = AppFile(chinese ? QStringLiteral("splash-gb.bmp")
                                  : QStringLiteral("splash-en.bmp"));
    web_ = ReadWebLinks(config, chinese);
}

bool TfrmCommon::IsLogEnabled() const
{
    return settings().value(kLogFile);
}

int TfrmCommon::SimultaneousJobsSetting() const
{
    return settings().value(kSimultaneousJobs);
}

QString TfrmCommon::SkinPath(int index) const
{
    return AppFile(QStringLiteral("skins/") + SkinFileName(index));
}

void TfrmCommon::ApplySkin(TsuiSkinEngine &engine, int index) const
{
    engine.SetSkinFile(SkinPath(index));
}

QString TfrmCommon::ProductPage(int number) const
{
    if (number < 1 || number > int(web_.ProductPages.size()))
        return {};
    return web_.ProductPages[number - 1];
}

void TfrmCommon::OpenProductPage(int number) const
{
    const QString page = ProductPage(number);
    if (!page.isEmpty())
        OpenInShell(page);
}

void TfrmCommon::RunUpdater() const
{
    const QString updater = AppPath() + QStringLiteral("update.EXE");
    if (QFileInfo(updater).isFile())
        QProcess::startDetached(updater, {});
    // Leaves the message loop; outside one (as in tests) this does nothing.
    QCoreApplication::quit();
}

QString TfrmCommon::ReadProductName() const
{
    return IniFile(languageFile_, FileCodePage()).ReadString(u"frmMain", u"caption", QString());
}

void TfrmCommon::OpenHelpFile(QWidget *owner) const
{
    if (OpenInShell(helpFile_))
        return;
    // The manual is a page of its own: the person may open it by hand, so the
    // box tells where it lies (its text can be selected and copied).
    const QString format =
        IniFile(languageFile_, FileCodePage())
            .ReadString(u"frmMain", u"msgHelpNotOpened",
                        QStringLiteral("No web browser could be opened to show the user "
                                       "manual. You can open it yourself: %s"));
    OpenMessageBox(owner, FormatText(format, helpFile_), QMessageBox::Ok, {},
                   QMessageBox::Information);
}

bool TfrmCommon::OpenInShell(const QString &target) const
{
    // Addresses with a scheme ("https:", "mailto:") go as they are; anything
    // else is a path. A one-letter scheme is a Windows drive, not a scheme.
    const QUrl asUrl(target, QUrl::StrictMode);
    const bool isAddress = asUrl.isValid() && asUrl.scheme().size() > 1
                           && !QDir::isAbsolutePath(target);
    return QDesktopServices::openUrl(isAddress ? asUrl : QUrl::fromLocalFile(target));
}

bool TfrmCommon::LoadQtTranslations()
{
    if (!IsChinese())
        return false;
    if (!qtTranslator_)
        qtTranslator_ = new QTranslator(this);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 AppFile(QStringLiteral("translations"))};
    for (const QString &folder : folders) {
        if (qtTranslator_->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(qtTranslator_);
            return true;
        }
    }
    return false;
}

bool TfrmCommon::ExtractAppendedFile(const QString &source, const QString &target) const
{
    return ::ExtractAppendedFile(source, target);
}

void TfrmCommon::OpenCodecsPage(const QString &formats) const
{
    QDesktopServices::openUrl(CodecsPageUrl(CodecsPage(), formats));
}
