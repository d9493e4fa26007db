#pragma once

#include <QString>

// Fills a message format from the language files: "%s" takes the argument,
// "%%" stands for one percent sign, and a format without "%s" is shown
// unchanged (the argument is dropped). Any other "%" is kept as it stands.
QString FormatText(const QString &format, const QString &argument);
