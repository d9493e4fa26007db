/*
 * Keeps a small JSON file beside a target, so that an interrupted job can be continued.
 * WriteResumeRecord() stores the source's state and the settings; ResumableOutput() reads them
 * back, compares them with the present ones and returns the file to go on from, or nothing.
 * RecordedParts() lists the parts such records name, for a clean-up to spare. The record's name is
 * derived from the target's, so either can be found from the other.
 */
#include "resumerecord.h"

#include "protocol/fileinuse.h"
#include "protocol/partfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
const QString kRecordSuffix = QStringLiteral(".taviro-resume");
} // namespace

ResumeRecord ResumeRecord::Of(const QString &source, const QString &settings)
{
    const QFileInfo info(source);
    // UTC is written with its "Z", so the time reads back as the same instant after a change of
    // time zone.
    return ResumeRecord{info.absoluteFilePath(), info.size(), info.lastModified().toUTC(), settings, {}};
}

bool ResumeRecord::Matches(const ResumeRecord &now) const
{
    // A record that could not be read has an empty source and matches nothing, not even another
    // empty one.
    return !source.isEmpty() && source == now.source && sourceSize == now.sourceSize
           && sourceModified == now.sourceModified && settings == now.settings;
}

QString ResumeRecordPath(const QString &target)
{
    const QFileInfo info(target);
    // "out/film.mp4" gives "out/.film.mp4.taviro-resume".
    return info.dir().filePath(u'.' + info.fileName() + kRecordSuffix);
}

bool WriteResumeRecord(const QString &target, const ResumeRecord &record)
{
    const QJsonObject object{
        {QStringLiteral("source"), record.source},
        {QStringLiteral("size"), record.sourceSize},
        {QStringLiteral("modified"), record.sourceModified.toString(Qt::ISODateWithMs)},
        {QStringLiteral("settings"), record.settings},
    };
    QJsonObject written = object;
    // Without this entry the target itself is the file to go on from.
    if (!record.part.isEmpty())
        written.insert(QStringLiteral("part"), record.part);
    // QSaveFile replaces the old record only in commit(), which also reports a failed write; until
    // then the old one stays whole.
    QSaveFile file(ResumeRecordPath(target));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(written).toJson());
    return file.commit();
}

ResumeRecord ReadResumeRecord(const QString &target)
{
    QFile file(ResumeRecordPath(target));
    // A record is a few hundred bytes; anything far larger is none of ours.
    if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20))
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    ResumeRecord record;
    record.source = object.value(QStringLiteral("source")).toString();
    // A missing size becomes -1, which no file has, so such a record never matches.
    record.sourceSize = qint64(object.value(QStringLiteral("size")).toDouble(-1));
    record.sourceModified = QDateTime::fromString(object.value(QStringLiteral("modified")).toString(), Qt::ISODateWithMs);
    record.settings = object.value(QStringLiteral("settings")).toString();
    // A name beside the target, and one of our part files: nothing else is
    // ever read or removed for a record.
    const QString part = object.value(QStringLiteral("part")).toString();
    if (!part.isEmpty()) {
        // The whole record is dropped, not just the part: with an empty part, ResumableOutput()
        // would take the target instead.
        if (part.contains(u'/') || part.contains(u'\\') || !IsPartFileName(QFile::encodeName(part).toStdString()))
            return {};
        record.part = part;
    }
    return record;
}

void RemoveResumeRecord(const QString &target)
{
    QFile::remove(ResumeRecordPath(target));
}

QString ResumeSettings(const QStringList &arguments, const QString &source, const QString &output)
{
    QStringList kept;
    for (const QString &argument : arguments) {
        // Both paths are left out because the output may be a part file, whose random tag differs
        // from run to run.
        if (argument != source && argument != output)
            kept << argument;
    }
    // A separator unlikely in arguments keeps "a b" distinct from "a" followed by "b".
    return kept.join(QChar(0x1f));
}

QString ResumableOutput(const QString &target, const ResumeRecord &now)
{
    const ResumeRecord record = ReadResumeRecord(target);
    if (!record.Matches(now))
        return {};
    // A part that a live run still writes is no part to go on from.
    const QString kept = record.part.isEmpty() ? target : QFileInfo(target).dir().filePath(record.part);
    const QFileInfo info(kept);
    // An empty file offers nothing to continue.
    if (!info.isFile() || info.isSymLink() || info.size() <= 0)
        return {};
    if (!record.part.isEmpty() && !IsLeftover(QFile::encodeName(kept).toStdString()))
        return {};
    return kept;
}

QStringList RecordedParts(const QString &folder)
{
    QStringList parts;
    QDirIterator it(folder, {QStringLiteral(".*") + kRecordSuffix}, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        // Undoes ResumeRecordPath(): ".film.mp4.taviro-resume" loses its dot, then the suffix, and
        // leaves "film.mp4".
        QString target = it.fileName().mid(1);
        target.chop(kRecordSuffix.size());
        const QString part = ReadResumeRecord(QDir(folder).filePath(target)).part;
        if (!part.isEmpty())
            parts << part;
    }
    return parts;
}
