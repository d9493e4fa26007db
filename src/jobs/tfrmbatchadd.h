#pragma once

#include "base/language.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// The "Add Files" dialog: every supported file of one folder, optionally with
// its sub-folders, filtered by one extension. It is shown without blocking and
// keeps its folder, extension and check box between uses.
class TFrmBatchAdd : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    explicit TFrmBatchAdd(QWidget *parent = nullptr);

    LanguageBindings languageBindings() override;

    void buttonOKClick();
    void buttonCancelClick();

    QString SelectedFolder() const;
    bool SelectFolder(const QString &path);

    QLabel *labelDirectory = nullptr;
    QTreeView *ShellTreeView = nullptr;
    QCheckBox *checkBoxIsSubDirectorie = nullptr;
    QLabel *labelFileNameExt = nullptr;
    QLineEdit *editExt = nullptr;
    QLabel *labelNoticeFileNameExt = nullptr;
    QPushButton *buttonOK = nullptr;
    QPushButton *buttonCancel = nullptr;

signals:
    // OK: scan this folder (the dialog is already hidden).
    void AddFolderRequested(const QString &folder, bool includeSubFolders,
                            const QString &extension);

protected:
    void showEvent(QShowEvent *event) override;
};
