/*
 * Turns a skin's menu index into a file name, reads such a file as UTF-8 text and makes the
 * picture addresses in a sheet absolute. The functions share no state. The folder is handed to
 * ResolveSkinUrls separately, since the sheet's text does not tell where it was read from.
 */
#include "skintable.h"

#include "base/errors.h"
#include "base/regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString SkinFileName(int index)
{
    static const char *const files[kSkinCount] = {
        "Calmness.ssk",   "DiamondBlue.ssk", "DiamondGreen.ssk", "GlassGreen.ssk",
        "Longhorn.ssk",   "MacOS.ssk",       "MP10.ssk",         "MSN.ssk",
        "OneBlue.ssk",    "Silver.ssk",      "SportsBlack.ssk",  "SportsBlue.ssk",
        "Midsummer.ssk",  "Emerald.ssk",     "Warm.ssk",         "XPBlue.ssk",
        "XPGreen.ssk",    "XPSilver.ssk",
    };
    // The index counts from 1, the table from 0: 10 reads files[9], while 0 or 19 first becomes
    // 10.
    if (index < 1 || index > kSkinCount)
        index = kDefaultSkinIndex;
    return QString::fromLatin1(files[index - 1]);
}

std::optional<QString> ReadSkinFile(const QString &path)
{
    const QFileInfo info(path);
    // Asked first, because an empty result from the read below counts as an error.
    if (!info.exists())
        return std::nullopt;
    const std::optional<QByteArray> bytes = ReadRegularFile(path, kSkinMaxFileSize);
    if (!bytes)
        throw TaviroError(QStringLiteral("Unable to read %1").arg(QDir::toNativeSeparators(path)));
    return QString::fromUtf8(*bytes);
}

QString ResolveSkinUrls(const QString &sheet, const QString &skinFolder)
{
    static const QRegularExpression url(QStringLiteral(R"(url\(\s*(["']?)([^"')]*)\1\s*\))"));
    const QDir folder(skinFolder);
    QString out;
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = url.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString target = m.captured(2).trimmed();
        // A skipped match leaves done alone, so its text is copied unchanged with the next piece.
        if (target.isEmpty() || target.startsWith(QLatin1Char(':')) || !QDir::isRelativePath(target))
            continue;
        // Quoted, so a folder name with blanks or brackets stays one address.
        QString absolute = QDir::fromNativeSeparators(folder.absoluteFilePath(target));
        // Backslashes come first; afterwards, those added before quotes would be doubled too.
        absolute.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('"'), QLatin1String("\\\""));
        out += QStringView(sheet).mid(done, m.capturedStart() - done);
        out += QStringLiteral("url(\"%1\")").arg(absolute);
        done = m.capturedEnd();
    }
    out += QStringView(sheet).mid(done);
    return out;
}
