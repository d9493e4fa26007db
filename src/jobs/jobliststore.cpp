#include "jobliststore.h"

#include "joblistmodel.h"

#include "base/regularfile.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

JobListStore::JobListStore(const QString &path, QObject *parent) : QObject(parent), path_(path)
{
    timer_.setSingleShot(true);
    timer_.setInterval(kSaveDelayMs);
    connect(&timer_, &QTimer::timeout, this, &JobListStore::save);
    writer_.setMaxThreadCount(1);
}

JobListStore::~JobListStore()
{
    // The writer reports back to this object: it is done before this goes.
    flush();
}

QString JobListStore::Restore(JobListModel *model)
{
    QString told;
    bool changed = false, writeNow = false;
    if (QFileInfo::exists(path_)) {
        // Read as any file of ours is: a FIFO or device in its place would
        // block the start or never end.
        QString reason;
        int dropped = 0;
        std::optional<QVector<JobRow>> rows;
        if (const std::optional<QByteArray> bytes = ReadRegularFile(path_, kMaxFileSize, &reason))
            rows = FromJson(*bytes, &dropped);
        if (rows) {
            for (JobRow &row : *rows) {
                if (!QFileInfo::exists(row.path) && row.state.status != JobStatus::Missing) {
                    row.state = JobState{JobStatus::Missing, 0, {}, {}};
                    changed = true;
                }
            }
            model->AddJobRows(std::move(*rows));
        }
        if (!rows || dropped > 0) {
            // Kept under another name, so the next save does not overwrite
            // what someone may still want back.
            const QString file = QDir::toNativeSeparators(path_);
            QString renameError;
            const std::optional<QString> aside = SetAsideBrokenFile(path_, &renameError);
            const bool keptAside = aside.has_value();
            const QString keptText =
                keptAside ? QStringLiteral("the file as it was is kept as %1")
                                .arg(QDir::toNativeSeparators(*aside))
                          : QStringLiteral("the file could not be renamed aside (%1)").arg(renameError);
            if (rows) {
                const bool one = dropped == 1;
                told = QStringLiteral("%1 of the saved job list %2 could not be read and %3 left "
                                      "out; %4.")
                           .arg(one ? QStringLiteral("1 job") : QStringLiteral("%1 jobs").arg(dropped),
                                file, one ? QStringLiteral("was") : QStringLiteral("were"), keptText);
                // The jobs kept are in no file now: written at once.
                writeNow = keptAside;
            } else {
                told = QStringLiteral("The saved job list %1 could not be read%2; %3, and the list "
                                      "starts empty.")
                           .arg(file, reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason),
                                keptText);
            }
        }
    }
    watch(model);
    // The file says what the list shows, also of the files found gone.
    if (writeNow)
        save();
    else if (changed)
        scheduleSave();
    return told;
}

void JobListStore::watch(JobListModel *model)
{
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (!model)
        return;
    connect(model, &QAbstractItemModel::rowsInserted, this, &JobListStore::scheduleSave);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &JobListStore::scheduleSave);
    connect(model, &QAbstractItemModel::rowsMoved, this, &JobListStore::scheduleSave);
    connect(model, &QAbstractItemModel::modelReset, this, &JobListStore::scheduleSave);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &bottomRight, const QList<int> &roles) {
                // A job's state is saved when it changes, not its progress
                // (the percentage, the time left, the pause). What the media
                // column shows is not part of the list either; its changes
                // and the file names they bring reach no column before it.
                if (roles.contains(JobListModel::kStateRole)) {
                    scheduleSave();
                    return;
                }
                if (bottomRight.column() >= JobListModel::kMediaColumn
                    || roles.contains(Qt::DecorationRole))
                    return;
                scheduleSave();
            });
}

void JobListStore::flush()
{
    if (timer_.isActive()) {
        timer_.stop();
        save();
    }
    writer_.waitForDone();
}

void JobListStore::detach()
{
    flush();
    watch(nullptr);
}

void JobListStore::scheduleSave()
{
    // A steady stream of changes (a run's progress) still gets written now
    // and then, not only once it ends.
    if (timer_.isActive() && pendingSince_.elapsed() >= kLongestDelayMs)
        return;
    if (!timer_.isActive())
        pendingSince_.start();
    timer_.start();
}

void JobListStore::save()
{
    if (!model_)
        return;
    writer_.start([this, path = path_, rows = model_->rows()] {
        QString reason;
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A FIFO or device in the file's place is not replaced, nor written
        // through a link.
        if (IsReplaceableFile(path, &reason)) {
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                reason = file.errorString();
            else if (file.write(ToJson(rows)) < 0 || !file.commit())
                reason = file.errorString();
        }
        const QString failure =
            reason.isEmpty() ? QString()
                             : QStringLiteral("Cannot save the job list to %1: %2")
                                   .arg(QDir::toNativeSeparators(path), reason);
        QMetaObject::invokeMethod(this, [this, failure] { saved(failure); }, Qt::QueuedConnection);
    });
}

void JobListStore::saved(const QString &failure)
{
    if (failure.isEmpty())
        failureTold_ = false;
    else if (!std::exchange(failureTold_, true))
        emit saveFailed(failure);
}
