#pragma once

#include <filesystem>

// Whether two paths name one and the same file: a hard link, a symbolic link
// or another spelling of a path is found out. Special files (FIFOs, devices),
// whose identity the standard library does not compare, count as the same
// when their canonical paths are. A path that names no existing file is
// never the same as another.
bool IsSameFile(const std::filesystem::path &a, const std::filesystem::path &b);
