#include "weblinks.h"

#include "inifile.h"

WebLinks DefaultWebLinks(bool chinese)
{
    // The project has no site yet; these stand under a reserved example domain.
    if (chinese) {
        return WebLinks{
            QStringLiteral("https://cn.taviro.example/"),
            QStringLiteral("mailto:support-cn@taviro.example"),
            QStringLiteral("https://cn.taviro.example/contact.html"),
            QStringLiteral("https://cn.taviro.example/help/taviro.html"),
            QStringLiteral("https://cn.taviro.example/codecs.php"),
            QStringLiteral("https://cn.taviro.example/bug_report_submit.php"),
            {},
        };
    }
    return WebLinks{
        QStringLiteral("https://taviro.example/"),
        QStringLiteral("mailto:support@taviro.example"),
        QStringLiteral("https://taviro.example/feedback.html"),
        QStringLiteral("https://taviro.example/help/taviro.html"),
        QStringLiteral("https://taviro.example/codecs.php"),
        QStringLiteral("https://taviro.example/bug_report_submit.php"),
        {},
    };
}

WebLinks ReadWebLinks(const IniFile &config, bool chinese)
{
    const IniDocument doc = IniDocument::fromFile(config.path());
    WebLinks links = DefaultWebLinks(chinese);
    const auto override = [&](const char *key, QString &field) {
        field = doc.readString(u"web", QString::fromLatin1(key), field);
    };
    override("HomePage", links.HomePage);
    override("SupportMail", links.SupportMail);
    override("FeedbackPage", links.FeedbackPage);
    override("OnlineHelpPage", links.OnlineHelpPage);
    override("CodecsPage", links.CodecsPage);
    override("ErrorReportUrl", links.ErrorReportUrl);
    for (int i = 0; i < int(links.ProductPages.size()); ++i)
        links.ProductPages[i] = doc.readString(u"web", QStringLiteral("Product%1Page").arg(i + 1),
                                               links.ProductPages[i]);
    return links;
}
