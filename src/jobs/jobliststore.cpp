#include "jobliststore.h"

#include "joblistmodel.h"

#include "base/regularfile.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

constexpr int kFormatVersion = 1;

// Each state by a code of its own, independent of the enum's order and of
// the language.
constexpr std::pair<JobStatus, const char *> kStatusCodes[] = {
    {JobStatus::Waiting, "waiting"},       {JobStatus::Converting, "converting"},
    {JobStatus::Converted, "converted"},   {JobStatus::Incomplete, "incomplete"},
    {JobStatus::Failed, "failed"},         {JobStatus::Skipped, "skipped"},
    {JobStatus::Stopped, "stopped"},       {JobStatus::Missing, "missing"},
    {JobStatus::Interrupted, "interrupted"},
};

QString StatusCode(JobStatus status)
{
    for (const auto &[s, code] : kStatusCodes) {
        if (s == status)
            return QString::fromLatin1(code);
    }
    return QStringLiteral("waiting");
}

JobStatus StatusOfCode(const QString &code)
{
    for (const auto &[s, c] : kStatusCodes) {
        if (code == QLatin1StringView(c))
            return s;
    }
    // A state of a later version reads as not yet converted.
    return JobStatus::Waiting;
}

// The times reach the engine's command line: only what the edit panel
// stores is taken back, h:mm:ss or hh:mm:ss.
bool IsTimeText(const QString &text)
{
    static const QRegularExpression time(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d$"));
    return time.match(text).hasMatch();
}

} // namespace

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

QByteArray JobListStore::ToJson(const QVector<JobRow> &rows)
{
    QJsonArray jobs;
    for (const JobRow &row : rows) {
        // A job saved while converting is one the program did not see to its
        // end, should this be the last word: the next start tells it so.
        const JobStatus status = row.state.status;
        QJsonObject job{{QStringLiteral("path"), row.path},
                        {QStringLiteral("start"), row.start},
                        {QStringLiteral("duration"), row.duration},
                        {QStringLiteral("status"), StatusCode(status)}};
        if (!row.state.reason.isEmpty() && status != JobStatus::Waiting)
            job.insert(QStringLiteral("reason"), row.state.reason);
        if (!row.state.output.isEmpty() && status != JobStatus::Waiting)
            job.insert(QStringLiteral("output"), row.state.output);
        if (!row.root.isEmpty())
            job.insert(QStringLiteral("root"), row.root);
        jobs.append(job);
    }
    const QJsonObject root{{QStringLiteral("version"), kFormatVersion},
                           {QStringLiteral("jobs"), jobs}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<QVector<JobRow>> JobListStore::FromJson(const QByteArray &json, int *dropped)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue jobs = doc.object().value(QStringLiteral("jobs"));
    if (!jobs.isArray())
        return std::nullopt;
    QVector<JobRow> rows;
    rows.reserve(jobs.toArray().size());
    int left = 0;
    for (const QJsonValue &value : jobs.toArray()) {
        // One job that cannot be read costs that job, not the list.
        const QJsonObject job = value.toObject();
        const QJsonValue path = job.value(QStringLiteral("path"));
        const QJsonValue start = job.value(QStringLiteral("start"));
        const QJsonValue duration = job.value(QStringLiteral("duration"));
        const QJsonValue status = job.value(QStringLiteral("status"));
        const QJsonValue reason = job.value(QStringLiteral("reason"));
        const QJsonValue output = job.value(QStringLiteral("output"));
        // Lists saved before folders were remembered have none.
        const QJsonValue root = job.value(QStringLiteral("root"));
        if (!value.isObject() || !path.isString() || path.toString().isEmpty() || !start.isString()
            || !IsTimeText(start.toString()) || !duration.isString()
            || (!duration.toString().isEmpty() && !IsTimeText(duration.toString()))
            || !(status.isString() || status.isUndefined())
            || !(reason.isString() || reason.isUndefined())
            || !(output.isString() || output.isUndefined())
            || !(root.isString() || root.isUndefined())) {
            ++left;
            continue;
        }
        JobRow row;
        row.path = path.toString();
        row.SetTimes(start.toString(), duration.toString());
        row.root = root.toString();
        row.state.status = StatusOfCode(status.toString());
        // Converting when the list was last written: the program ended
        // before the job did.
        if (row.state.status == JobStatus::Converting)
            row.state.status = JobStatus::Interrupted;
        if (row.state.status != JobStatus::Waiting) {
            row.state.reason = reason.toString();
            row.state.output = output.toString();
        }
        if (row.state.status == JobStatus::Converted || row.state.status == JobStatus::Incomplete)
            row.state.percent = 100;
        rows.append(row);
    }
    if (dropped)
        *dropped = left;
    return rows;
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
