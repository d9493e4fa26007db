#pragma once

#include <QString>

// The conversion log of the last run: each entry is one text as handed over
// (a command line, a line of standard output or a chunk of standard error)
// followed by a carriage return and a line feed. The file is opened and closed
// for every entry, so nothing stays open between entries.
class ConversionLog
{
public:
    explicit ConversionLog(QString path) : path_(std::move(path)) {}

    const QString &path() const { return path_; }

    // Deletes the file if it exists; a file that cannot be deleted is left.
    void ClearLog() const;
    // Appends one entry; throws TaviroError when the file cannot be written.
    void AppendLog(const QString &text) const;

private:
    QString path_;
};
