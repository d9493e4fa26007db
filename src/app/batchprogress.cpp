/*
 * Keeps the last text shown in lastLine_, both to skip an update that would change nothing and to
 * know how many characters to blank. A lasting line clears the bar first, and the next update
 * draws it again below. PrintText flushes each time, so a bar without a line break still appears
 * at once.
 */
#include "batchprogress.h"

#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <unistd.h>
#endif

void PrintText(std::FILE *out, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
}

BatchProgress::BatchProgress(std::FILE *out) : out_(out)
{
#ifdef Q_OS_UNIX
    terminal_ = ::isatty(::fileno(out)) == 1;
#endif
}

void BatchProgress::update(int done, int total, int percent, const QString &timeLeft,
                           const QString &current)
{
    const QString name = QFileInfo(current).fileName();
    if (!terminal_) {
        const QString line =
            QStringLiteral("%1% %2/%3 %4 %5").arg(percent).arg(done).arg(total).arg(name, timeLeft);
        if (line != lastLine_)
            PrintText(out_, line + u'\n');
        lastLine_ = line;
        return;
    }
    constexpr int kBarWidth = 24;
    // 50 percent fills 12 of the 24 places; clamping keeps both repeat counts from going negative.
    const int filled = std::clamp(percent, 0, 100) * kBarWidth / 100;
    QString line = u'[' + QString(filled, u'#') + QString(kBarWidth - filled, u'-')
                   + QStringLiteral("] %1% %2/%3 %4 %5")
                         .arg(percent, 3)
                         .arg(done)
                         .arg(total)
                         .arg(timeLeft, name);
    // One column stays free so that the line does not wrap, since \r could not return to its
    // start.
    line.truncate(std::max(20, columns() - 1));
    if (line == lastLine_)
        return;
    // Spaces cover the rest of a longer earlier line.
    const qsizetype pad = std::max<qsizetype>(0, lastLine_.size() - line.size());
    PrintText(out_, u'\r' + line + QString(pad, u' '));
    lastLine_ = line;
}

void BatchProgress::line(const QString &text)
{
    clearBar();
    PrintText(out_, text + u'\n');
    // Makes the next update print even if its text is unchanged.
    if (!terminal_)
        lastLine_.clear();
}

void BatchProgress::clearBar()
{
    if (terminal_ && !lastLine_.isEmpty()) {
        PrintText(out_, u'\r' + QString(lastLine_.size(), u' ') + u'\r');
        lastLine_.clear();
    }
}

int BatchProgress::columns() const
{
#ifdef Q_OS_UNIX
    winsize size{};
    if (::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    return 80;
}
