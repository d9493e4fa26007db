#include "tfrmoverwrite.h"

#include "base/dialogframe.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

TfrmOverWrite::TfrmOverWrite(QWidget *parent) : QDialog(parent)
{
    MakeFixedDialog(this, "frmOverWrite", 354, 118);
    setWindowTitle(QStringLiteral("文件已存在"));
    labelDes = PlaceControl<QLabel>(this, "labelDes", {0, 14, 354, 20},
                                    QStringLiteral("文件已存在，是否覆盖？"));
    labelDes->setAlignment(Qt::AlignCenter);
    QFont bold = labelDes->font();
    bold.setBold(true);
    labelDes->setFont(bold);
    buttonOverWrite = PlaceControl<QPushButton>(this, "buttonOverWrite", {22, 46, 98, 27},
                                                QStringLiteral("覆盖"));
    buttonIgnore = PlaceControl<QPushButton>(this, "buttonIgnore", {128, 46, 98, 27},
                                             QStringLiteral("忽略"));
    buttonAutoName = PlaceControl<QPushButton>(this, "buttonAutoName", {234, 46, 98, 27},
                                               QStringLiteral("自动命名"));
    buttonAutoName->setDefault(true);
    checkBoxNotice = PlaceControl<QCheckBox>(this, "checkBoxNotice", {22, 86, 320, 20},
                                             QStringLiteral("下次不再提示，均依此次选择执行"));
    setTabOrder(buttonOverWrite, buttonIgnore);
    setTabOrder(buttonIgnore, buttonAutoName);
    setTabOrder(buttonAutoName, checkBoxNotice);

    connect(buttonIgnore, &QPushButton::clicked, this, &TfrmOverWrite::buttonIgnoreClick);
    connect(buttonOverWrite, &QPushButton::clicked, this, &TfrmOverWrite::buttonOverWriteClick);
    connect(buttonAutoName, &QPushButton::clicked, this, &TfrmOverWrite::buttonAutoNameClick);
}

quint8 TfrmOverWrite::Ask()
{
    CentreOn(this, parentWidget());
    return exec() == QDialog::Accepted ? dialogChoice : quint8(0);
}

void TfrmOverWrite::buttonIgnoreClick()
{
    dialogChoice = checkBoxNotice->isChecked() ? 2 : 0;
    accept();
}

void TfrmOverWrite::buttonOverWriteClick()
{
    dialogChoice = checkBoxNotice->isChecked() ? 4 : 3;
    accept();
}

void TfrmOverWrite::buttonAutoNameClick()
{
    dialogChoice = checkBoxNotice->isChecked() ? 6 : 5;
    accept();
}

LanguageBindings TfrmOverWrite::languageBindings()
{
    const QString s = QStringLiteral("frmOverWrite");
    return {
        {s, QStringLiteral("caption"), [this](const QString &t) { setWindowTitle(t); }},
        {s, QStringLiteral("labelDes"), [this](const QString &t) { labelDes->setText(t); }},
        {s, QStringLiteral("buttonOverWrite"),
         [this](const QString &t) { buttonOverWrite->setText(t); }},
        {s, QStringLiteral("buttonIgnore"), [this](const QString &t) { buttonIgnore->setText(t); }},
        {s, QStringLiteral("buttonAutoName"),
         [this](const QString &t) { buttonAutoName->setText(t); }},
        {s, QStringLiteral("checkBoxNotice"),
         [this](const QString &t) { checkBoxNotice->setText(t); }},
    };
}
