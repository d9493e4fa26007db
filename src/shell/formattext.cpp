/*
 * Fills the format in a single pass from left to right, so a "%s" inside the argument is copied
 * and not filled again.
 */
#include "formattext.h"

QString FormatText(const QString &format, const QString &argument)
{
    QString out;
    out.reserve(format.size() + argument.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A percent sign at the very end has no next character and is copied.
        if (c == u'%' && i + 1 < format.size()) {
            const QChar next = format.at(i + 1);
            if (next == u's') {
                out += argument;
                ++i;
                continue;
            }
            if (next == u'%') {
                out += u'%';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
