/*
 * Turns the first line of a profile file, plain or enciphered, into a TVideoProfile. LoadFromFile
 * drives the work: ReadFirstLine fetches the raw bytes, a line without the field separator is
 * deciphered, and the decoded text goes to FromPlainLine, which picks the fields by number through
 * FieldReader. Faults are thrown as TaviroError, and the profile being loaded is replaced only
 * after every step has succeeded.
 */
#include "tvideoprofile.h"

#include "profilecipher.h"
#include "base/errors.h"
#include "base/inifile.h"
#include "base/regularfile.h"
#include "base/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

QStringList SplitFields(const QString &text, const QString &separator)
{
    // Qt would cut between every two characters at an empty separator.
    if (separator.isEmpty())
        return {text};
    // Empty parts are kept because fields are found by position: "a||c" split at "|" gives three
    // parts, and dropping the empty one would move "c" to second place.
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

// Only the exact text "0" is off; an empty text, "00" or " 0" all count as on.
bool ProfileFlag(const QString &text)
{
    return text != u"0";
}

// The key derivation works on bytes, so the UTF-8 form matters: a character outside ASCII feeds it
// two or more bytes.
QByteArray ReadProfilePassphrase(const IniFile &config)
{
    return Settings(config).value(kProfilePassphrase).toUtf8();
}

namespace {

// The names of the fields, for the message about a missing one.
const char *const kFieldNames[kProfileFieldCount] = {
    "name", "reserved text", "extension", "format name",
    "video codecs", "video bitrates", "frame rates", "frame sizes", "video flag",
    "audio codecs", "audio bitrates", "sample rates", "channel counts", "reserved flag",
};

// The blank in front belongs to the result, so "The profile%1 is" reads properly with a source
// name and without one.
QString Quoted(const QString &source)
{
    return source.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(source);
}

class FieldReader
{
public:
    FieldReader(const QString &line, const QString &source)
        : fields_(SplitFields(line, QString::fromLatin1(kProfileFieldSeparator))), source_(source)
    {
    }

    // Fields count from 1, and number must stay within kProfileFieldCount because it also indexes
    // kFieldNames. The check happens on access, so surplus fields at the end of a line go
    // unnoticed.
    QString text(int number) const
    {
        if (number > fields_.size()) {
            throw TaviroError(QStringLiteral("The profile%1 is incomplete: field %2 (%3) is missing; "
                                             "a profile has %4 fields, this one has %5.")
                                  .arg(Quoted(source_))
                                  .arg(number)
                                  .arg(QLatin1String(kFieldNames[number - 1]))
                                  .arg(kProfileFieldCount)
                                  .arg(fields_.size()));
        }
        return fields_.at(number - 1);
    }

    ProfileOption option(int number) const
    {
        // For example "a|a,b|1" gives the default "a", the choices "a,b" still as one text, and
        // enabled true. Parts after the third are ignored.
        const QStringList parts = SplitFields(text(number), QStringLiteral("|"));
        if (parts.size() < 3) {
            throw TaviroError(QStringLiteral("The profile%1 is incomplete: field %2 (%3) has %4 "
                                             "of its 3 parts (default|choices|enabled).")
                                  .arg(Quoted(source_))
                                  .arg(number)
                                  .arg(QLatin1String(kFieldNames[number - 1]))
                                  .arg(parts.size()));
        }
        return {parts.at(0), parts.at(1), ProfileFlag(parts.at(2))};
    }

private:
    QStringList fields_;
    QString source_;
};

QString Native(const QString &path) { return QDir::toNativeSeparators(path); }

// A damaged profile keeps the text of its fault and names the file.
[[noreturn]] void ThrowDamaged(const QString &path, const QString &fault)
{
    throw TaviroError(QStringLiteral("The profile \"%1\" is damaged: %2").arg(Native(path), fault));
}

// The bytes up to the first carriage return or line feed, or to the end.
QByteArray ReadFirstLine(const QString &path)
{
    QFile file;
    QString reason;
    if (!OpenRegularFile(file, path, &reason)) {
        throw TaviroError(QStringLiteral("Unable to read the profile \"%1\": %2")
                              .arg(Native(path), reason));
    }
    QByteArray line;
    char chunk[4096];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) {
            throw TaviroError(QStringLiteral("Unable to read the profile \"%1\": %2")
                                  .arg(Native(path), file.errorString()));
        }
        const QByteArrayView piece(chunk, n);
        const qsizetype cr = piece.indexOf('\r'), lf = piece.indexOf('\n');
        // The earlier of the two line ends wins, and -1 means neither is in this piece: cr 5 and
        // lf 6 give 5, cr -1 and lf 6 give 6.
        const qsizetype end = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
        line.append(end < 0 ? piece : piece.first(end));
        // Checked after each piece, so a huge file without line ends is given up at most one chunk
        // past the limit instead of being read whole.
        if (line.size() > kMaxProfileLineBytes)
            ThrowDamaged(path, QStringLiteral("Invalid file format"));
        // A read of 0 bytes is the end of the file; an empty file therefore gives an empty line,
        // not an error here.
        if (end >= 0 || n == 0)
            return line;
    }
}

} // namespace

// Fields are read in ascending order, so the error names the first one that is missing or
// incomplete.
TVideoProfile TVideoProfile::FromPlainLine(const QString &line, const QString &source)
{
    const FieldReader f(line, source);
    TVideoProfile p;
    p.profileName_ = f.text(1);
    p.reservedText_ = f.text(2);
    p.extension_ = f.text(3);
    p.formatName_ = f.text(4);
    p.videoCodecs_ = f.option(5);
    p.videoBitrates_ = f.option(6);
    p.frameRates_ = f.option(7);
    p.frameSizes_ = f.option(8);
    p.hasVideo_ = ProfileFlag(f.text(9));
    p.audioCodecs_ = f.option(10);
    p.audioBitrates_ = f.option(11);
    p.sampleRates_ = f.option(12);
    p.channelCounts_ = f.option(13);
    p.reservedFlag_ = ProfileFlag(f.text(14));
    return p;
}

// Both default codecs must be the copy codec, in any letter case; the options' enabled parts and
// the video flag are not consulted.
bool TVideoProfile::CopiesStreams() const
{
    const QLatin1StringView copy(kCopyCodec);
    return videoCodecs_.Default.compare(copy, Qt::CaseInsensitive) == 0
           && audioCodecs_.Default.compare(copy, Qt::CaseInsensitive) == 0;
}

void TVideoProfile::LoadFromFile(const QString &path, QByteArrayView passphrase,
                                 LegacyCodePage codePage)
{
    // The key is derived before the file is opened and lives for this read only.
    std::optional<ProfileKey> key;
    // Without a passphrase the key stays unset, which is no error yet, since a plain profile loads
    // without one.
    if (!passphrase.isEmpty())
        key = DeriveProfileKey(passphrase);

    QByteArray line = ReadFirstLine(path);
    // These bytes are outside the Base64 alphabet, so an enciphered line that kept them would be
    // refused.
    if (line.startsWith("\xEF\xBB\xBF"))
        line.remove(0, 3); // a byte order mark left by a text editor
    // An empty line has no separator either and takes the enciphered path, where it fails for want
    // of a passphrase or as an invalid format.
    if (!line.contains(kProfileFieldSeparator)) {
        if (!key) {
            throw TaviroError(
                QStringLiteral("The profile \"%1\" is enciphered, but no passphrase is set "
                               "(key \"%2\" in section [%3] of config.ini).")
                    .arg(Native(path), kProfilePassphrase.key, kProfilePassphrase.section));
        }
        // A wrong key usually fails here on the final count, but about 1 in 32 random count bytes
        // (0 to 7 of 256) passes, and the meaningless line then goes on to FromPlainLine.
        try {
            line = DecipherProfileLine(line, *key);
        } catch (const TaviroError &e) {
            ThrowDamaged(path, e.text());
        }
    }
    // Parsed whole into a fresh value first, so a failed load leaves the
    // previous profile intact rather than half overwritten.
    *this = FromPlainLine(DecodeFileText(line, codePage), QFileInfo(path).fileName());
}
