/*
 * Turns the bytes of a file name into text that loses nothing, and turns such text into a form fit
 * for a message. DecodeFileName takes Qt's own reading when SurvivesDecoding finds that it encodes
 * back to the same bytes, and otherwise scans the bytes with SequenceLength. Bytes outside UTF-8
 * become codes in the range set by the two constants, which HasUndecodedBytes and ShownFileName
 * test for, so the range must stay the same in all three.
 */
#include "filename.h"

#include <QFile>

namespace {

constexpr char16_t kFirstKept = 0xDC80;
constexpr char16_t kLastKept = 0xDCFF;

// The length of the well-formed UTF-8 sequence at the start of bytes, or 0.
qsizetype SequenceLength(const unsigned char *bytes, qsizetype available)
{
    // Read without a check, so available must be at least 1.
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The length test comes first, so bytes[1] is not read beyond the end; a sequence cut off by
    // the end gives 0.
    if (available < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

bool SurvivesDecoding(const QByteArray &raw)
{
    return QFile::encodeName(QFile::decodeName(raw)) == raw;
}

QString DecodeFileName(const QByteArray &raw)
{
    if (SurvivesDecoding(raw))
        return QFile::decodeName(raw);
    const auto *bytes = reinterpret_cast<const unsigned char *>(raw.constData());
    QString name;
    name.reserve(raw.size());
    qsizetype runStart = 0, i = 0;
    // Adds the well-formed bytes gathered since runStart in one conversion.
    const auto flushRun = [&] {
        if (i > runStart)
            name += QString::fromUtf8(raw.constData() + runStart, i - runStart);
    };
    while (i < raw.size()) {
        const qsizetype length = SequenceLength(bytes + i, raw.size() - i);
        if (length > 0) {
            i += length;
            continue;
        }
        flushRun();
        // Byte 0xE9 becomes 0xDC80 - 0x80 + 0xE9 = U+DCE9.
        name += QChar(char16_t(kFirstKept - 0x80 + bytes[i]));
        // Steps over this one byte, so a good sequence right after it is still found.
        runStart = ++i;
    }
    flushRun();
    return name;
}

bool HasUndecodedBytes(QStringView name)
{
    for (const QChar c : name) {
        if (c.unicode() >= kFirstKept && c.unicode() <= kLastKept)
            return true;
    }
    return false;
}

QString ShownFileName(const QString &name)
{
    if (!HasUndecodedBytes(name))
        return name;
    QString shown;
    shown.reserve(name.size() + 8);
    for (const QChar c : name) {
        if (c.unicode() >= kFirstKept && c.unicode() <= kLastKept)
            // Always two digits: the kept bytes are 0x80 and above.
            shown += QStringLiteral("\\x") + QString::number(c.unicode() - kFirstKept + 0x80, 16).toUpper();
        else
            shown += c;
    }
    return shown;
}
