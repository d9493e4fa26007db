#pragma once

#include <QString>

// Names of a job's files. A path's extension is the part from the last "."
// that stands after the last folder separator, the dot included; empty when
// there is none.
QString PathExtension(const QString &path);

// The target file name for a source: its file name with the extension
// replaced by "." and the profile's extension (appended when it has none).
QString TargetFileName(const QString &sourcePath, const QString &outputExtension);

// The output folder with one trailing separator.
QString WithTrailingSeparator(const QString &folder);
