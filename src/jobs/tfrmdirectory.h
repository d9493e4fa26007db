#pragma once

#include "shell/language.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeView;

// The "Choose a directory" dialog of the output folder.
class TFrmDirectory : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    explicit TFrmDirectory(QWidget *parent = nullptr);

    LanguageBindings languageBindings() override;

    QString ChosenFolder;

    QLabel *LabelDirectory = nullptr;
    QTreeView *ShellTreeView1 = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
};
