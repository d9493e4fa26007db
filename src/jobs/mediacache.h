#pragma once

#include "mediainfo.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

class QFileInfo;

// Which version of a file an answer belongs to: a file written again (new
// size or time of change) is read again.
struct MediaKey {
    QString path;
    qint64 size = -1;
    qint64 modifiedMs = 0;

    static MediaKey of(const QFileInfo &file);
    // The file name of its thumbnail: a hash of path, size and time of change.
    QString thumbnailName() const;
};

// What ffprobe read before, kept in one JSON file in a cache folder (by path,
// size and time of change), and the thumbnails beside it. The file is read at
// the first look-up, not before, and written whole through a temporary file
// and a rename, so a crash leaves the old file or the new one; a file that is
// broken or of another version is ignored. An empty folder means no cache.
// Used from one thread; only ReadEntries may run in another.
class MediaCache
{
public:
    explicit MediaCache(const QString &folder);

    QString folder() const { return folder_; }
    QString thumbnailFolder() const;

    struct Stored {
        qint64 size = -1;
        qint64 modifiedMs = 0;
        MediaInfo info;

        bool operator==(const Stored &) const = default;
    };
    using Entries = QHash<QString, Stored>;
    // Reads the file of a cache folder; safe in any thread. Empty when the
    // file is missing, broken or of another version. A file that cannot be
    // read at all (a FIFO or device in its place, too large) is renamed
    // aside, so that the cache can be written again, and *problem says so.
    static Entries ReadEntries(const QString &folder, QString *problem = nullptr);
    // The file's contents, and the entries they hold: none when the file is
    // broken or of another version, and without an entry that cannot be
    // read.
    static QByteArray ToJson(const Entries &entries);
    static Entries FromJson(const QByteArray &json);
    // Takes what ReadEntries read (in another thread, say) as this cache's
    // contents; a later look-up reads nothing more.
    void adopt(Entries entries);
    bool isLoaded() const { return loaded_; }

    // Reads the file first when that has not happened.
    std::optional<MediaInfo> find(const MediaKey &key);
    // Only finished answers are kept (ok or unreadable).
    void store(const MediaKey &key, const MediaInfo &info);

    bool isDirty() const { return dirty_; }
    // Writes the file when something changed; false (and the reason) when
    // it could not be written.
    bool save(QString *error = nullptr);

    static constexpr const char *kFileName = "media.json";
    // The largest file read. 50,000 files with paths of 100 characters take
    // 12 MB, 23 MB when each holds a reason of failure of 200 characters.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
    static constexpr const char *kThumbnailFolder = "thumbnails";

private:
    void load();

    QString folder_;
    Entries entries_;
    bool loaded_ = false;
    bool dirty_ = false;
};
