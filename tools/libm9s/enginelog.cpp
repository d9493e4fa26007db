/*
 * Log text passes through one shared neutraliser, which keeps a possible marker start split
 * between two WriteLog calls until the next call.
 */
#include "enginelog.h"

#include "engineprogress.h"

#include <cstdio>
#include <string>

namespace {

// The engine has one thread.
MarkerNeutraliser &Neutraliser()
{
    static MarkerNeutraliser neutraliser;
    return neutraliser;
}

void Write(const std::string &bytes)
{
    // Empty when the whole text was held back, or nothing was left to flush.
    if (bytes.empty())
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void WriteLog(std::string_view text)
{
    Write(Neutraliser().feed(text));
}

void FlushLog()
{
    Write(Neutraliser().flush());
}
