/*
 * Decides by its name alone whether a path can become a job, and builds the file dialog's filter
 * text. The path test takes the lower-cased extension and searches for it in one shared pattern
 * list; part files are turned away before that. The filter walks a fixed table in order, and its
 * first entry borrows the same shared list, so what the dialog offers there and what the test
 * accepts stay in step.
 */
#include "supportedfiles.h"

#include "protocol/partfile.h"

#include <QFile>
#include <QFileInfo>

#include <QStringList>

namespace {

// The pattern lists are written with ";" between patterns, as the
// descriptions show them; Qt wants blanks between the patterns of one entry.
struct FilterEntry {
    // Ends in the patterns in brackets, spelled exactly as in the next field; JobFileDialogFilter
    // cuts that ending off by comparing text, and a mismatch would show the patterns twice.
    const char *description;
    // Null stands for the whole of SupportedExtensions, looked up when the filter is built.
    const char *patterns;
};

// The order here is the order of the dialog's entries. A new extension also has to go into
// SupportedExtensions, since IsSupportedJobFile never looks at this table.
const FilterEntry kFilterEntries[] = {
    {"Support files", nullptr}, // the whole supported list
    {"3GPP Files (*.3gp)", "*.3gp"},
    {"3GPP2 Files (*.3g2)", "*.3g2"},
    {"AVI Files (*.avi)", "*.avi"},
    {"DV Video Files (*.dv;*.dif)", "*.dv;*.dif"},
    {"Quick Time Files (*.mov;*.qt)", "*.mov;*.qt"},
    {"Macromedia Flash Files (*.swf)", "*.swf"},
    {"MP2 Files (*.mp2)", "*.mp2"},
    {"MP2 Files (*.mp3)", "*.mp3"},
    {"OGG Vorbis Files (*.ogg)", "*.ogg"},
    {"AAC Files (*.aac)", "*.aac"},
    {"MPEG-4 Audio Files (*.m4a)", "*.m4a"},
    {"MPEG-4 Files (*.mp4)", "*.mp4"},
    {"NUT Files (*.nut)", "*.nut"},
    {"Raw AC3 Files (*.ac3)", "*.ac3"},
    {"Raw H261 Files (*.h261)", "*.h261"},
    {"Raw H264 Files (*.h261;*.h264)", "*.h261;*.h264"},
    {"Raw MPEG-4 Video Files (*.m4v)", "*.m4v"},
    {"Raw Video Files (*.yuv)", "*.yuv"},
    {"MPEG-4 Files (*.mp4)", "*.mp4"},
    {"Real Media Files (*.rm;*.ra;*.ram;*.rmvb)", "*.rm;*.ra;*.ram;*.rmvb"},
    {"Windows Media Files (*.wma;*.wmv;*.asf)", "*.wma;*.wmv;*.asf"},
    {"MPEG Files (*.mpg;*.mpeg;*.mpa)", "*.mpg;*.mpeg;*.mpa"},
    {"DVD and VCD Files (*.vob;*.dat)", "*.vob;*.dat"},
    {"Monkey's Audio Files (*.ape;*.cue)", "*.ape;*.cue"},
    {"MKV Video Files (*.mkv)", "*.mkv"},
    {"WAV Files (*.wav;*.aiff)", "*.wav;*.aiff"},
    {"Sun Au Audio Files (*.au)", "*.au"},
    {"CD Audio (*.cda)", "*.cda"},
    {"Song DV Video (*.mts)", "*.mts"},
    {"FLV Files (*.flv)", "*.flv"},
    {"All files (*.*)", "*.*"},
    // Formats in wide use today, each a group of its own after the rest.
    {"WebM Files (*.webm)", "*.webm"},
    {"MPEG Transport Stream Files (*.ts;*.m2ts)", "*.ts;*.m2ts"},
    {"MXF Files (*.mxf)", "*.mxf"},
    {"Opus Audio Files (*.opus)", "*.opus"},
    {"FLAC Audio Files (*.flac)", "*.flac"},
    {"Ogg Video and Audio Files (*.ogv;*.oga)", "*.ogv;*.oga"},
    {"Matroska Audio Files (*.mka)", "*.mka"},
    {"WavPack Files (*.wv)", "*.wv"},
    {"Raw Video Stream Files (*.y4m;*.ivf;*.hevc;*.m2v)", "*.y4m;*.ivf;*.hevc;*.m2v"},
};

bool IsPathSeparator(QChar c)
{
#ifdef Q_OS_WIN
    // The colon counts too, so the search for a dot stops at a drive prefix such as "C:".
    return c == u'\\' || c == u'/' || c == u':';
#else
    return c == u'/';
#endif
}

QString AsciiLower(QString text)
{
    // Touches A to Z and nothing else, so the result does not depend on the locale; the text is
    // taken by value and the caller's string stays as it was.
    for (QChar &c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

} // namespace

const QString &SupportedExtensions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Entries must be lower case, because the search in IsSupportedJobFile is
    // case-sensitive.
    static const QString list = QStringLiteral(
        "*.3gp;*.3g2;*.avi;*.dv;*.dif;*.mov;*.qt;*.swf;*.mp2;*.mp3;*.ogg;*.aac;*.m4a;*.nut;"
        "*.ac3;*.h261;*.h264;*.m4v;*.yuv;*.mp4;*.flv;"
        "*.rm;*.ra;*.ram;*.rmvb;*.wma;*.wmv;*.asf;*.mpg;*.mpeg;*.mpa;*.vob;*.dat;*.ape;*.cue;"
        "*.mkv;*.wav;*.aiff;*.au;*.cda;*.avs;*.psp;*.smk;*.nsv;*.mts;"
        "*.webm;*.ts;*.m2ts;*.mxf;*.opus;*.flac;*.ogv;*.oga;*.mka;*.wv;*.y4m;*.ivf;*.hevc;*.m2v");
    return list;
}

QString JobFileExtension(const QString &path)
{
    // Walks backwards so that the last dot wins: "a.b.AVI" gives ".avi". In "/a.b/clip" the
    // separator is met before any dot, so the folder's dot is not mistaken for an extension and
    // the result is empty.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == u'.')
            return AsciiLower(path.mid(i));
        if (IsPathSeparator(c))
            break;
    }
    return {};
}

bool IsSupportedJobFile(const QString &path)
{
    // Our part files hold unfinished outputs: never a source.
    if (IsPartFileName(QFile::encodeName(QFileInfo(path).fileName()).toStdString()))
        return false;
    const QString extension = JobFileExtension(path);
    // The empty check is needed because every string contains the empty one, which would let names
    // without an extension through.
    return !extension.isEmpty() && SupportedExtensions().contains(extension);
}

QString JobFileDialogFilter(const JobFileFilterNames &names)
{
    QStringList entries;
    for (const FilterEntry &entry : kFilterEntries) {
        QString description = QString::fromLatin1(entry.description);
        QString patterns = entry.patterns ? QString::fromLatin1(entry.patterns)
                                          : SupportedExtensions();
        // The description already names its patterns; Qt reads them from the
        // last brackets, so those are rewritten in its form instead of repeated.
        const QString named = QStringLiteral(" (") + patterns + u')';
        // Must run while the patterns still have their ";", as the descriptions do. "DV Video
        // Files (*.dv;*.dif)" becomes "DV Video Files" here and leaves the loop as "DV Video Files
        // (*.dv *.dif)" with the default words.
        if (description.endsWith(named))
            description.chop(named.size());
        // The words around the formats' names are the interface language's.
        const QString files = QStringLiteral(" Files");
        // A description without the " Files" ending, such as "CD Audio", matches no case and keeps
        // its table text in every language. For the others the bare name goes into the form: "AVI
        // Files" yields "AVI", which replaces "%s".
        if (!entry.patterns)
            description = names.supportedFiles;
        else if (description == u"All files")
            description = names.allFiles;
        else if (description.endsWith(files))
            description = QString(names.formatFiles)
                              .replace(QStringLiteral("%s"), description.chopped(files.size()));
#ifndef Q_OS_WIN
        // "All files" means every file; "*.*" would hide names without a dot.
        if (patterns == QStringLiteral("*.*"))
            patterns = QStringLiteral("*");
#endif
        patterns.replace(u';', u' ');
        entries << description + QStringLiteral(" (") + patterns + u')';
    }
    return entries.join(QStringLiteral(";;"));
}
