/*
 * Holds one text or one on/off state for each engine switch and renders those that are set, either
 * as a single line of text or as a list of arguments. Both renderings walk the switch table
 * through forEachSetSwitch, so they agree on which switches appear and in what order, and differ
 * only in how they join them.
 */
#include "tffmpeg.h"

#include "protocol/enginefiles.h"

#include <QtGlobal>

namespace {

constexpr std::size_t Index(FFSwitch id) { return static_cast<std::size_t>(id); }

QLatin1StringView Name(const FFSwitchRow &row)
{
    return QLatin1StringView(row.name.data(), qsizetype(row.name.size()));
}

} // namespace

void TFFMpeg::setText(FFSwitch id, const QString &value)
{
    Q_ASSERT(!IsFlagSwitch(id));
    texts_[Index(id)] = value;
}

const QString &TFFMpeg::text(FFSwitch id) const
{
    return texts_[Index(id)];
}

void TFFMpeg::setFlag(FFSwitch id, bool on)
{
    Q_ASSERT(IsFlagSwitch(id));
    flags_[Index(id)] = on;
}

bool TFFMpeg::flag(FFSwitch id) const
{
    return flags_[Index(id)];
}

QString TFFMpeg::EngineFileName()
{
    return QString::fromLatin1(kEngineFileName);
}

template <typename Visit>
void TFFMpeg::forEachSetSwitch(Visit &&visit) const
{
    const bool noVideo = NoVideo();
    for (const FFSwitchRow &row : kFFSwitchTable) {
        // The video block and its stand-in "-vn" exclude each other.
        if (noVideo && IsInVideoBlock(row.id))
            continue;
        const std::size_t i = Index(row.id);
        // A Value row counts as set only when its text is not empty, so an empty value never
        // reaches the engine. The visitor gets a pointer to the text for such a row and nullptr
        // for a flag.
        if (row.arity == SwitchArity::Value) {
            if (!texts_[i].isEmpty())
                visit(row, &texts_[i]);
        } else if (flags_[i]) {
            visit(row, nullptr);
        }
    }
}

QString TFFMpeg::BuildCommandLine() const
{
    QString line = EngineFileName();
    forEachSetSwitch([&](const FFSwitchRow &row, const QString *value) {
        line += u' ';
        // The nameless row must be a Value row, as its pointer is used without a null check, and
        // must stand last in the table for the line to end with it.
        if (row.name.empty()) {
            line += *value; // the output path ends the line
            return;
        }
        line += Name(row);
        line += u' ';
        if (value) {
            line += *value;
            line += u' ';
        }
    });
    return line;
}

QStringList TFFMpeg::BuildArguments() const
{
    QStringList args;
    forEachSetSwitch([&](const FFSwitchRow &row, const QString *value) {
        if (!row.name.empty())
            args.append(Name(row));
        if (value)
            args.append(*value);
    });
    return args;
}
