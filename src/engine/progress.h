#pragma once

#include "base/formattext.h"
#include "protocol/progressmarkers.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string_view>

struct JobRow;

// The value of the last complete group open-value-close in text, or an empty
// text when there is none. Text after the last closing text is ignored. The
// opening and closing texts are those of protocol/progressmarkers.h (plain
// ASCII); a group counts only when it stands whole within one output text.
QString ExtractMarkedValue(std::string_view open, std::string_view close, QStringView text);

// Whole seconds of "h:m:s.fraction"; 0 when the text does not have that form.
// Throws TaviroError naming a part that is not a 32-bit decimal integer.
qint64 TimeTextToSeconds(QStringView text);

// hh:mm:ss, hours not limited to two digits.
QString SecondsToTimeText(qint64 seconds);

// What the engine's markers told so far about the job being converted; the
// run sets both to 0 when a job's turn begins.
struct ProgressState {
    qint64 sourceDuration = 0;
    qint64 maxEngineTime = 0;

    friend bool operator==(const ProgressState &, const ProgressState &) = default;
};

// What the progress bar and the status line show.
struct ProgressDisplay {
    int percentage = 0;   // 0 to 99
    QString statusText;   // caption and hint of the status line
};

struct JobProgress {
    // The state after this output text; always to be stored, also when error
    // is set (a duration read before a bad time value stays).
    ProgressState state;
    // Empty when no row is selected or when error is set: the bar and the
    // status line then keep what they show.
    std::optional<ProgressDisplay> display;
    // A start or duration text of the job's row that is not a time: the
    // text of the error to raise. A marker value that cannot be read raises
    // nothing; that marker is ignored.
    QString error;
};

// One output text of the engine (a line of standard output or a chunk of
// standard error) against the job being converted: selectedRow is the
// selected row of the job list (nullptr when none is), rowPosition its
// position counted from 1, msgStatusRun the status format with one "%s".
JobProgress ShowJobProgress(QStringView output, const JobRow *selectedRow, int rowPosition,
                            int rowCount, const ProgressState &state, const QString &msgStatusRun);
