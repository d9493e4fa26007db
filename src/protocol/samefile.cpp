/*
 * Asks the library whether the files are identical, and compares canonical paths only when that
 * ends in an error though both exist.
 */
#include "samefile.h"

bool IsSameFile(const std::filesystem::path &a, const std::filesystem::path &b)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::equivalent(a, b, error))
        return true;
    // Without an error the library's "no" is final.
    if (!error || !fs::exists(a, error) || !fs::exists(b, error))
        return false;
    const fs::path first = fs::canonical(a, error);
    if (error)
        return false;
    const fs::path second = fs::canonical(b, error);
    return !error && first == second;
}
