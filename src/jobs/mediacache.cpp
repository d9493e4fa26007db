/*
 * Remembers probe answers between runs in a JSON file, looked up by path and trusted while size
 * and time of change still match. Contents come in through ReadEntries and FromJson, either from
 * load() at the first find() or store(), or from another thread's result handed to adopt().
 * store() changes the table in memory and marks it dirty; save() turns it into JSON and clears the
 * mark once the file is committed.
 */
#include "mediacache.h"

#include "base/regularfile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Raised when the stored shape changes; an older file is then read again.
constexpr int kVersion = 1;

// The two words written here are the ones FromJson accepts. store() lets no state but Ok and
// Unreadable in, so the fallback does not hide a queued or running one.
const char *StateName(MediaInfo::State state)
{
    return state == MediaInfo::State::Ok ? "ok" : "unreadable";
}

} // namespace

MediaKey MediaKey::of(const QFileInfo &file)
{
    return {file.absoluteFilePath(), file.size(),
            file.lastModified().toMSecsSinceEpoch()};
}

// The name changes with the file's version, so a thumbnail of older contents is not found under
// the new key. It ends in ".png", four characters that the ffmpeg route cuts off to build its
// temporary name.
QString MediaKey::thumbnailName() const
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(path.toUtf8());
    // The slash keeps size 12 with time 3 apart from size 1 with time 23; both would otherwise add
    // the digits "123".
    hash.addData(QByteArray::number(size) + '/' + QByteArray::number(modifiedMs));
    return QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".png");
}

MediaCache::MediaCache(const QString &folder) : folder_(folder) {}

QString MediaCache::thumbnailFolder() const
{
    return folder_.isEmpty() ? QString() : QDir(folder_).filePath(QString::fromLatin1(kThumbnailFolder));
}

std::optional<MediaInfo> MediaCache::find(const MediaKey &key)
{
    load();
    const auto it = entries_.constFind(key.path);
    // An outdated entry counts as a miss but stays in the table until store() replaces it under
    // the same path.
    if (it == entries_.cend() || it->size != key.size || it->modifiedMs != key.modifiedMs)
        return std::nullopt;
    return it->info;
}

void MediaCache::store(const MediaKey &key, const MediaInfo &info)
{
    if (folder_.isEmpty()
        || (info.state != MediaInfo::State::Ok && info.state != MediaInfo::State::Unreadable))
        return;
    // Must come before the insert: adopt() replaces the whole table, so a later load would throw
    // the new entry away.
    load();
    entries_.insert(key.path, {key.size, key.modifiedMs, info});
    dirty_ = true;
}

void MediaCache::load()
{
    if (!loaded_)
        adopt(ReadEntries(folder_));
}

// Replaces what was there and leaves the dirty mark alone. An empty table counts as loaded too, so
// a missing file is not looked for again at the next look-up.
void MediaCache::adopt(Entries entries)
{
    entries_ = std::move(entries);
    loaded_ = true;
}

// Static and without access to a cache object's members, which is what lets it run beside one in
// use. With a null problem the file is still set aside, just without a report.
MediaCache::Entries MediaCache::ReadEntries(const QString &folder, QString *problem)
{
    Entries entries;
    if (folder.isEmpty())
        return entries;
    const QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
    if (!QFileInfo::exists(path))
        return entries;
    // Read as any file of ours is: a FIFO in its place would block the
    // reader for ever, a device would never end.
    QString reason;
    const std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxFileSize, &reason);
    if (!bytes) {
        // Out of the way, so the next save writes a cache again.
        QString renameError;
        const std::optional<QString> aside = SetAsideBrokenFile(path, &renameError);
        const QString kept =
            aside ? QStringLiteral("it is kept as %1").arg(QDir::toNativeSeparators(*aside))
                  : QStringLiteral("nor could it be renamed aside (%1)").arg(renameError);
        if (problem)
            *problem = QStringLiteral("The media cache %1 could not be read (%2); %3, and what "
                                      "is in the listed files is read again.")
                           .arg(QDir::toNativeSeparators(path), reason, kept);
        return entries;
    }
    return FromJson(*bytes);
}

MediaCache::Entries MediaCache::FromJson(const QByteArray &json)
{
    Entries entries;
    // Broken JSON gives a null document and so an empty object; its version then reads as 0, which
    // differs from kVersion, and the next check ends the read.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    if (root.value(QLatin1String("version")).toInt() != kVersion)
        return entries;
    const QJsonArray files = root.value(QLatin1String("files")).toArray();
    entries.reserve(files.size());
    for (const QJsonValue &value : files) {
        const QJsonObject o = value.toObject();
        const QString path = o.value(QLatin1String("path")).toString();
        if (path.isEmpty())
            continue;
        Stored s;
        // A missing size becomes -1, which matches no existing file, so such an entry leads to a
        // new read instead of a wrong hit.
        s.size = o.value(QLatin1String("size")).toInteger(-1);
        s.modifiedMs = o.value(QLatin1String("modified")).toInteger();
        const QString state = o.value(QLatin1String("state")).toString();
        if (state == QLatin1String("ok"))
            s.info.state = MediaInfo::State::Ok;
        else if (state == QLatin1String("unreadable"))
            s.info.state = MediaInfo::State::Unreadable;
        else
            continue;
        s.info.durationMs = o.value(QLatin1String("duration")).toInteger(-1);
        s.info.width = o.value(QLatin1String("width")).toInt();
        s.info.height = o.value(QLatin1String("height")).toInt();
        s.info.hasVideo = o.value(QLatin1String("video")).toBool();
        s.info.hasAudio = o.value(QLatin1String("audio")).toBool();
        s.info.error = o.value(QLatin1String("error")).toString();
        // When a path occurs twice, the later entry replaces the earlier one.
        entries.insert(path, s);
    }
    return entries;
}

QByteArray MediaCache::ToJson(const Entries &entries)
{
    // An array, not an object keyed by path: appending stays cheap for many
    // thousands of files.
    QJsonArray files;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const MediaInfo &info = it->info;
        QJsonObject o{{QStringLiteral("path"), it.key()},
                      {QStringLiteral("size"), it->size},
                      {QStringLiteral("modified"), it->modifiedMs},
                      {QStringLiteral("state"), QLatin1String(StateName(info.state))},
                      {QStringLiteral("duration"), info.durationMs},
                      {QStringLiteral("width"), info.width},
                      {QStringLiteral("height"), info.height},
                      {QStringLiteral("video"), info.hasVideo},
                      {QStringLiteral("audio"), info.hasAudio}};
        // Left out when empty to keep the file small; FromJson reads a missing reason as an empty
        // string, so the round trip loses nothing.
        if (!info.error.isEmpty())
            o.insert(QStringLiteral("error"), info.error);
        files.append(o);
    }
    const QJsonObject root{{QStringLiteral("version"), kVersion}, {QStringLiteral("files"), files}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool MediaCache::save(QString *error)
{
    // This also covers a cache without a folder: store() refuses its entries, so the mark stays
    // unset and no path is built from the empty folder.
    if (!dirty_)
        return true;
    const QString path = QDir(folder_).filePath(QString::fromLatin1(kFileName));
    // A FIFO or device in the file's place is not replaced, nor written
    // through a link.
    QString reason;
    if (!IsReplaceableFile(path, &reason)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    }
    QSaveFile file(path);
    // The order matters: the temporary file is made in the target folder, which must exist before
    // open(), and the old file stays in place until commit() succeeds.
    if (!QDir().mkpath(folder_) || !file.open(QIODevice::WriteOnly)
        || file.write(ToJson(entries_)) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    // Cleared after the commit alone, so a failed save leaves the changes marked and a later call
    // tries again.
    dirty_ = false;
    return true;
}
