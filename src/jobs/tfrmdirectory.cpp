#include "tfrmdirectory.h"

#include "foldertree.h"
#include "base/dialogframe.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

TFrmDirectory::TFrmDirectory(QWidget *parent) : QDialog(parent)
{
    MakeFixedDialog(this, "FrmDirectory", 360, 400);
    setWindowTitle(QStringLiteral("Choose a directory"));
    LabelDirectory = PlaceControl<QLabel>(this, "LabelDirectory", {8, 8, 344, 18},
                                          QStringLiteral("Directory"));
    ShellTreeView1 = PlaceControl<QTreeView>(this, "ShellTreeView1", {8, 28, 344, 322});
    ButtonOK = PlaceControl<QPushButton>(this, "ButtonOK", {88, 360, 86, 27},
                                         QStringLiteral("&OK"));
    ButtonCancel = PlaceControl<QPushButton>(this, "ButtonCancel", {186, 360, 86, 27},
                                             QStringLiteral("&Cancel"));

    SetUpFolderTree(ShellTreeView1);
    // OK needs a folder to give back.
    ButtonOK->setEnabled(false);
    connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ButtonOK->setEnabled(!SelectedFolder().isEmpty()); });
    connect(ButtonOK, &QPushButton::clicked, this, &TFrmDirectory::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFrmDirectory::ButtonCancelClick);
}

QString TFrmDirectory::SelectedFolder() const
{
    return ::SelectedFolder(ShellTreeView1);
}

bool TFrmDirectory::SelectFolder(const QString &path)
{
    return ::SelectFolder(ShellTreeView1, path);
}

void TFrmDirectory::ButtonOKClick()
{
    const QString folder = SelectedFolder();
    if (folder.isEmpty())
        return;
    ChosenFolder = folder;
    accept();
}

void TFrmDirectory::ButtonCancelClick()
{
    reject();
}

void TFrmDirectory::done(int result)
{
    if (result != Accepted)
        ChosenFolder.clear();
    QDialog::done(result);
}

LanguageBindings TFrmDirectory::languageBindings()
{
    const QString s = QStringLiteral("frmDirectory");
    return {
        {s, QStringLiteral("caption"), [this](const QString &t) { setWindowTitle(t); }},
        {s, QStringLiteral("labelDiretroy"),
         [this](const QString &t) { LabelDirectory->setText(t); }},
        {s, QStringLiteral("buttonOK"), [this](const QString &t) { ButtonOK->setText(t); }},
        {s, QStringLiteral("buttonCancel"), [this](const QString &t) { ButtonCancel->setText(t); }},
    };
}
