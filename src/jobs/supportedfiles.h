#pragma once

#include <QString>

// The source files the job list takes: 59 patterns of lower-case extensions,
// separated by ";".
const QString &SupportedExtensions();

// The extension of a job's path: from the last "." after the last separator,
// dot included, ASCII letters in lower case; empty when there is none.
QString JobFileExtension(const QString &path);

// True when the path's extension occurs in SupportedExtensions. The test is a
// plain substring search, so the beginning of a listed extension passes too
// (".mp" within ".mp2").
bool IsSupportedJobFile(const QString &path);

// The words of the file dialog's filter: the first and the "all" entry, and
// the form of a format's entry, "%s" standing for the format's name.
struct JobFileFilterNames {
    QString supportedFiles = QStringLiteral("Support files");
    QString allFiles = QStringLiteral("All files");
    QString formatFiles = QStringLiteral("%s Files");
};

// The filter of the "Open video files" dialog in Qt's form: 41 entries
// "description (pattern pattern ...)" joined by ";;", the supported files first,
// then 31 groups and "All files", then 9 groups of today's formats.
QString JobFileDialogFilter(const JobFileFilterNames &names = {});
