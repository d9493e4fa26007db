#pragma once

#include "folderpicker.h"

// Whether a path names a folder that outputs can go into: absolute, an
// existing folder, writable.
bool IsWritableFolder(const QString &path);

// The "Choose a directory" dialog of the output folder, opened modal. OK
// leaves the chosen folder in ChosenFolder; Cancel, Escape and the close box
// leave it empty. New Folder makes a folder in the selected one.
class TFrmDirectory : public FolderPickerDialog
{
    Q_OBJECT
public:
    explicit TFrmDirectory(QWidget *parent = nullptr);

    LanguageBindings languageBindings() override;

    void ButtonOKClick();
    void ButtonCancelClick();
    void done(int result) override;

    const QString &ChosenFolder() const { return chosenFolder_; }

private:
    QString chosenFolder_;
};
