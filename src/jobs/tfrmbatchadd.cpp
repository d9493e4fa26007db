#include "tfrmbatchadd.h"

#include "foldertree.h"
#include "base/dialogframe.h"

#include <QCheckBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

TFrmBatchAdd::TFrmBatchAdd(QWidget *parent) : QDialog(parent)
{
    MakeFixedDialog(this, "FrmBatchAdd", 380, 420);
    setWindowTitle(QStringLiteral("Add Files"));
    labelDirectory = PlaceControl<QLabel>(this, "labelDirectory", {8, 8, 364, 18},
                                          QStringLiteral("Directory"));
    ShellTreeView = PlaceControl<QTreeView>(this, "ShellTreeView", {8, 28, 364, 272});
    checkBoxIsSubDirectorie = PlaceControl<QCheckBox>(this, "checkBoxIsSubDirectorie",
                                                      {8, 306, 364, 20},
                                                      QStringLiteral("Include Sub Directorie"));
    labelFileNameExt = PlaceControl<QLabel>(this, "labelFileNameExt", {8, 336, 64, 20},
                                            QStringLiteral("扩展名"));
    editExt = PlaceControl<QLineEdit>(this, "editExt", {74, 334, 64, 22});
    editExt->setText(QStringLiteral("*"));
    labelNoticeFileNameExt = PlaceControl<QLabel>(this, "labelNoticeFileNameExt",
                                                  {144, 336, 228, 20},
                                                  QStringLiteral("(*为任意，其它请输入，如avi等)"));
    buttonOK = PlaceControl<QPushButton>(this, "buttonOK", {98, 378, 86, 27},
                                         QStringLiteral("&OK"));
    buttonCancel = PlaceControl<QPushButton>(this, "buttonCancel", {196, 378, 86, 27},
                                             QStringLiteral("&Cancel"));

    // Not modal: the main window stays usable while the dialog is open.
    setModal(false);
    SetUpFolderTree(ShellTreeView);
    // OK needs a folder to scan.
    buttonOK->setEnabled(false);
    connect(ShellTreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { buttonOK->setEnabled(!SelectedFolder().isEmpty()); });
    connect(buttonOK, &QPushButton::clicked, this, &TFrmBatchAdd::buttonOKClick);
    connect(buttonCancel, &QPushButton::clicked, this, &TFrmBatchAdd::buttonCancelClick);
}

void TFrmBatchAdd::showEvent(QShowEvent *event)
{
    // The first time, start at the user's home folder rather than nowhere.
    if (SelectedFolder().isEmpty())
        SelectFolder(QDir::homePath());
    QDialog::showEvent(event);
}

QString TFrmBatchAdd::SelectedFolder() const
{
    return ::SelectedFolder(ShellTreeView);
}

bool TFrmBatchAdd::SelectFolder(const QString &path)
{
    return ::SelectFolder(ShellTreeView, path);
}

void TFrmBatchAdd::buttonOKClick()
{
    const QString folder = SelectedFolder();
    if (folder.isEmpty())
        return;
    hide();
    emit AddFolderRequested(folder, checkBoxIsSubDirectorie->isChecked(),
                            editExt->text().trimmed());
}

void TFrmBatchAdd::buttonCancelClick()
{
    hide();
}

LanguageBindings TFrmBatchAdd::languageBindings()
{
    const QString s = QStringLiteral("frmBatchAdd");
    return {
        {s, QStringLiteral("caption"), [this](const QString &t) { setWindowTitle(t); }},
        {s, QStringLiteral("labelDirectory"),
         [this](const QString &t) { labelDirectory->setText(t); }},
        {s, QStringLiteral("checkBoxIsSubDirectorie"),
         [this](const QString &t) { checkBoxIsSubDirectorie->setText(t); }},
        {s, QStringLiteral("labelFileNameExt"),
         [this](const QString &t) { labelFileNameExt->setText(t); }},
        {s, QStringLiteral("labelNoticeFileNameExt"),
         [this](const QString &t) { labelNoticeFileNameExt->setText(t); }},
        {s, QStringLiteral("buttonOK"), [this](const QString &t) { buttonOK->setText(t); }},
        {s, QStringLiteral("buttonCancel"), [this](const QString &t) { buttonCancel->setText(t); }},
    };
}
