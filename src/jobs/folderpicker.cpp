/*
 * Builds a fixed-size dialog around a folder tree and keeps its buttons in step with the
 * selection. The constructor lays out the controls from a Frame, attaches the model and then
 * listens to the selection model. SelectedFolder and SelectFolder translate between native paths
 * and model indexes, and the New Folder path runs from NewFolderClick through an input dialog to
 * makeFolder, which selects what it made. The binding functions return setters that a language
 * file's texts are passed to.
 */
#include "folderpicker.h"

#include "base/dialogframe.h"
#include "base/errorhandler.h"
#include "base/formattext.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

namespace {

// Drives (or the root) at the top, folders only, names only; no watching for
// changes, which would cost a watch per opened folder.
QFileSystemModel *SetUpFolderTree(QTreeView *tree)
{
    // The tree is the model's parent and so deletes it; setModel alone would not take ownership.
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
    // With a New Folder button, OK and Cancel stand at the right.
    const int okLeft = frame.newFolderName ? width - 8 - 86 - 6 - 86 : width / 2 - 92;
    // The step of 92 is a button's 86 plus a gap of 6. At width 400 with New Folder, OK starts at
    // 214 and Cancel at 306, ending at 392, 8 short of the edge; without it they start at 108 and
    // 200.
    okButton_ = PlaceControl<QPushButton>(this, frame.okName, {okLeft, frame.buttonTop, 86, 27},
                                          QStringLiteral("&OK"));
    cancelButton_ = PlaceControl<QPushButton>(this, frame.cancelName, {okLeft + 92, frame.buttonTop, 86, 27},
                                              QStringLiteral("&Cancel"));
    if (frame.newFolderName) {
        // Fills the space left of OK less a gap of 12: with OK at 214 it is 194 wide and ends at
        // 202.
        newFolderButton_ = PlaceControl<QPushButton>(
            this, frame.newFolderName, {8, frame.buttonTop, okLeft - 8 - 12, 27},
            QStringLiteral("&New Folder"));
        newFolderButton_->setEnabled(false);
        connect(newFolderButton_, &QPushButton::clicked, this, [this] { NewFolderClick(); });
    }

    folderModel_ = SetUpFolderTree(folderTree_);
    // OK needs a folder to give back.
    okButton_->setEnabled(false);
    // Must follow SetUpFolderTree, because setting a model gives the view a new selection model
    // and a connection to an earlier one would be lost.
    connect(folderTree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] {
                okButton_->setEnabled(!SelectedFolder().isEmpty());
                if (newFolderButton_)
                    newFolderButton_->setEnabled(!SelectedFolder().isEmpty());
            });
}

void FolderPickerDialog::NewFolderClick()
{
    // Captured by value below, so the folder is made where the user clicked even if the selection
    // changes before the answer comes.
    const QString parent = SelectedFolder();
    if (parent.isEmpty())
        return;
    auto *ask = new QInputDialog(this);
    ask->setObjectName(QStringLiteral("NewFolderDialog"));
    ask->setWindowTitle(newFolderCaption_);
    ask->setLabelText(newFolderPrompt_);
    ask->setInputMode(QInputDialog::TextInput);
    // finished comes for acceptance and cancelling alike, so the dialog is released either way.
    // deleteLater waits for the event loop, which keeps textValue readable here. A blank name ends
    // quietly, and Guarded surrounds makeFolder because that reports failure by throwing.
    connect(ask, &QDialog::finished, this, [this, ask, parent](int result) {
        ask->deleteLater();
        const QString name = ask->textValue().trimmed();
        if (result == QDialog::Accepted && !name.isEmpty())
            Guarded([&] { makeFolder(parent, name); });
    });
    ask->open();
}

void FolderPickerDialog::makeFolder(const QString &parent, const QString &name)
{
    // Serves the existence test and the error texts; the folder itself is made from parent and
    // name.
    const QString path = QDir::toNativeSeparators(QDir(parent).filePath(name));
    // Tested first so that a taken name gets its own message. A name such as "a/b" that does not
    // exist yet passes here, fails oneName below and ends in the general failure message.
    if (QFileInfo::exists(path))
        throw TaviroError(FormatText(newFolderExists_, path));
    // One name, one folder: a separator or a dot name would make (or mean)
    // another folder than the one asked for.
    const bool oneName = !name.contains(u'/') && !name.contains(QDir::separator())
        && name != u"." && name != u"..";
    // The model works with "/" separators, while parent comes from SelectedFolder in native form.
    const QModelIndex parentIndex =
        folderModel_->index(QDir::cleanPath(QDir::fromNativeSeparators(parent)));
    // Making the folder through the model also adds its row and yields its index, which matters
    // because the model does not watch the disk for changes.
    const QModelIndex made = oneName && parentIndex.isValid()
        ? folderModel_->mkdir(parentIndex, name) : QModelIndex();
    if (!made.isValid())
        throw TaviroError(FormatText(newFolderFailed_, path));
    // Also changes the selection, so the handler from the constructor updates the buttons.
    folderTree_->setCurrentIndex(made);
    folderTree_->scrollTo(made);
}

LanguageBindings FolderPickerDialog::newFolderBindings(const QString &section)
{
    if (!newFolderButton_)
        return {};
    // section is captured by reference because keep runs only within this call; field is copied
    // into the setter, which outlives it. The setters point into this dialog, so they must not be
    // called after it is gone.
    const auto keep = [&section](const char *key, QString *field) {
        return LanguageBinding{section, QString::fromLatin1(key),
                               [field](const QString &t) { *field = t; }};
    };
    return {
        {section, QStringLiteral("buttonNewFolder"),
         [this](const QString &t) { newFolderButton_->setText(t); }},
        keep("msgNewFolderCaption", &newFolderCaption_),
        keep("msgNewFolderName", &newFolderPrompt_),
        keep("msgNewFolderExists", &newFolderExists_),
        keep("msgNewFolderFailed", &newFolderFailed_),
    };
}

QString FolderPickerDialog::SelectedFolder() const
{
    // Single selection mode allows one row at most, so first() is the whole answer.
    const QModelIndexList selected = folderTree_->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return {};
    return QDir::toNativeSeparators(folderModel_->filePath(selected.first()));
}

bool FolderPickerDialog::SelectFolder(const QString &path)
{
    // A failed call leaves the present selection as it was.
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
