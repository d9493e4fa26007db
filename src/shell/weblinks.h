#pragma once

#include <QString>

class IniFile;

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
};

WebLinks DefaultWebLinks(bool chinese);
WebLinks ReadWebLinks(const IniFile &config, bool chinese);
