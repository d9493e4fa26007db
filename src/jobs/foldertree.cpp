/*
 * Offers the folder tree as free functions that keep no state of their own: SetUpFolderTree gives
 * a view its file system model, and the other two read or set the selection through that model.
 */
#include "foldertree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

void SetUpFolderTree(QTreeView *tree)
{
    // Owned by the tree, since setModel does not take ownership.
    auto *model = new QFileSystemModel(tree);
    // Watching would cost a watch for each opened folder.
    model->setOption(QFileSystemModel::DontWatchForChanges, true);
    model->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    model->setRootPath(QString());
    tree->setModel(model);
    for (int column = 1; column < model->columnCount(); ++column)
        tree->hideColumn(column);
    tree->header()->hide();
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QString SelectedFolder(const QTreeView *tree)
{
    // A tree that was never set up, or has another kind of model, reads as having no selection.
    const auto *model = qobject_cast<const QFileSystemModel *>(tree->model());
    if (!model || !tree->selectionModel())
        return {};
    const QModelIndexList selected = tree->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return {};
    return QDir::toNativeSeparators(model->filePath(selected.first()));
}

bool SelectFolder(QTreeView *tree, const QString &path)
{
    auto *model = qobject_cast<QFileSystemModel *>(tree->model());
    if (!model || path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    // Undoes the native separators SelectedFolder returns, so its result can be passed back in.
    const QModelIndex index = model->index(QDir::cleanPath(QDir::fromNativeSeparators(path)));
    if (!index.isValid())
        return false;
    tree->setCurrentIndex(index);
    tree->scrollTo(index);
    return true;
}
