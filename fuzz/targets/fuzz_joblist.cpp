// Arbitrary bytes as a saved job list: reading never crashes; each job read
// has a path and times the engine can take, was not left converting, and
// the list written back from it reads back the same, with no job dropped.
#include "jobs/jobliststore.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool SameRows(const QVector<JobRow> &a, const QVector<JobRow> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const JobRow &x = a.at(i), &y = b.at(i);
        if (x.path != y.path || x.start != y.start || x.duration != y.duration || x.root != y.root
            || !(x.times == y.times) || x.state.status != y.state.status
            || x.state.percent != y.state.percent || x.state.reason != y.state.reason
            || x.state.output != y.state.output)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    int dropped = -1;
    const std::optional<QVector<JobRow>> rows = JobListStore::FromJson(bytes, &dropped);
    if (!rows)
        return 0;
    if (dropped < 0)
        abort();
    for (const JobRow &row : *rows) {
        if (row.path.isEmpty() || row.state.status == JobStatus::Converting)
            abort();
        // A time taken from the file is one the engine reads.
        if (!row.times.error.isEmpty() || row.start.isEmpty())
            abort();
        for (const QString &text : {row.start, row.duration}) {
            for (const QChar c : text) {
                if (c != u':' && (c < u'0' || c > u'9'))
                    abort();
            }
        }
        if (row.state.status == JobStatus::Waiting
            && (!row.state.reason.isEmpty() || !row.state.output.isEmpty()))
            abort();
    }
    int droppedAgain = -1;
    const std::optional<QVector<JobRow>> again = JobListStore::FromJson(JobListStore::ToJson(*rows), &droppedAgain);
    if (!again || droppedAgain != 0 || !SameRows(*rows, *again))
        abort();
    return 0;
}
