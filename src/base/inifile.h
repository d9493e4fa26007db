#pragma once

#include "filetext.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVector>
#include <optional>

// INI files read by the rules of the Windows profile functions, which the
// settings and language files were written for:
// - section and key names match in any letter case; blanks around names and
//   values do not count;
// - the first occurrence of a key wins;
// - quotes around a whole value are removed;
// - a value is cut at 2047 characters;
// - an integer is decimal, or hexadecimal after "0x", "0X" or "$"; anything
//   else gives the caller's default.
// A file is read as UTF-8 when it is valid UTF-8 (a byte order mark is
// skipped), else in the Windows code page of its interface language; it is
// written in UTF-8.

inline constexpr int kIniMaxValueLength = 2047;
// Larger files are treated as unreadable rather than loaded into memory.
inline constexpr qint64 kIniMaxFileSize = 16 * 1024 * 1024;

// A parsed snapshot of one INI text; for reading many keys of one file at once
// (the language loader). The settings file is read through IniFile instead.
class IniDocument
{
public:
    IniDocument() = default;

    static IniDocument fromBytes(const QByteArray &bytes,
                                 LegacyCodePage fallback = LegacyCodePage::Windows1252);
    // A missing, unreadable or oversized file, or one that is not a regular
    // file, gives an empty document.
    static IniDocument fromFile(const QString &path,
                                LegacyCodePage fallback = LegacyCodePage::Windows1252);

    std::optional<QString> value(QStringView section, QStringView key) const;
    QString readString(QStringView section, QStringView key, const QString &def = {}) const;
    int readInteger(QStringView section, QStringView key, int def) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QVector<Entry> entries;
    };
    QVector<Section> sections_;
};

// Reads an integer by the profile rules; nullopt when it is not a whole number
// that fits in 32 bits.
std::optional<int> ParseIniInteger(QStringView text);

// Returns the INI text with [section] key set to value, every other line kept
// as it stands (comments, order, other keys, line endings). A text that is
// not UTF-8 is read in the fallback code page and comes back whole in UTF-8,
// so a file never holds two encodings. Pure, for tests.
QByteArray IniSetValue(const QByteArray &original, QStringView section, QStringView key,
                       const QString &value,
                       LegacyCodePage fallback = LegacyCodePage::Windows1252);

// One INI file on disk. Every read and every write opens the file afresh, so a
// written value is on disk at once and every reader sees the latest one.
// Writes go through a temporary file in the same folder and a rename, so a
// crash or a full disk never leaves a half-written file.
class IniFile
{
public:
    explicit IniFile(QString path, LegacyCodePage fallback = LegacyCodePage::Windows1252)
        : path_(std::move(path)), fallback_(fallback)
    {
    }

    const QString &path() const { return path_; }
    LegacyCodePage fallback() const { return fallback_; }

    QString ReadString(QStringView section, QStringView key, const QString &def) const;
    int ReadInteger(QStringView section, QStringView key, int def) const;

    // Throws TaviroError("Unable to write to <path>") when the file cannot be
    // written, or when the value holds a line break (it would split the line
    // and could add keys of its own). A file in a Windows code page is
    // rewritten whole in UTF-8, so it never holds two encodings.
    void WriteString(QStringView section, QStringView key, const QString &value) const;
    void WriteInteger(QStringView section, QStringView key, int value) const;

private:
    QString path_;
    LegacyCodePage fallback_;
};
