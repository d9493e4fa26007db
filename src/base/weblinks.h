#pragma once

#include <QString>

#include <array>

class Settings;

// The maker's web endpoints of one interface language. The addresses are the
// program's own constants; a deployment (and the tests) may replace any of
// them by a key of the same name in the [web] section of config.ini.
struct WebLinks {
    QString HomePage;
    QString SupportMail;
    QString FeedbackPage;
    QString OnlineHelpPage;
    QString CodecsPage;
    QString ErrorReportUrl;
    // The pages of the maker's other products, listed in the Tools menu
    // (keys Product1Page .. Product7Page); an empty address hides its entry.
    std::array<QString, 7> ProductPages;
};

WebLinks DefaultWebLinks(bool chinese);
WebLinks ReadWebLinks(const Settings &settings, bool chinese);
