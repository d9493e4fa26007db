#include "tfrmhelpdialog.h"

#include "tfrmcommon.h"
#include "base/dialogframe.h"
#include "base/errorhandler.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

struct TfrmHelpDialog::Ui {
    QLabel *LabelWelcom = nullptr;
    QLabel *LabelIntroduction = nullptr;
    QPushButton *ButtonYes = nullptr;
    QPushButton *ButtonNo = nullptr;
    QCheckBox *CheckBoxDontDisplay = nullptr;
    QLabel *labelVersion = nullptr;
};

TfrmHelpDialog::TfrmHelpDialog(TfrmCommon &common, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui>()), common_(common)
{
    Ui &ui = *ui_;
    MakeFixedDialog(this, "frmHelpDialog", 363, 206);
    ui.LabelWelcom = PlaceControl<QLabel>(
        this, "LabelWelcom", {8, 25, 345, 64},
        QStringLiteral("Welcome to Taviro, the best software for  converting video files between "
                       "almost all popular video and audio formats."));
    ui.LabelWelcom->setWordWrap(true);
    // The build's version, the same in every language.
    ui.labelVersion = PlaceControl<QLabel>(this, "labelVersion", {8, 4, 345, 17},
                                           QStringLiteral("Taviro " TAVIRO_VERSION));
    ui.labelVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui.LabelIntroduction = PlaceControl<QLabel>(
        this, "LabelIntroduction", {8, 101, 345, 36},
        QStringLiteral("Would you like to view a short demo of how to use it quickly and easily?"));
    ui.LabelIntroduction->setWordWrap(true);
    ui.ButtonYes =
        PlaceControl<QPushButton>(this, "ButtonYes", {63, 144, 105, 25}, QStringLiteral("&YES"));
    ui.ButtonNo =
        PlaceControl<QPushButton>(this, "ButtonNo", {195, 144, 105, 25}, QStringLiteral("&NO"));
    ui.CheckBoxDontDisplay =
        PlaceControl<QCheckBox>(this, "CheckBoxDontDisplay", {0, 184, 361, 17},
                                QStringLiteral("Don't show this dialog again"));

    connectGuarded(ui.ButtonYes, &QPushButton::clicked, this, &TfrmHelpDialog::ButtonYesClick);
    connectGuarded(ui.ButtonNo, &QPushButton::clicked, this, &TfrmHelpDialog::ButtonNoClick);
    // Every change of the box counts, however it was made: a click, the
    // space key, or a screen reader's toggle (which sends no click). The box
    // starts clear by construction, so the program itself never toggles it.
    connectGuarded(ui.CheckBoxDontDisplay, &QCheckBox::toggled, this,
                   &TfrmHelpDialog::CheckBoxDontDisplayClick);
    // The close box and Escape hide the dialog like No (QDialog's own reject).
}

TfrmHelpDialog::~TfrmHelpDialog() = default;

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
    common_.settings().setValue(kDisplayHelpDialog, !ui_->CheckBoxDontDisplay->isChecked());
}

LanguageBindings TfrmHelpDialog::languageBindings()
{
    const QString s = QStringLiteral("frmHelpDialog");
    // Captions go by the controls' names; the rest is listed here.
    LanguageBindings b = CaptionBindings(s, this, {QStringLiteral("labelVersion")});
    b.append({s, QStringLiteral("title"), [this](const QString &t) { setWindowTitle(t); }});
    return b;
}
