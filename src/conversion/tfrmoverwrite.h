#pragma once

#include "base/language.h"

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

    // Shows the question modally and returns the answer code. Closing the
    // dialog by its frame skips this job (code 0) and changes no file.
    quint8 Ask();

    // The code of the last button pressed; kept from one showing to the next.
    quint8 dialogChoice = 0;

    void buttonIgnoreClick();
    void buttonOverWriteClick();
    void buttonAutoNameClick();

    QLabel *labelDes = nullptr;
    QPushButton *buttonOverWrite = nullptr;
    QPushButton *buttonIgnore = nullptr;
    QPushButton *buttonAutoName = nullptr;
    QCheckBox *checkBoxNotice = nullptr;
};
