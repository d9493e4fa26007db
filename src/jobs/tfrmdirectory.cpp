/*
 * Runs the choice of an output folder and holds the result for the caller to read after the dialog
 * closes. OK stores the folder and accepts; every way of closing passes through done, which
 * settles what is kept.
 */
#include "tfrmdirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

bool IsWritableFolder(const QString &path)
{
    // A relative or empty path fails the absolute test, so the answer never depends on the working
    // directory.
    const QFileInfo folder(QDir::fromNativeSeparators(path));
    return folder.isAbsolute() && folder.isDir() && folder.isWritable();
}

TFrmDirectory::TFrmDirectory(QWidget *parent)
    : FolderPickerDialog({"FrmDirectory", {360, 400}, "LabelDirectory", "ShellTreeView1", "ButtonOK", "ButtonCancel",
                          322, 360, "ButtonNewFolder"},
                         QStringLiteral("Choose a directory"), parent)
{
    connect(okButton(), &QPushButton::clicked, this, &TFrmDirectory::ButtonOKClick);
    connect(cancelButton(), &QPushButton::clicked, this, &TFrmDirectory::ButtonCancelClick);
}

void TFrmDirectory::ButtonOKClick()
{
    const QString folder = SelectedFolder();
    if (folder.isEmpty())
        return;
    // Stored before accept, which calls done with Accepted and so leaves it in place.
    chosenFolder_ = folder;
    accept();
}

void TFrmDirectory::ButtonCancelClick()
{
    reject();
}

void TFrmDirectory::done(int result)
{
    // Also drops a folder left from an earlier use when the dialog is reopened and cancelled.
    if (result != Accepted)
        chosenFolder_.clear();
    QDialog::done(result);
}

LanguageBindings TFrmDirectory::languageBindings()
{
    // The label's key keeps the spelling the language files have.
    const QString section = QStringLiteral("frmDirectory");
    return commonBindings(section, QStringLiteral("labelDiretroy")) + newFolderBindings(section);
}
