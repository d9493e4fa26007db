/*
 * Turns a source path and a naming choice into a target path relative to the output folder. A
 * template is parsed into components, one per folder or file name, each a list of literal texts
 * and fields; TargetPatternError keeps only the parser's message, while TargetRelativePath fills
 * the parts in for one job. Literals are checked while parsing, field values are sanitised when
 * filled in, so neither can add a separator of its own. The functions share no changing state.
 */
#include "targetnaming.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Index of the last folder separator, -1 when there is none, so that mid(result + 1) then yields
// the whole path. On Windows a drive's colon counts as well: "C:clip.avi" has the name "clip.avi".
qsizetype lastSeparator(const QString &path)
{
    qsizetype at = path.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    at = qMax(at, path.lastIndexOf(u'\\'));
    at = qMax(at, path.lastIndexOf(u':'));
#endif
    return at;
}
} // namespace

QString PathExtension(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last separator belongs to a folder: "a.b/clip" has no extension.
    if (dot < 0 || dot < lastSeparator(path))
        return QString();
    return path.mid(dot);
}

QString TargetFileName(const QString &sourcePath, const QString &outputExtension)
{
    QString name = sourcePath.mid(lastSeparator(sourcePath) + 1);
    // Only the last extension goes: "clip.old.avi" becomes "clip.old.mp4" for mp4.
    const QString extension = PathExtension(name);
    name.chop(extension.size());
    return name + u'.' + outputExtension;
}

QString WithTrailingSeparator(const QString &folder)
{
    const QChar separator = QDir::separator();
    // "/" is accepted beside the system's own separator, as Windows paths may end in either.
    if (folder.endsWith(separator) || folder.endsWith(u'/'))
        return folder;
    return folder + separator;
}

namespace {

// A piece of a template component: literal text, or with field set a field's name without its
// braces.
struct PatternPart {
    QString text;
    bool field = false;
};

// Both the parser and TargetNameFields read this list. A name added here also needs its branch in
// TargetRelativePath; without one its value stays empty and is written as "_".
const QStringList &knownFields()
{
    static const QStringList fields = {QStringLiteral("name"), QStringLiteral("profile"),
                                       QStringLiteral("n"),    QStringLiteral("nn"),
                                       QStringLiteral("date"), QStringLiteral("folder")};
    return fields;
}

// Characters that no file name may hold on one of our systems; "/" is the
// template's own separator and is handled apart.
bool isForbidden(QChar c)
{
    return c.unicode() < 0x20 || c == u'\x7f' || QStringView(u"\\:*?\"<>|").contains(c);
}

// The template's components, each a run of literal texts and fields;
// empty with *error set when it is not one.
QList<QList<PatternPart>> parsePattern(const QString &pattern, QString *error)
{
    // Refusals return an empty list. A template that parses has at least one component, so callers
    // can tell the two apart by emptiness alone.
    const auto refuse = [&](const QString &why) {
        *error = QStringLiteral("The name template \"%1\" cannot be used: %2").arg(pattern, why);
        return QList<QList<PatternPart>>();
    };
    if (pattern.trimmed().isEmpty())
        return refuse(QStringLiteral("it makes no name"));
    if (pattern.startsWith(u'/') || pattern.startsWith(u'\\'))
        return refuse(QStringLiteral("it is an absolute path; names stay in the output folder"));
    // One component is open from the start and each "/" opens the next: "{folder}/{nn} {name}"
    // gives [folder] and [nn, " ", name].
    QList<QList<PatternPart>> components(1);
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty())
            components.last().append({literal, false});
        literal.clear();
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'{') {
            const qsizetype close = pattern.indexOf(u'}', i + 1);
            if (close < 0)
                return refuse(QStringLiteral("a \"{\" has no \"}\""));
            // A second "{" before the "}" becomes part of the field's name, so "{a{name}" is
            // refused as the unknown field "a{name".
            const QString field = pattern.mid(i + 1, close - i - 1);
            if (!knownFields().contains(field))
                return refuse(QStringLiteral("there is no field {%1}").arg(field));
            flush();
            components.last().append({field, true});
            // The loop's own step then moves past the "}".
            i = close;
        } else if (c == u'}') {
            return refuse(QStringLiteral("a \"}\" has no \"{\""));
        } else if (c == u'/') {
            // The pending literal must be stored before the new component is added, or it would
            // land in the wrong one.
            flush();
            components.append(QList<PatternPart>());
        } else if (isForbidden(c)) {
            // Control characters have no visible form and are shown by their code, a tab as \x09.
            return refuse(QStringLiteral("a file name cannot hold \"%1\"")
                              .arg(c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QChar(u'0'))
                                                      : QString(c)));
        } else {
            literal += c;
        }
    }
    flush();
    for (const QList<PatternPart> &component : std::as_const(components)) {
        if (component.isEmpty())
            return refuse(QStringLiteral("it has an empty folder or file name (a doubled or "
                                         "trailing \"/\")"));
        // Literal text between fields is gathered into one part, so "." and ".." are always a
        // single part here. Dots next to a field are harmless, since a field's value is never
        // empty and never starts with a dot.
        if (component.size() == 1 && !component.first().field
            && component.first().text.count(u'.') == component.first().text.size())
            return refuse(QStringLiteral("\"%1\" would leave the output folder or name none")
                              .arg(component.first().text));
    }
    return components;
}

QString baseName(const QString &path)
{
    QString name = path.mid(lastSeparator(path) + 1);
    name.chop(PathExtension(name).size());
    return name;
}

// The source's folder below its root, with "/" between folders; empty when
// it lies in the root itself or not below it.
QString treeFolder(const NamedSource &source)
{
    if (source.root.isEmpty())
        return {};
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(source.root));
    const QString folder =
        QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(source.path)).absolutePath());
    // For the root /Videos and the source /Videos/2023/a/clip.avi this is "2023/a". A result that
    // climbs out with ".." is dropped, and so is an absolute one, which Qt returns on Windows for
    // another drive.
    const QString relative = QDir(root).relativeFilePath(folder);
    if (relative.isEmpty() || relative == u"." || relative == u".." || relative.startsWith(u"../")
        || QDir::isAbsolutePath(relative))
        return {};
    return relative;
}

} // namespace

QStringList TargetNameFields()
{
    QStringList fields;
    for (const QString &field : knownFields())
        fields << u'{' + field + u'}';
    return fields;
}

QString TargetPatternError(const QString &pattern)
{
    if (pattern.isEmpty())
        return {};
    QString error;
    parsePattern(pattern, &error);
    return error;
}

QString SanitisedNamePart(const QString &value)
{
    QString part = value;
    for (QChar &c : part) {
        if (c == u'/' || isForbidden(c))
            c = u'_';
    }
    // Windows drops trailing dots and blanks; a leading dot hides the file
    // and makes "." and "..".
    for (qsizetype i = 0; i < part.size() && part.at(i) == u'.'; ++i)
        part[i] = u'_';
    // Runs from the end until it meets another character, so blanks and dots inside the name stay:
    // "my clip. " becomes "my clip__".
    for (qsizetype i = part.size() - 1; i >= 0 && (part.at(i) == u'.' || part.at(i) == u' '); --i)
        part[i] = u'_';
    return part.isEmpty() ? QStringLiteral("_") : part;
}

QString TargetRelativePath(const TargetNaming &naming, const NamedSource &source,
                           const QString &extension, const QDate &date)
{
    QString relative = naming.keepTree ? treeFolder(source) : QString();
    if (!relative.isEmpty())
        relative += u'/';
    QString error;
    const QList<QList<PatternPart>> components =
        naming.pattern.isEmpty() ? QList<QList<PatternPart>>() : parsePattern(naming.pattern, &error);
    // A template that fails to parse also leaves no components, so it falls back to the default
    // name just as an empty one does.
    if (components.isEmpty())
        return relative + TargetFileName(source.path, extension);
    // Width of {nn} in digits: 12 jobs give 2, so job 3 is "03".
    const int width = int(QString::number(qMax(1, source.count)).size());
    QStringList names;
    for (const QList<PatternPart> &component : components) {
        QString name;
        for (const PatternPart &part : component) {
            if (!part.field) {
                name += part.text;
                continue;
            }
            QString value;
            if (part.text == u"name")
                value = baseName(source.path);
            else if (part.text == u"profile")
                value = extension;
            else if (part.text == u"n")
                value = QString::number(source.number);
            else if (part.text == u"nn")
                value = QStringLiteral("%1").arg(source.number, width, 10, QChar(u'0'));
            else if (part.text == u"date")
                value = date.toString(QStringLiteral("yyyy-MM-dd"));
            else if (part.text == u"folder")
                value = QFileInfo(QFileInfo(QDir::fromNativeSeparators(source.path)).absolutePath())
                            .fileName();
            // Sanitising each value keeps text taken from a path from making folders. A source
            // directly in the file system's root has an empty {folder}, which becomes "_".
            name += SanitisedNamePart(value);
        }
        names << name;
    }
    // With "{folder}/{nn} {name}", job 3 of 12, /Videos/2023/a/clip.avi and mp4 this gives "a/03
    // clip.mp4"; keeping the tree below /Videos puts "2023/a/" before it.
    return relative + names.join(u'/') + u'.' + extension;
}
