/*
 * Turns the bytes of a text file into a QString when their encoding is not known beforehand.
 * DecodeFileText drops a byte order mark, takes the rest as UTF-8 if it is valid, and otherwise
 * hands it to DecodeCodePage. That one tries Qt's converter, then the platform's, and moves on
 * when a way answers nullopt.
 */
#include "filetext.h"

#include <QStringDecoder>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <iconv.h>
#endif
#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

QByteArrayView WithoutBom(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

// Qt's (ICU's) names and iconv's for each code page, best first.
const char *QtName(LegacyCodePage page)
{
    return page == LegacyCodePage::Gbk ? "GBK" : "windows-1252";
}

const char *IconvName(LegacyCodePage page)
{
    return page == LegacyCodePage::Gbk ? "GBK" : "CP1252";
}

} // namespace

namespace filetext_detail {

std::optional<QString> DecodeWithQt(QByteArrayView bytes, LegacyCodePage page)
{
    QStringDecoder decoder(QtName(page));
    if (!decoder.isValid())
        return std::nullopt;
    return QString(decoder(bytes));
}

std::optional<QString> DecodeWithIconv(QByteArrayView bytes, LegacyCodePage page)
{
#ifdef Q_OS_UNIX
    iconv_t cd = iconv_open("UTF-8", IconvName(page));
    // This result means iconv has no such conversion; there is no descriptor to close.
    if (cd == iconv_t(-1))
        return std::nullopt;
    QByteArray out;
    // iconv takes a pointer to non-const input, so it works on a copy.
    QByteArray in = bytes.toByteArray();
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char buffer[4096];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Appended before the result is looked at, because a call that stops early may already
        // have written good output.
        out.append(buffer, qsizetype(sizeof buffer - outLeft));
        // E2BIG means that the buffer is full: the next pass goes on from inPtr with an empty one.
        // After a full conversion inLeft is 0 and the loop ends.
        if (done != size_t(-1) || errno == E2BIG)
            continue;
        // A byte the code page does not define (or a cut-off pair at the
        // end) becomes one replacement character, as Qt's decoders do.
        out.append("\xEF\xBF\xBD");
        ++inPtr;
        --inLeft;
    }
    iconv_close(cd);
    return QString::fromUtf8(out);
#elif defined(Q_OS_WIN)
    const UINT codePage = page == LegacyCodePage::Gbk ? 936 : 1252;
    // MultiByteToWideChar treats a length of 0 as an error, so empty input is answered here.
    if (bytes.isEmpty())
        return QString();
    // With no output buffer the call just counts the UTF-16 units needed.
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    QString out(n, Qt::Uninitialized);
    MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()),
                        reinterpret_cast<wchar_t *>(out.data()), n);
    return out;
#else
    Q_UNUSED(bytes);
    Q_UNUSED(page);
    return std::nullopt;
#endif
}

} // namespace filetext_detail

bool IsValidUtf8(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of a remainder held for a
    // later call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return !utf8.hasError();
}

QString DecodeCodePage(QByteArrayView bytes, LegacyCodePage page)
{
    if (auto text = filetext_detail::DecodeWithQt(bytes, page))
        return *text;
    if (auto text = filetext_detail::DecodeWithIconv(bytes, page))
        return *text;
    // The last resort: bytes that are not UTF-8 come out as U+FFFD.
    return QString::fromUtf8(bytes);
}

QString DecodeFileText(QByteArrayView bytes, LegacyCodePage fallback)
{
    bytes = WithoutBom(bytes);
    // UTF-8 is tested first because the code page would accept nearly any bytes. A lone 0xE9 fails
    // here and is read as "é" in Windows-1252.
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return DecodeCodePage(bytes, fallback);
}
