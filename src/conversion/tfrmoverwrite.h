#pragma once

#include "base/language.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The file-exists dialog: overwrite, skip or give the output a new name, for
// this file or, with the box ticked, for all that follow.
class TfrmOverWrite : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    explicit TfrmOverWrite(QWidget *parent = nullptr);

    LanguageBindings languageBindings() override;

    // Shows the question over its owner and returns at once; the answer
    // arrives through finished(int), and choice() tells it.
    void Ask();
    // The answer of the last showing (an OverwriteCode). Closing the dialog
    // by its frame skips this job (code 0) and changes no file.
    quint8 choice() const;
    // The code of the last button pressed; kept from one showing to the next.
    quint8 dialogChoice() const { return dialogChoice_; }

    void buttonIgnoreClick();
    void buttonOverWriteClick();
    void buttonAutoNameClick();

private:
    quint8 dialogChoice_ = 0;
    QLabel *questionLabel_ = nullptr;
    QPushButton *overwriteButton_ = nullptr;
    QPushButton *skipButton_ = nullptr;
    QPushButton *autoNameButton_ = nullptr;
    QCheckBox *forAllBox_ = nullptr;
};
