/*
 * Lets the user pick a folder, a sub-folder option and an extension, and passes the three on in
 * one signal; the scan itself is left to whoever receives it. The base class supplies the folder
 * tree and the buttons, and the constructor adds the option controls and connects the clicks. Both
 * buttons merely hide the dialog, so the object and its entries survive until the next showing.
 */
#include "tfrmbatchadd.h"

#include "base/dialogframe.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrmBatchAdd::TFrmBatchAdd(QWidget *parent)
    : FolderPickerDialog({"FrmBatchAdd", {380, 420}, "labelDirectory", "ShellTreeView", "buttonOK", "buttonCancel",
                          272, 378},
                         QStringLiteral("Add Files"), parent)
{
    subFoldersCheckBox_ = PlaceControl<QCheckBox>(this, "checkBoxIsSubDirectorie", {8, 306, 364, 20},
                                                  QStringLiteral("Include Sub Directorie"));
    extensionLabel_ = PlaceControl<QLabel>(this, "labelFileNameExt", {8, 336, 64, 20}, QStringLiteral("扩展名"));
    extensionEdit_ = PlaceControl<QLineEdit>(this, "editExt", {74, 334, 64, 22});
    // The starting value stands for any extension, as the note beside the field tells the user; it
    // is handed on unchanged, so the receiver has to understand it.
    extensionEdit_->setText(QStringLiteral("*"));
    extensionNoteLabel_ = PlaceControl<QLabel>(this, "labelNoticeFileNameExt", {144, 336, 228, 20},
                                               QStringLiteral("(*为任意，其它请输入，如avi等)"));

    // The keyboard goes from the tree through the options to the buttons.
    setTabOrder(extensionEdit_, okButton());
    setTabOrder(okButton(), cancelButton());
    // Not modal: the main window stays usable while the dialog is open.
    setModal(false);
    connect(okButton(), &QPushButton::clicked, this, &TFrmBatchAdd::buttonOKClick);
    connect(cancelButton(), &QPushButton::clicked, this, &TFrmBatchAdd::buttonCancelClick);
}

void TFrmBatchAdd::showEvent(QShowEvent *event)
{
    // The first time, start at the user's home folder rather than nowhere.
    if (SelectedFolder().isEmpty())
        SelectFolder(QDir::homePath());
    QDialog::showEvent(event);
}

void TFrmBatchAdd::buttonOKClick()
{
    // With no folder selected the click does nothing and the dialog stays open.
    const QString folder = SelectedFolder();
    if (folder.isEmpty())
        return;
    // Hidden before the signal, because directly connected slots run inside the emit and the
    // dialog would otherwise stay on screen during their work.
    hide();
    emit AddFolderRequested(folder, subFoldersCheckBox_->isChecked(), extensionEdit_->text().trimmed());
}

void TFrmBatchAdd::buttonCancelClick()
{
    hide();
}

LanguageBindings TFrmBatchAdd::languageBindings()
{
    const QString s = QStringLiteral("frmBatchAdd");
    // The shared controls' bindings come first, then this dialog's own three. The setters capture
    // this, so they must not be called once the dialog is gone.
    LanguageBindings bindings = commonBindings(s, QStringLiteral("labelDirectory"));
    bindings += {
        {s, QStringLiteral("checkBoxIsSubDirectorie"), [this](const QString &t) { subFoldersCheckBox_->setText(t); }},
        {s, QStringLiteral("labelFileNameExt"), [this](const QString &t) { extensionLabel_->setText(t); }},
        {s, QStringLiteral("labelNoticeFileNameExt"), [this](const QString &t) { extensionNoteLabel_->setText(t); }},
    };
    return bindings;
}
