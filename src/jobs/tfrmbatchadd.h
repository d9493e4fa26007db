#pragma once

#include "shell/language.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// The "Add Files" dialog: every supported file of one folder, optionally with
// its sub-folders, filtered by one extension.
class TFrmBatchAdd : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    explicit TFrmBatchAdd(QWidget *parent = nullptr);

    LanguageBindings languageBindings() override;

    QLabel *labelDirectory = nullptr;
    QTreeView *ShellTreeView = nullptr;
    QCheckBox *checkBoxIsSubDirectorie = nullptr;
    QLabel *labelFileNameExt = nullptr;
    QLineEdit *editExt = nullptr;
    QLabel *labelNoticeFileNameExt = nullptr;
    QPushButton *buttonOK = nullptr;
    QPushButton *buttonCancel = nullptr;
};
