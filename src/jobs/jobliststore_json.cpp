#include "jobliststore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// The saved list's format, apart from the file and the model, so that it can
// be built and checked on its own.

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
// stores is taken back, h:mm:ss or hh:mm:ss, as the whole text ("$" would
// let a final line break through).
bool IsTimeText(const QString &text)
{
    static const QRegularExpression time(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,2}:[0-9]{2}:[0-9]{2}")));
    return time.match(text).hasMatch();
}

} // namespace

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
