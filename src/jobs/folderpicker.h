#pragma once

#include "base/language.h"

#include <QDialog>
#include <QSize>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

// What the two folder dialogs ("Choose a directory" for the output folder
// and "Add Files" for a folder of sources) share: a fixed-size dialog with a
// label over a tree of the file system's folders, an OK button that needs a
// selected folder, and a Cancel button. Each dialog keeps the object names
// that its language file knows; the tree keeps its selection between uses.
class FolderPickerDialog : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    // The selected folder's path with the platform's separators (a drive's
    // root keeps its trailing separator); empty when nothing is selected.
    QString SelectedFolder() const;
    // Selects a folder and opens the tree down to it; false when the folder
    // is not in the tree (missing, or not a folder).
    bool SelectFolder(const QString &path);

protected:
    // The dialog's and its common controls' object names, and where the
    // controls go: the label and the tree span the width, the two buttons
    // stand side by side in the middle.
    struct Frame {
        const char *dialogName;
        QSize size;
        const char *labelName;
        const char *treeName;
        const char *okName;
        const char *cancelName;
        int treeHeight;
        int buttonTop;
        // With a name, a "New Folder" button at the left of the button row
        // makes a folder in the selected one (OK and Cancel then go right).
        const char *newFolderName = nullptr;
    };
    FolderPickerDialog(const Frame &frame, const QString &caption, QWidget *parent);

    // The caption, the label and the two buttons from a section of the
    // language file; labelKey is the key of the label's text.
    LanguageBindings commonBindings(const QString &section, const QString &labelKey);

    QPushButton *okButton() const { return okButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }

    // The New Folder button's caption, question and errors from a section
    // of the language file.
    LanguageBindings newFolderBindings(const QString &section);

private:
    // Asks for a name (without a loop of its own) and makes the folder in the
    // selected one, which it then selects; a name that cannot be made is told
    // by an error naming the folder.
    void NewFolderClick();
    void makeFolder(const QString &parent, const QString &name);

    QLabel *directoryLabel_;
    QTreeView *folderTree_;
    QFileSystemModel *folderModel_;
    QPushButton *okButton_;
    QPushButton *cancelButton_;
    QPushButton *newFolderButton_ = nullptr;
    QString newFolderCaption_ = QStringLiteral("New Folder");
    QString newFolderPrompt_ = QStringLiteral("Name of the new folder:");
    QString newFolderExists_ = QStringLiteral("There is already a file or folder %s.");
    QString newFolderFailed_ = QStringLiteral(
        "The folder %s could not be made: its name may not be allowed, or the folder it goes "
        "into may not be written to.");
};
