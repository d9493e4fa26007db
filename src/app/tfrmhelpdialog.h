#pragma once

#include "base/language.h"

#include <QDialog>

#include <memory>

class TfrmCommon;

// The welcome dialog, shown over the main window at its first paint unless the
// user turned it off. Its controls are its own; tests and the language file
// reach them by their object names.
class TfrmHelpDialog : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    explicit TfrmHelpDialog(TfrmCommon &common, QWidget *parent = nullptr);
    ~TfrmHelpDialog() override;

    LanguageBindings languageBindings() override;

private:
    struct Ui;

    void ButtonYesClick();
    void ButtonNoClick();
    // Writes [setting] displayHelpDialog at every change of the box: 0 when
    // ticked, 1 when cleared. The dialog stays open.
    void CheckBoxDontDisplayClick();

    std::unique_ptr<Ui> ui_;
    TfrmCommon &common_;
};
