#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class QFile;
class QFileInfo;

// Everything the program reads from beside its executable (settings,
// language files, profiles, skins, the splash picture) is a regular file. A
// FIFO, socket or device in its place would block the read for ever or never
// end, so such a file counts as one that cannot be read.
//
// Opens path for reading when it is a regular file (a symbolic link to one
// counts). The open itself never waits, and the type is checked on the opened
// file, so nothing can be swapped in between the check and the read. On
// failure returns false with the reason in *reason.
bool OpenRegularFile(QFile &file, const QString &path, QString *reason = nullptr);

// The whole content of a regular file of at most maxSize bytes; nullopt with
// the reason in *reason when it cannot be opened or read or is larger.
std::optional<QByteArray> ReadRegularFile(const QString &path, qint64 maxSize,
                                          QString *reason = nullptr);

// Whether path may be written by putting a new file in its place (a
// temporary file renamed over it, as QSaveFile does): it is missing or a
// regular file (a symbolic link to one counts, and the link's target is
// written). A FIFO or device would be replaced by a plain file, and behind a
// link the temporary file would land beside the device itself; false, with
// the reason in *reason.
bool IsReplaceableFile(const QString &path, QString *reason = nullptr);

// Moves a file of ours that cannot be read out of the way, to
// "path.broken-<UTC date and time>", so that nothing of it is lost and a new
// one can be written in its place; a link is moved, not what it points to.
// Returns the new path, or nullopt with the reason in *reason.
std::optional<QString> SetAsideBrokenFile(const QString &path, QString *reason = nullptr);

// True for an existing entry that is neither a regular file nor a folder: a
// FIFO, socket or device. Such an entry is never a job's source: the engine
// would block for ever reading it.
bool IsSpecialFile(const QString &path);
bool IsSpecialFile(const QFileInfo &info);
// The paths that are not special files, in their order.
QStringList WithoutSpecialFiles(const QStringList &paths);
