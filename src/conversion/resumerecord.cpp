#include "resumerecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

ResumeRecord ResumeRecord::Of(const QString &source, const QString &settings)
{
    const QFileInfo info(source);
    return ResumeRecord{info.absoluteFilePath(), info.size(), info.lastModified().toUTC(), settings};
}

bool ResumeRecord::Matches(const ResumeRecord &now) const
{
    return !source.isEmpty() && source == now.source && sourceSize == now.sourceSize
           && sourceModified == now.sourceModified && settings == now.settings;
}

QString ResumeRecordPath(const QString &target)
{
    const QFileInfo info(target);
    return info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".taviro-resume"));
}

bool WriteResumeRecord(const QString &target, const ResumeRecord &record)
{
    const QJsonObject object{
        {QStringLiteral("source"), record.source},
        {QStringLiteral("size"), record.sourceSize},
        {QStringLiteral("modified"), record.sourceModified.toString(Qt::ISODateWithMs)},
        {QStringLiteral("settings"), record.settings},
    };
    QSaveFile file(ResumeRecordPath(target));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson());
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
    record.sourceSize = qint64(object.value(QStringLiteral("size")).toDouble(-1));
    record.sourceModified = QDateTime::fromString(object.value(QStringLiteral("modified")).toString(), Qt::ISODateWithMs);
    record.settings = object.value(QStringLiteral("settings")).toString();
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
        if (argument != source && argument != output)
            kept << argument;
    }
    return kept.join(QChar(0x1f));
}

bool CanResume(const QString &target, const ResumeRecord &now)
{
    return QFileInfo(target).isFile() && QFileInfo(target).size() > 0 && ReadResumeRecord(target).Matches(now);
}
