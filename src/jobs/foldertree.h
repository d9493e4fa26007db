#pragma once

#include <QString>

class QTreeView;

// A tree of the file system's folders for the folder dialogs: drives (or the
// root) at the top, folders only, names only, no watching for changes.
void SetUpFolderTree(QTreeView *tree);

// The selected folder's path with the platform's separators (a drive's root
// keeps its trailing separator); empty when nothing is selected.
QString SelectedFolder(const QTreeView *tree);

// Selects a folder and opens the tree down to it; false when the folder is not
// in the tree (missing, or not a folder).
bool SelectFolder(QTreeView *tree, const QString &path);
