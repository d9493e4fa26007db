#include "tfrmoverwrite.h"

#include "base/dialogframe.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

TfrmOverWrite::TfrmOverWrite(QWidget *parent) : QDialog(parent)
{
    MakeFixedDialog(this, "frmOverWrite", 354, 118);
    setWindowTitle(QStringLiteral("文件已存在"));
    questionLabel_ = PlaceControl<QLabel>(this, "labelDes", {0, 14, 354, 20},
                                          QStringLiteral("文件已存在，是否覆盖？"));
    questionLabel_->setAlignment(Qt::AlignCenter);
    QFont bold = questionLabel_->font();
    bold.setBold(true);
    questionLabel_->setFont(bold);
    overwriteButton_ = PlaceControl<QPushButton>(this, "buttonOverWrite", {22, 46, 98, 27},
                                                 QStringLiteral("覆盖"));
    skipButton_ = PlaceControl<QPushButton>(this, "buttonIgnore", {128, 46, 98, 27},
                                            QStringLiteral("忽略"));
    autoNameButton_ = PlaceControl<QPushButton>(this, "buttonAutoName", {234, 46, 98, 27},
                                                QStringLiteral("自动命名"));
    autoNameButton_->setDefault(true);
    forAllBox_ = PlaceControl<QCheckBox>(this, "checkBoxNotice", {22, 86, 320, 20},
                                         QStringLiteral("下次不再提示，均依此次选择执行"));
    setTabOrder(overwriteButton_, skipButton_);
    setTabOrder(skipButton_, autoNameButton_);
    setTabOrder(autoNameButton_, forAllBox_);

    connect(skipButton_, &QPushButton::clicked, this, &TfrmOverWrite::buttonIgnoreClick);
    connect(overwriteButton_, &QPushButton::clicked, this, &TfrmOverWrite::buttonOverWriteClick);
    connect(autoNameButton_, &QPushButton::clicked, this, &TfrmOverWrite::buttonAutoNameClick);
}

void TfrmOverWrite::Ask()
{
    CentreOn(this, parentWidget());
    open();
}

quint8 TfrmOverWrite::choice() const
{
    return result() == QDialog::Accepted ? dialogChoice_ : quint8(0);
}

void TfrmOverWrite::buttonIgnoreClick()
{
    dialogChoice_ = forAllBox_->isChecked() ? 2 : 0;
    accept();
}

void TfrmOverWrite::buttonOverWriteClick()
{
    dialogChoice_ = forAllBox_->isChecked() ? 4 : 3;
    accept();
}

void TfrmOverWrite::buttonAutoNameClick()
{
    dialogChoice_ = forAllBox_->isChecked() ? 6 : 5;
    accept();
}

LanguageBindings TfrmOverWrite::languageBindings()
{
    const QString s = QStringLiteral("frmOverWrite");
    // Captions go by the controls' names; the rest is listed here.
    LanguageBindings b = CaptionBindings(s, this);
    b.append({s, QStringLiteral("caption"), [this](const QString &t) { setWindowTitle(t); }});
    return b;
}
