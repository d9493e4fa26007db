#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Names of a job's files. A path's extension is the part from the last "."
// that stands after the last folder separator, the dot included; empty when
// there is none.
QString PathExtension(const QString &path);

// The target file name for a source: its file name with the extension
// replaced by "." and the profile's extension (appended when it has none).
QString TargetFileName(const QString &sourcePath, const QString &outputExtension);

// The output folder with one trailing separator.
QString WithTrailingSeparator(const QString &folder);

// How a run names its targets: a template of fields and whether a source
// found under an added folder keeps its place below that folder. Nothing
// chosen names each target "<source name>.<extension>" in the output folder.
//
// The template's fields: {name} the source's name without its extension,
// {profile} the profile's extension, {n} the job's number in the list (from
// 1), {nn} the same with zeros to the width of the job count, {date} the
// run's date (yyyy-MM-dd), {folder} the name of the source's folder. A "/"
// makes a sub-folder. The profile's extension is always appended.
struct TargetNaming {
    QString pattern; // empty: "{name}"
    bool keepTree = false;

    bool IsDefault() const { return pattern.isEmpty() && !keepTree; }
    friend bool operator==(const TargetNaming &, const TargetNaming &) = default;
};

// The fields a template knows, as written in it.
QStringList TargetNameFields();

// Why a template cannot be used, naming it; empty when it can (an empty one
// is the default). Refused: an unknown field or a stray brace, an absolute
// path, a "." or ".." component, an empty component (a leading, doubled or
// trailing "/"), a "\" or a character no file name may hold on Windows.
QString TargetPatternError(const QString &pattern);

// A field's value as a part of a file name: no separator, no character that
// Windows refuses, no leading dot (so no "." or ".."), never empty.
QString SanitisedNamePart(const QString &value);

// One job as its target's name sees it.
struct NamedSource {
    QString path;   // the source
    QString root{}; // the folder it was found under; empty for none
    int number = 1; // in the list, from 1
    int count = 1;  // jobs in the list
};

// The target's path below the output folder, with "/" between folders:
// the kept folder tree (when chosen and the source lies below its root),
// the template filled in, "." and the extension. The template must have
// passed TargetPatternError.
QString TargetRelativePath(const TargetNaming &naming, const NamedSource &source,
                           const QString &extension, const QDate &date);
