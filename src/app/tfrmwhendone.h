#pragma once

#include "base/language.h"

#include <QDialog>

class QLabel;
class QPushButton;
class WhenDone;

// The countdown before the "When done" action: what will happen in how many
// seconds, and Cancel (Escape too). It only shows the WhenDone's countdown;
// it opens over the window without waiting in a loop of its own.
class TfrmWhenDone : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    TfrmWhenDone(WhenDone *whenDone, QWidget *parent = nullptr);

    LanguageBindings languageBindings() override;

private:
    void showCountdown();

    WhenDone *whenDone_;
    QLabel *countdownLabel_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
};
