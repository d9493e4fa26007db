/*
 * Reads and changes INI text. Reading parses the bytes into sections and raw entries through
 * forEachLine and classify, and IniDocument::value then searches them in file order. Writing does
 * not go through that model: IniSetValue finds the byte range of one line with the same two
 * helpers and splices the new line in, which leaves the others as they stand. Both sides must
 * agree on what a line means, so a change to classify affects both. IniFile joins the two to a
 * path and keeps no parsed content between calls.
 */
#include "inifile.h"

#include "errors.h"
#include "regularfile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

// One line of an INI text as the parser sees it.
struct LineView {
    // Other stands for blank lines, comments and lines without a usable key.
    enum Kind { Other, SectionHeader, KeyValue } kind = Other;
    QString name;  // section name or key
    QString value; // raw value (trimmed, quotes still on)
};

QString decodeLine(QByteArrayView bytes)
{
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

LineView classify(const QString &line)
{
    LineView view;
    const QString t = line.trimmed();
    if (t.isEmpty())
        return view;
    if (t.startsWith(u'[')) {
        // A missing bracket is tolerated: "[Main" names the section "Main". Text after the bracket
        // is ignored.
        const qsizetype close = t.indexOf(u']');
        view.kind = LineView::SectionHeader;
        view.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        return view;
    }
    if (t.startsWith(u';') || t.startsWith(u'#'))
        return view;
    const qsizetype eq = t.indexOf(u'=');
    // Covers both a line without "=" (-1) and one with nothing before it (0).
    if (eq <= 0)
        return view;
    view.kind = LineView::KeyValue;
    view.name = t.left(eq).trimmed();
    // The split is at the first "=", so "a=b=c" has the key "a" and the value "b=c".
    view.value = t.mid(eq + 1).trimmed();
    return view;
}

QString unquoteAndCut(QString value)
{
    // A single quote character must not count as both the opening and the closing one. The quotes
    // go before the cut, so they do not use up any of the allowed length.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    if (value.size() > kIniMaxValueLength) {
        qsizetype cut = kIniMaxValueLength;
        // Never leave half of a surrogate pair behind.
        if (value.at(cut - 1).isHighSurrogate())
            --cut;
        value.truncate(cut);
    }
    return value;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArrayView withoutBom(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    return view;
}

// Calls f(lineBytes, lineStart, lineEndIncludingBreak) for every line.
template <typename F>
void forEachLine(QByteArrayView text, F &&f)
{
    qsizetype start = 0;
    while (start < text.size()) {
        // A '\r' before the break stays in the line given to f. For "a\r\nb" the calls are ("a\r",
        // 0, 3) and ("b", 3, 4). A break at the end of the text does not produce an extra empty
        // line.
        qsizetype nl = text.indexOf('\n', start);
        const qsizetype end = nl < 0 ? text.size() : nl + 1;
        const qsizetype contentEnd = nl < 0 ? text.size() : nl;
        f(text.sliced(start, contentEnd - start), start, end);
        start = end;
    }
}

std::optional<QByteArray> readWhole(const QString &path)
{
    return ReadRegularFile(path, kIniMaxFileSize);
}

[[noreturn]] void throwWriteError(const QString &path)
{
    throw TaviroError(QStringLiteral("Unable to write to %1").arg(path));
}

} // namespace

std::optional<int> ParseIniInteger(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    int base = 10;
    if (text.startsWith(u"0x") || text.startsWith(u"0X")) {
        base = 16;
        text = text.mid(2);
    } else if (text.startsWith(u'$')) {
        base = 16;
        text = text.mid(1);
    }
    // A bare sign or a bare prefix, such as "-" or "0x", is no number.
    if (text.isEmpty())
        return std::nullopt;
    qint64 result = 0;
    for (const QChar c : text) {
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        result = result * base + digit;
        // Tested after each digit, so a long row of digits stops here before result can overflow
        // 64 bits.
        if (result > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal covers the whole 32-bit pattern, as "$FFFFFFFF" is -1.
        const auto bits = static_cast<quint32>(result);
        const int value = static_cast<int>(bits);
        return negative ? -value : value;
    }
    if (negative)
        result = -result;
    // The loop lets decimals up to 4294967295 through; this narrows them to the range of int,
    // after the sign is applied so that -2147483648 is accepted.
    if (result < INT_MIN || result > INT_MAX)
        return std::nullopt;
    return static_cast<int>(result);
}

IniDocument IniDocument::fromBytes(const QByteArray &bytes, LegacyCodePage fallback)
{
    IniDocument doc;
    // Stays null until the first header, so keys above it are dropped.
    Section *current = nullptr;
    // One encoding for the whole file, each line read by itself as the
    // writer (IniSetValue) reads it.
    const QByteArrayView text = withoutBom(bytes);
    // Decided once over the whole text: a line that is plain ASCII says nothing about the encoding
    // of the others.
    const bool utf8 = IsValidUtf8(text);
    forEachLine(text, [&](QByteArrayView line, qsizetype, qsizetype) {
        if (!utf8 && line.endsWith('\r'))
            line.chop(1);
        const LineView view = classify(utf8 ? decodeLine(line) : DecodeCodePage(line, fallback));
        if (view.kind == LineView::SectionHeader) {
            doc.sections_.push_back(Section{view.name, {}});
            // Taken anew after each push_back, which may move the sections in memory.
            current = &doc.sections_.back();
        } else if (view.kind == LineView::KeyValue && current) {
            current->entries.push_back(Entry{view.name, view.value});
        }
    });
    return doc;
}

IniDocument IniDocument::fromFile(const QString &path, LegacyCodePage fallback)
{
    const auto bytes = readWhole(path);
    return bytes ? fromBytes(*bytes, fallback) : IniDocument();
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    for (const Section &s : sections_) {
        // A repeated header makes a section of its own, so the search goes on into later ones of
        // the same name when the first lacks the key.
        if (!sameName(s.name, section))
            continue;
        for (const Entry &e : s.entries) {
            if (sameName(e.key, key))
                return unquoteAndCut(e.value);
        }
    }
    return std::nullopt;
}

QString IniDocument::readString(QStringView section, QStringView key, const QString &def) const
{
    // A key that is there with nothing after "=" gives the empty text, not def. In readInteger the
    // same line gives def, since an empty text is no number.
    return value(section, key).value_or(def);
}

int IniDocument::readInteger(QStringView section, QStringView key, int def) const
{
    const auto text = value(section, key);
    if (!text)
        return def;
    return ParseIniInteger(*text).value_or(def);
}

QByteArray IniSetValue(const QByteArray &given, QStringView section, QStringView key,
                       const QString &value, LegacyCodePage fallback)
{
    // Lines are told apart below as UTF-8; a text in a code page is turned
    // into UTF-8 first, so they read as the reader reads them.
    QByteArray original = given;
    if (!IsValidUtf8(withoutBom(original))) {
        const QByteArray bom = original.startsWith("\xEF\xBB\xBF") ? original.left(3) : QByteArray();
        original = bom + DecodeFileText(original, fallback).toUtf8();
    }
    // Used for added lines alone; one "\r\n" anywhere in the text selects it.
    const QByteArray lineBreak = original.contains("\r\n") ? QByteArrayLiteral("\r\n")
                                                            : QByteArrayLiteral("\n");
    // The mark is kept out of text, or a header on the first line would not be recognised. The
    // offsets below therefore count from after the mark.
    const qsizetype bomSize = original.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QByteArrayView text = QByteArrayView(original).sliced(bomSize);

    bool inTarget = false;
    bool sectionFound = false;
    qsizetype insertAt = -1;   // end of the last non-blank line of the target section
    qsizetype replaceFrom = -1, replaceTo = -1;
    QString existingKey;
    forEachLine(text, [&](QByteArrayView line, qsizetype start, qsizetype end) {
        // forEachLine cannot be stopped, so the lines after the match are passed over here.
        if (replaceFrom >= 0)
            return;
        const LineView view = classify(decodeLine(line));
        if (view.kind == LineView::SectionHeader) {
            if (inTarget)
                inTarget = false;
            // Only the first section of this name is the target. A key that stands just in a later
            // duplicate is added to the first, where value() meets it before the old one.
            if (!sectionFound && sameName(view.name, section)) {
                sectionFound = true;
                inTarget = true;
                // A section without lines gets its new key right under the header.
                insertAt = end;
            }
            return;
        }
        if (!inTarget)
            return;
        if (view.kind == LineView::KeyValue && sameName(view.name, key)) {
            replaceFrom = start;
            // Leaves the line break out of the replaced range. "Key=old\r\n" at offset 10 has a
            // line of 8 bytes, so the range runs from 10 to 17.
            replaceTo = start + line.size() - (line.endsWith('\r') ? 1 : 0);
            existingKey = view.name;
            return;
        }
        // Comments move the insertion point too, so a new key goes below them but above the blank
        // lines that end the section.
        if (!decodeLine(line).trimmed().isEmpty())
            insertAt = end;
    });

    QByteArray out = original.left(bomSize);
    if (replaceFrom >= 0) {
        out += text.first(replaceFrom);
        // Keeps the file's spelling of the key; blanks around "=" and quotes around the old value
        // are not kept.
        out += existingKey.toUtf8() + '=' + value.toUtf8();
        out += text.sliced(replaceTo);
        return out;
    }
    const QByteArray newLine = key.toUtf8() + '=' + value.toUtf8();
    if (sectionFound) {
        out += text.first(insertAt);
        // The section's last line may end the file without a break; the new key would otherwise
        // run on in that line.
        if (insertAt > 0 && !text.first(insertAt).endsWith('\n'))
            out += lineBreak;
        out += newLine + lineBreak;
        out += text.sliced(insertAt);
        return out;
    }
    out += text;
    if (!text.isEmpty() && !text.endsWith('\n'))
        out += lineBreak;
    // Puts a blank line before the new section. text is still the view of the old content, so
    // "a=1" gets one break above and one here, "a=1\n" just this one, and a text ending in two
    // breaks none.
    if (!text.isEmpty() && !text.endsWith(QByteArray(lineBreak + lineBreak)) && text != lineBreak)
        out += lineBreak;
    out += '[' + section.toUtf8() + ']' + lineBreak;
    out += newLine + lineBreak;
    return out;
}

QString IniFile::ReadString(QStringView section, QStringView key, const QString &def) const
{
    return IniDocument::fromFile(path_, fallback_).readString(section, key, def);
}

int IniFile::ReadInteger(QStringView section, QStringView key, int def) const
{
    return IniDocument::fromFile(path_, fallback_).readInteger(section, key, def);
}

void IniFile::WriteString(QStringView section, QStringView key, const QString &value) const
{
    if (value.contains(u'\n') || value.contains(u'\r'))
        throwWriteError(path_);

    // Stays empty for a missing file, which is then created with just this section and key.
    QByteArray original;
    if (QFileInfo::exists(path_)) {
        const auto bytes = readWhole(path_);
        if (!bytes) // Rewriting a file we cannot read would lose its content.
            throwWriteError(path_);
        original = *bytes;
    }
    const QByteArray updated = IniSetValue(original, section, key, value, fallback_);
    // Setting the value that is already there leaves the file untouched.
    if (updated == original && QFileInfo::exists(path_))
        return;

    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        throwWriteError(path_);
    // After a short write commit is not reached, and QSaveFile drops its temporary file when it is
    // destroyed, leaving the old file in place.
    if (file.write(updated) != updated.size() || !file.commit())
        throwWriteError(path_);
}

void IniFile::WriteInteger(QStringView section, QStringView key, int value) const
{
    WriteString(section, key, QString::number(value));
}
