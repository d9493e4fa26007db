#pragma once

#include <QString>

// Whether two paths name one and the same file: the same device and inode
// (on Windows the same volume and file index), so that a hard link, a
// symbolic link or another spelling of a path is found out. Where the
// system cannot tell a file's identity, the canonical paths are compared.
// A path that names no existing file is never the same as another.
bool IsSameFile(const QString &a, const QString &b);
