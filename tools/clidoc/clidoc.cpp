// Writes the manual page and the bash completion of the command line from the
// option table the program's parser and --help read:
//   taviro_clidoc VERSION MANPAGE COMPLETION
#include "app/batchoptions.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

// Text as roff shows it as it is: backslashes, hyphens, and a leading dot or
// quote that would start a request.
QString Roff(QString text)
{
    // Backslashes go first: the hyphen step adds backslashes of its own, and in the other order
    // these would be escaped again. The text a-b\c becomes a\-b\ec.
    text.replace(u'\\', QStringLiteral("\\e"));
    text.replace(u'-', QStringLiteral("\\-"));
    // roff looks for a request at the start of each line, so the guard \&, which prints nothing,
    // is put there line by line.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.startsWith(u'.') || line.startsWith(u'\''))
            line.prepend(QStringLiteral("\\&"));
    }
    return lines.join(u'\n');
}

// One paragraph: the help text's lines joined, for roff to fill.
QString Paragraph(const QString &text)
{
    // simplified() turns line breaks and runs of blanks into single blanks, so Roff gets one line
    // here and only its first character can need the guard.
    return Roff(text.simplified());
}

// Builds the page from top to bottom as roff source. Text from the option table and the help
// functions goes through Roff or Paragraph; the literals are roff already.
QString ManPage(const QString &version)
{
    QString page;
    page += QStringLiteral(".TH TAVIRO 1 \"\" \"taviro %1\" \"User Commands\"\n").arg(version);
    page += QStringLiteral(".SH NAME\ntaviro \\- convert video and audio files\n");
    // .nf turns filling off so that each usage line stays a line of its own; the .fi after the
    // loop turns it on again for the description.
    page += QStringLiteral(".SH SYNOPSIS\n.nf\n");
    page += QStringLiteral("taviro [FILE|FOLDER...]\n");
    for (QString line : BatchSynopsis().split(u'\n', Qt::SkipEmptyParts)) {
        // Both alternatives are anchored, so only the start of a line is cut: "Usage: taviro X"
        // and "       taviro X" both become "taviro X".
        line.remove(QRegularExpression(QStringLiteral("^Usage: |^ +")));
        page += Roff(line) + u'\n';
    }
    page += QStringLiteral(".fi\n.SH DESCRIPTION\n") + Paragraph(BatchHelpDescription()) + u'\n';
    page += QStringLiteral(".SH OPTIONS\n");
    // After .TP the next line is the tag and what follows is its indented text, so the head must
    // stay on one line. An option --out with the short form -o and the value DIR gives \fB\-o\fR,
    // \fB\-\-out\fR \fIDIR\fR.
    for (const CommandLineOption &option : CommandLineOptions()) {
        page += QStringLiteral(".TP\n");
        QString head;
        if (option.shortName)
            head += QStringLiteral("\\fB%1\\fR, ").arg(Roff(QString::fromLatin1(option.shortName)));
        head += QStringLiteral("\\fB%1\\fR").arg(Roff(QString::fromLatin1(option.name)));
        if (option.value)
            head += QStringLiteral(" \\fI%1\\fR").arg(Roff(QString::fromLatin1(option.value)));
        page += head + u'\n' + Paragraph(QString::fromUtf8(option.help)) + u'\n';
    }
    page += QStringLiteral(".SH EXIT STATUS\n") + Paragraph(BatchHelpEnd()) + u'\n';
    return page;
}

// Bash: the options; after an option with a value, what it takes (profile
// names from the program itself, folders, files or fixed words).
QString Completion()
{
    QStringList names, profile, folder, file, text;
    QString words;
    for (const CommandLineOption &option : CommandLineOptions()) {
        names << QString::fromLatin1(option.name);
        if (option.shortName)
            names << QString::fromLatin1(option.shortName);
        const QString name = QString::fromLatin1(option.name);
        using V = CommandLineOption::Values;
        // Options that take the same kind of value share one branch of the script's case, so their
        // names are gathered first. A kind without a case here would get the script's general
        // completion of file names.
        switch (option.values) {
        case V::Profile: profile << name; break;
        case V::Folder: folder << name; break;
        case V::File: file << name; break;
        case V::Text: text << name; break;
        case V::Words:
            // Fixed words differ from option to option, so each such option gets its own branch.
            // Both values go into one arg() call, which never searches an inserted text for
            // further place markers.
            words += QStringLiteral("        %1)\n            COMPREPLY=($(compgen -W \"%2\" -- \"$cur\"))\n"
                                    "            return ;;\n")
                         .arg(name, QString::fromLatin1(option.words));
            break;
        case V::None: break;
        }
    }
    QString script = QStringLiteral("# bash completion for taviro\n_taviro()\n{\n"
                                    "    local cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
                                    "    local prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                                    "    case \"$prev\" in\n");
    // The lists are tested because a branch with an empty pattern is a syntax error in bash. The
    // profile branch runs the program as it was typed, and splits at line ends only, so that a
    // profile name with blanks stays one suggestion.
    if (!profile.isEmpty())
        script += QStringLiteral("        %1)\n"
                                 "            local IFS=$'\\n'\n"
                                 "            COMPREPLY=($(compgen -W \"$(\"${COMP_WORDS[0]}\" --list-profiles "
                                 "2>/dev/null | cut -f1)\" -- \"$cur\"))\n"
                                 "            return ;;\n")
                      .arg(profile.join(u'|'));
    if (!folder.isEmpty())
        script += QStringLiteral("        %1)\n            COMPREPLY=($(compgen -d -- \"$cur\"))\n"
                                 "            return ;;\n")
                      .arg(folder.join(u'|'));
    if (!file.isEmpty())
        script += QStringLiteral("        %1)\n            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                                 "            return ;;\n")
                      .arg(file.join(u'|'));
    script += words;
    // This branch returns without suggestions; otherwise free text would be completed with file
    // names.
    if (!text.isEmpty())
        script += QStringLiteral("        %1)\n            return ;;\n").arg(text.join(u'|'));
    // Reached when the previous word is no option with a value: a word starting with a hyphen gets
    // the option names, anything else file names. "-o filenames" lets bash quote blanks and add a
    // slash to folders.
    script += QStringLiteral("    esac\n"
                             "    if [[ \"$cur\" == -* ]]; then\n"
                             "        COMPREPLY=($(compgen -W \"%1\" -- \"$cur\"))\n"
                             "        return\n"
                             "    fi\n"
                             "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                             "}\n"
                             "complete -o filenames -F _taviro taviro\n")
                  .arg(names.join(u' '));
    return script;
}

// QSaveFile collects the text in a temporary file and puts it in place only at commit(), so a
// failed run leaves an earlier file as it was.
bool Write(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "taviro_clidoc: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: taviro_clidoc VERSION MANPAGE COMPLETION\n");
        return 2;
    }
    const QString version = QString::fromUtf8(argv[1]);
    // The completion is built and written only after the manual page was written; if the second
    // write fails, the new manual page stays.
    return Write(QFile::decodeName(argv[2]), ManPage(version))
                   && Write(QFile::decodeName(argv[3]), Completion())
               ? 0
               : 1;
}
