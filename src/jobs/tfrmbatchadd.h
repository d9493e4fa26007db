#pragma once

#include "folderpicker.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The "Add Files" dialog: every supported file of one folder, optionally with
// its sub-folders, filtered by one extension. It is shown without blocking and
// keeps its folder, extension and check box between uses.
class TFrmBatchAdd : public FolderPickerDialog
{
    Q_OBJECT
public:
    explicit TFrmBatchAdd(QWidget *parent = nullptr);

    LanguageBindings languageBindings() override;

    void buttonOKClick();
    void buttonCancelClick();

signals:
    // OK: scan this folder (the dialog is already hidden).
    void AddFolderRequested(const QString &folder, bool includeSubFolders,
                            const QString &extension);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCheckBox *subFoldersCheckBox_;
    QLabel *extensionLabel_;
    QLineEdit *extensionEdit_;
    QLabel *extensionNoteLabel_;
};
