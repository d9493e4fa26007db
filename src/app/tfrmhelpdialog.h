#pragma once

#include "base/language.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class TfrmCommon;

// The welcome dialog, shown over the main window at its first paint unless the
// user turned it off.
class TfrmHelpDialog : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    explicit TfrmHelpDialog(TfrmCommon &common, QWidget *parent = nullptr);

    LanguageBindings languageBindings() override;

    QLabel *LabelWelcom = nullptr;
    QLabel *LabelIntroduction = nullptr;
    QPushButton *ButtonYes = nullptr;
    QPushButton *ButtonNo = nullptr;
    QCheckBox *CheckBoxDontDisplay = nullptr;

    void ButtonYesClick();
    void ButtonNoClick();
    // Writes [setting] displayHelpDialog at every change of the box: 0 when
    // ticked, 1 when cleared. The dialog stays open.
    void CheckBoxDontDisplayClick();

private:
    TfrmCommon &common_;
};
