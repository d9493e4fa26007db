#pragma once

#include <QString>

// The engine travels inside a carrier file: the engine's bytes followed by a
// 32-bit little-endian signed count N, which counts those bytes plus its own
// four. Copies the N - 4 bytes before the count into the target, gives the
// target its run permission and returns true. A count of 4 or less, or larger
// than the carrier, a missing carrier or a failed write return false and leave
// no target behind (the target is written through a temporary file).
bool ExtractAppendedFile(const QString &source, const QString &target);
