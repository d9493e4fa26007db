#include "enginelog.h"

#include "engineprogress.h"

#include <cstdio>

namespace {

// Only the main thread writes the log.
MarkerNeutraliser &Neutraliser()
{
    static MarkerNeutraliser neutraliser;
    return neutraliser;
}

void Write(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

void WriteLog(const QByteArray &text)
{
    Write(Neutraliser().feed(text));
}

void FlushLog()
{
    Write(Neutraliser().flush());
}
