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

    // Shows the question about the file at target over its owner and returns
    // at once; the answer arrives through finished(int), and choice() tells it.
    void Ask(const QString &target = QString());
    // The file the question is about.
    const QString &target() const { return target_; }
    // The answer of the last showing (an OverwriteCode). Closing the dialog
    // by its frame skips this job (code 0) and changes no file.
    quint8 choice() const;
    // The code of the last button pressed; kept from one showing to the next.
    quint8 dialogChoice() const { return dialogChoice_; }

    void buttonIgnoreClick();
    void buttonOverWriteClick();
    void buttonAutoNameClick();

private:
    void showTarget();

    quint8 dialogChoice_ = 0;
    QString target_;
    QString folderFormat_ = QStringLiteral("Folder: %s");
    QLabel *questionLabel_ = nullptr;
    QLabel *targetNameLabel_ = nullptr;
    QLabel *targetFolderLabel_ = nullptr;
    QPushButton *overwriteButton_ = nullptr;
    QPushButton *skipButton_ = nullptr;
    QPushButton *autoNameButton_ = nullptr;
    QCheckBox *forAllBox_ = nullptr;
};
