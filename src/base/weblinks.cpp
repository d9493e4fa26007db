/*
 * Builds the set of web addresses in two layers: the constants of the interface language first,
 * then whatever the settings file holds laid over them field by field.
 */
#include "weblinks.h"

#include "settings.h"

WebLinks DefaultWebLinks(bool chinese)
{
    // The project has no site yet; these stand under a reserved example domain.
    if (chinese) {
        // The values are matched to the fields by position, so their order must follow WebLinks;
        // the last braces leave all seven product pages empty.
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

WebLinks ReadWebLinks(const Settings &settings, bool chinese)
{
    WebLinks links = DefaultWebLinks(chinese);
    const auto override = [&](const Setting<QString> &setting, QString &field) {
        // Uses stored, not value: for a missing key value would return the setting's empty default
        // and wipe the language's address, while nullopt keeps the field as it is.
        field = settings.stored(setting).value_or(field);
    };
    override(kWebHomePage, links.HomePage);
    override(kWebSupportMail, links.SupportMail);
    override(kWebFeedbackPage, links.FeedbackPage);
    override(kWebOnlineHelpPage, links.OnlineHelpPage);
    override(kWebCodecsPage, links.CodecsPage);
    override(kWebErrorReportUrl, links.ErrorReportUrl);
    // Paired by index, so entry 0 takes Product1Page and entry 6 Product7Page; both arrays must
    // keep the same length.
    for (std::size_t i = 0; i < links.ProductPages.size(); ++i)
        override(kWebProductPages[i], links.ProductPages[i]);
    return links;
}
