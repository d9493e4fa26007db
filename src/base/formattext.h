#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Fills a message format from the language files: "%s" takes the argument,
// "%%" stands for one percent sign, and a format without "%s" is shown
// unchanged (the argument is dropped). Any other "%" is kept as it stands.
QString FormatText(const QString &format, const QString &argument);

// The non-empty parts of text between occurrences of separator, in order.
QStringList SplitText(QStringView text, QStringView separator);

// Removes blanks and control characters (codes up to 32) at both ends.
QString TrimBlanks(QStringView text);
