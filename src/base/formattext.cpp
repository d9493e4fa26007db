/*
 * Small text helpers that fill a message format, split a text and trim its ends, without state of
 * their own.
 */
#include "formattext.h"

QString FormatText(const QString &format, const QString &argument)
{
    QString out;
    out.reserve(format.size() + argument.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A "%" at the very end has no next character and is kept.
        if (c == u'%' && i + 1 < format.size()) {
            const QChar next = format.at(i + 1);
            if (next == u's') {
                // The argument is not scanned again: "%s: 5%%" with "a%s" gives "a%s: 5%".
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

QStringList SplitText(QStringView text, QStringView separator)
{
    QStringList parts;
    // With no separator the whole text is one part, or none if it is empty.
    if (separator.isEmpty()) {
        if (!text.isEmpty())
            parts.append(text.toString());
        return parts;
    }
    for (const QStringView part : text.tokenize(separator, Qt::SkipEmptyParts))
        parts.append(part.toString());
    return parts;
}

QString TrimBlanks(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin).toString();
}
