#include "folderpicker.h"

#include "base/dialogframe.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

namespace {

// Drives (or the root) at the top, folders only, names only; no watching for
// changes, which would cost a watch per opened folder.
QFileSystemModel *SetUpFolderTree(QTreeView *tree)
{
    auto *model = new QFileSystemModel(tree);
    model->setOption(QFileSystemModel::DontWatchForChanges, true);
    model->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    model->setRootPath(QString());
    tree->setModel(model);
    for (int column = 1; column < model->columnCount(); ++column)
        tree->hideColumn(column);
    tree->header()->hide();
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return model;
}

} // namespace

FolderPickerDialog::FolderPickerDialog(const Frame &frame, const QString &caption, QWidget *parent)
    : QDialog(parent)
{
    const int width = frame.size.width();
    MakeFixedDialog(this, frame.dialogName, width, frame.size.height());
    setWindowTitle(caption);
    directoryLabel_ = PlaceControl<QLabel>(this, frame.labelName, {8, 8, width - 16, 18},
                                           QStringLiteral("Directory"));
    folderTree_ = PlaceControl<QTreeView>(this, frame.treeName, {8, 28, width - 16, frame.treeHeight});
    okButton_ = PlaceControl<QPushButton>(this, frame.okName, {width / 2 - 92, frame.buttonTop, 86, 27},
                                          QStringLiteral("&OK"));
    cancelButton_ = PlaceControl<QPushButton>(this, frame.cancelName, {width / 2 + 6, frame.buttonTop, 86, 27},
                                              QStringLiteral("&Cancel"));

    folderModel_ = SetUpFolderTree(folderTree_);
    // OK needs a folder to give back.
    okButton_->setEnabled(false);
    connect(folderTree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { okButton_->setEnabled(!SelectedFolder().isEmpty()); });
}

QString FolderPickerDialog::SelectedFolder() const
{
    const QModelIndexList selected = folderTree_->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return {};
    return QDir::toNativeSeparators(folderModel_->filePath(selected.first()));
}

bool FolderPickerDialog::SelectFolder(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    const QModelIndex index = folderModel_->index(QDir::cleanPath(QDir::fromNativeSeparators(path)));
    if (!index.isValid())
        return false;
    folderTree_->setCurrentIndex(index);
    folderTree_->scrollTo(index);
    return true;
}

LanguageBindings FolderPickerDialog::commonBindings(const QString &section, const QString &labelKey)
{
    return {
        {section, QStringLiteral("caption"), [this](const QString &t) { setWindowTitle(t); }},
        {section, labelKey, [this](const QString &t) { directoryLabel_->setText(t); }},
        {section, QStringLiteral("buttonOK"), [this](const QString &t) { okButton_->setText(t); }},
        {section, QStringLiteral("buttonCancel"), [this](const QString &t) { cancelButton_->setText(t); }},
    };
}
