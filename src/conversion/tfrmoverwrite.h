#pragma once

#include "shell/language.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The file-exists dialog: overwrite, skip or give the output a new name.
class TfrmOverWrite : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    explicit TfrmOverWrite(QWidget *parent = nullptr);

    LanguageBindings languageBindings() override;

    QLabel *labelDes = nullptr;
    QPushButton *buttonOverWrite = nullptr;
    QPushButton *buttonIgnore = nullptr;
    QPushButton *buttonAutoName = nullptr;
    QCheckBox *checkBoxNotice = nullptr;
};
