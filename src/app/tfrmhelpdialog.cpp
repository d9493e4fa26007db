#include "tfrmhelpdialog.h"

#include "tfrmcommon.h"
#include "base/dialogframe.h"
#include "base/errorhandler.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

TfrmHelpDialog::TfrmHelpDialog(TfrmCommon &common, QWidget *parent)
    : QDialog(parent), common_(common)
{
    MakeFixedDialog(this, "frmHelpDialog", 363, 206);
    LabelWelcom = PlaceControl<QLabel>(
        this, "LabelWelcom", {8, 25, 345, 64},
        QStringLiteral("Welcome to Taviro, the best software for  converting video files between "
                       "almost all popular video and audio formats."));
    LabelWelcom->setWordWrap(true);
    LabelIntroduction = PlaceControl<QLabel>(
        this, "LabelIntroduction", {8, 101, 345, 36},
        QStringLiteral("Would you like to view a short demo of how to use it quickly and easily?"));
    LabelIntroduction->setWordWrap(true);
    ButtonYes = PlaceControl<QPushButton>(this, "ButtonYes", {63, 144, 105, 25},
                                          QStringLiteral("&YES"));
    ButtonNo = PlaceControl<QPushButton>(this, "ButtonNo", {195, 144, 105, 25},
                                         QStringLiteral("&NO"));
    CheckBoxDontDisplay = PlaceControl<QCheckBox>(this, "CheckBoxDontDisplay", {0, 184, 361, 17},
                                                  QStringLiteral("Don't show this dialog again"));

    connectGuarded(ButtonYes, &QPushButton::clicked, this, &TfrmHelpDialog::ButtonYesClick);
    connectGuarded(ButtonNo, &QPushButton::clicked, this, &TfrmHelpDialog::ButtonNoClick);
    // Every change of the box counts, however it was made: a click, the
    // space key, or a screen reader's toggle (which sends no click). The box
    // starts clear by construction, so the program itself never toggles it.
    connectGuarded(CheckBoxDontDisplay, &QCheckBox::toggled, this,
                   &TfrmHelpDialog::CheckBoxDontDisplayClick);
    // The close box and Escape hide the dialog like No (QDialog's own reject).
}

void TfrmHelpDialog::ButtonYesClick()
{
    common_.OpenOnlineHelp();
    hide();
}

void TfrmHelpDialog::ButtonNoClick()
{
    hide();
}

void TfrmHelpDialog::CheckBoxDontDisplayClick()
{
    common_.settings().setValue(kDisplayHelpDialog, !CheckBoxDontDisplay->isChecked());
}

LanguageBindings TfrmHelpDialog::languageBindings()
{
    const QString s = QStringLiteral("frmHelpDialog");
    // Captions go by the controls' names; the rest is listed here.
    LanguageBindings b = CaptionBindings(s, this);
    b.append({s, QStringLiteral("title"), [this](const QString &t) { setWindowTitle(t); }});
    return b;
}
