#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// File names are bytes on this platform, and Qt reads them as UTF-8: a byte
// that is not part of UTF-8 becomes U+FFFD, and the file cannot be opened
// again by the name Qt gives it. Such names are kept apart from the others
// and shown with their bytes, so that the person can rename the file.

// Whether Qt reads these bytes back to the same name.
bool SurvivesDecoding(const QByteArray &raw);

// The name as Qt reads it, except that each byte that is not part of UTF-8
// is kept as one of the lone surrogates U+DC80 to U+DCFF, which no name read
// from UTF-8 holds.
QString DecodeFileName(const QByteArray &raw);

// Whether name holds bytes kept so: no file can be opened by it.
bool HasUndecodedBytes(QStringView name);

// The name for a message: each kept byte as \xNN, the rest as it is.
QString ShownFileName(const QString &name);
