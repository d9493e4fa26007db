#pragma once

#include <QString>

#include <cstdio>

// Writes text to a C stream at once, in the locale's encoding.
void PrintText(std::FILE *out, const QString &text);

// A batch's progress on the standard error: on a terminal one bar line,
// redrawn in place, with the lines of finished jobs above it; elsewhere (a
// log file, a pipe) a plain line whenever something shown has changed.
class BatchProgress
{
public:
    explicit BatchProgress(std::FILE *out);

    // The whole run's percentage and time left, jobs done of all, and the
    // file being converted.
    void update(int done, int total, int percent, const QString &timeLeft, const QString &current);
    // A line that stays, above the bar.
    void line(const QString &text);
    // The bar goes; what follows starts on a clean line.
    void finish() { clearBar(); }

private:
    void clearBar();
    int columns() const;

    std::FILE *out_;
    bool terminal_ = false;
    QString lastLine_;
};
