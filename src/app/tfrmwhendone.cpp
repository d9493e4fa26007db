#include "tfrmwhendone.h"

#include "whendone.h"
#include "base/dialogframe.h"

#include <QLabel>
#include <QPushButton>

TfrmWhenDone::TfrmWhenDone(WhenDone *whenDone, QWidget *parent)
    : QDialog(parent), whenDone_(whenDone)
{
    MakeFixedDialog(this, "frmWhenDone", 300, 96);
    setWindowTitle(QStringLiteral("When done"));
    countdownLabel_ = PlaceControl<QLabel>(this, "labelCountdown", {8, 16, 284, 24});
    countdownLabel_->setAlignment(Qt::AlignCenter);
    QFont bold = countdownLabel_->font();
    bold.setBold(true);
    countdownLabel_->setFont(bold);
    cancelButton_ =
        PlaceControl<QPushButton>(this, "ButtonCancel", {101, 56, 98, 27}, QStringLiteral("Cancel"));
    cancelButton_->setDefault(true);

    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // Escape and the close box reject as Cancel does.
    connect(this, &QDialog::rejected, whenDone_, &WhenDone::cancel);
    connect(whenDone_, &WhenDone::countdownStarted, this, [this] {
        showCountdown();
        CentreOn(this, parentWidget());
        // Window-modal, so that it stays usable above a box the run's end
        // opened over the window; open() returns at once.
        open();
        raise();
        activateWindow();
    });
    connect(whenDone_, &WhenDone::countdownTicked, this, &TfrmWhenDone::showCountdown);
    connect(whenDone_, &WhenDone::countdownEnded, this, &QWidget::hide);
}

void TfrmWhenDone::showCountdown()
{
    countdownLabel_->setText(whenDone_->countdownText());
}

LanguageBindings TfrmWhenDone::languageBindings()
{
    const QString s = QStringLiteral("frmWhenDone");
    // The countdown's words come from the WhenDone's own section.
    LanguageBindings b =
        CaptionBindings(s, this, {QStringLiteral("labelCountdown")});
    b.append({s, QStringLiteral("Caption"), [this](const QString &t) { setWindowTitle(t); }});
    return b;
}
