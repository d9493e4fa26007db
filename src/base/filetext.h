#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// The Windows code page that text files of an interface language are often
// saved in when they were made by hand on Windows.
enum class LegacyCodePage {
    Windows1252, // Western European, for everything but Chinese
    Gbk,         // Simplified Chinese (code page 936)
};

// The code page of the files made for an interface: GBK for the Chinese one.
inline LegacyCodePage CodePageOfInterface(bool chinese)
{
    return chinese ? LegacyCodePage::Gbk : LegacyCodePage::Windows1252;
}

// The text of a file we read (settings, language file, profile): UTF-8 when
// the bytes are valid UTF-8, with or without a byte order mark, else the
// given code page. Everything we write is UTF-8.
QString DecodeFileText(QByteArrayView bytes, LegacyCodePage fallback);

bool IsValidUtf8(QByteArrayView bytes);

// The bytes read in the code page, whatever they are.
QString DecodeCodePage(QByteArrayView bytes, LegacyCodePage page);

namespace filetext_detail {
// The two ways to decode a code page: Qt's converters (present where Qt is
// built with ICU) and the C library's iconv. nullopt where the way is missing.
std::optional<QString> DecodeWithQt(QByteArrayView bytes, LegacyCodePage page);
std::optional<QString> DecodeWithIconv(QByteArrayView bytes, LegacyCodePage page);
} // namespace filetext_detail
