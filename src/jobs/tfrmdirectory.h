#pragma once

#include "base/language.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeView;

// The "Choose a directory" dialog of the output folder. OK leaves the chosen
// folder in ChosenFolder; Cancel, Escape and the close box leave it empty.
class TFrmDirectory : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    explicit TFrmDirectory(QWidget *parent = nullptr);

    LanguageBindings languageBindings() override;

    void ButtonOKClick();
    void ButtonCancelClick();
    void done(int result) override;

    QString SelectedFolder() const;
    bool SelectFolder(const QString &path);

    QString ChosenFolder;

    QLabel *LabelDirectory = nullptr;
    QTreeView *ShellTreeView1 = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
};
