/*
 * Converts times between a row's text and the masked edit field, and filters typed characters.
 */
#include "jobtimes.h"

QString TimeTextToMaskText(const QString &text)
{
    const QString t = text.trimmed();
    // Only h:mm:ss gets the filler: "1:02:03" becomes "_1:02:03", while "01:02:03" has eight
    // characters and passes as is.
    if (t.size() == 7 && t.at(1) == u':')
        return u'_' + t;
    return t;
}

QString StoredStartText(const QString &fieldText)
{
    return fieldText.trimmed();
}

QString StoredDurationText(const QString &fieldText)
{
    const QString t = fieldText.trimmed();
    return t == QStringLiteral("00:00:00") ? QString() : t;
}

bool DurationKeyAccepted(const QString &typedText)
{
    // Empty text skips the loop and is accepted; Backspace passes as control character 0x08.
    for (const QChar c : typedText) {
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f;
        if (!control && (c < u'0' || c > u'9'))
            return false;
    }
    return true;
}
