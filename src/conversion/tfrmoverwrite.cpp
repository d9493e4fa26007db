/*
 * Asks what to do about a target file that already exists: overwrite, skip or name automatically,
 * for this file or for all. Ask stores the target, shows it and opens the dialog without waiting.
 * Each button turns its meaning and the check box into one code, stores it in dialogChoice_ and
 * accepts; the caller reads it through choice() after the dialog has finished.
 */
#include "tfrmoverwrite.h"

#include "base/dialogframe.h"
#include "base/formattext.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

TfrmOverWrite::TfrmOverWrite(QWidget *parent) : QDialog(parent)
{
    // The file's name and folder stand between the question and the buttons.
    constexpr int targetRoom = 40;
    // The two target rows fill 38 to 74, and targetRoom moves all below them down by the same
    // amount: the buttons start at 46 + 40 = 86 and the height is 158. A change to the rows needs
    // a matching change there.
    MakeFixedDialog(this, "frmOverWrite", 354, 118 + targetRoom);
    setWindowTitle(QStringLiteral("文件已存在"));
    questionLabel_ = PlaceControl<QLabel>(this, "labelDes", {0, 14, 354, 20},
                                          QStringLiteral("文件已存在，是否覆盖？"));
    questionLabel_->setAlignment(Qt::AlignCenter);
    QFont bold = questionLabel_->font();
    bold.setBold(true);
    questionLabel_->setFont(bold);
    targetNameLabel_ = PlaceControl<QLabel>(this, "labelTargetName", {12, 38, 330, 18});
    targetFolderLabel_ = PlaceControl<QLabel>(this, "labelTargetFolder", {12, 56, 330, 18});
    for (QLabel *label : {targetNameLabel_, targetFolderLabel_}) {
        label->setAlignment(Qt::AlignCenter);
        // A file name may contain characters that look like markup; it is shown as written.
        label->setTextFormat(Qt::PlainText);
    }
    overwriteButton_ = PlaceControl<QPushButton>(
        this, "buttonOverWrite", {22, 46 + targetRoom, 98, 27}, QStringLiteral("覆盖"));
    skipButton_ = PlaceControl<QPushButton>(this, "buttonIgnore", {128, 46 + targetRoom, 98, 27},
                                            QStringLiteral("忽略"));
    autoNameButton_ = PlaceControl<QPushButton>(
        this, "buttonAutoName", {234, 46 + targetRoom, 98, 27}, QStringLiteral("自动命名"));
    // Enter takes the automatic name, so a hasty key press does not overwrite the file.
    autoNameButton_->setDefault(true);
    forAllBox_ =
        PlaceControl<QCheckBox>(this, "checkBoxNotice", {22, 86 + targetRoom, 320, 20},
                                QStringLiteral("下次不再提示，均依此次选择执行"));
    setTabOrder(overwriteButton_, skipButton_);
    setTabOrder(skipButton_, autoNameButton_);
    setTabOrder(autoNameButton_, forAllBox_);

    connect(skipButton_, &QPushButton::clicked, this, &TfrmOverWrite::buttonIgnoreClick);
    connect(overwriteButton_, &QPushButton::clicked, this, &TfrmOverWrite::buttonOverWriteClick);
    connect(autoNameButton_, &QPushButton::clicked, this, &TfrmOverWrite::buttonAutoNameClick);
}

void TfrmOverWrite::Ask(const QString &target)
{
    target_ = target;
    showTarget();
    CentreOn(this, parentWidget());
    open();
}

void TfrmOverWrite::showTarget()
{
    // A long name or folder is cut in the middle, where it says least; the
    // tooltips hold them whole.
    const QFileInfo file(target_);
    // A language change can call this before the first Ask, while target_ is still empty; both
    // labels then stay blank.
    const QString name = target_.isEmpty() ? QString() : file.fileName();
    const QString folder =
        target_.isEmpty() ? QString() : QDir::toNativeSeparators(file.absolutePath());
    const QString folderText = folder.isEmpty() ? QString() : FormatText(folderFormat_, folder);
    const auto elided = [](const QLabel *label, const QString &text) {
        // Measured with the label's own font and width, so the text has to be cut anew whenever
        // the target or the folder format changes.
        return label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width());
    };
    targetNameLabel_->setText(elided(targetNameLabel_, name));
    targetNameLabel_->setToolTip(QDir::toNativeSeparators(target_));
    targetFolderLabel_->setText(elided(targetFolderLabel_, folderText));
    targetFolderLabel_->setToolTip(folder);
    // Screen readers get the uncut name and folder, not the shortened label texts.
    setAccessibleDescription(name.isEmpty() ? QString() : name + u'\n' + folderText);
}

quint8 TfrmOverWrite::choice() const
{
    // dialogChoice_ may still hold the answer to an earlier question, so it counts only when the
    // dialog was accepted. Closing it by Escape gives 0, the same as skipping this one file.
    return result() == QDialog::Accepted ? dialogChoice_ : quint8(0);
}

void TfrmOverWrite::buttonIgnoreClick()
{
    // Skipping is 0 for this file and 2 for all. The code is stored before accept(), which emits
    // finished(), where a listener may read choice() at once.
    dialogChoice_ = forAllBox_->isChecked() ? 2 : 0;
    accept();
}

void TfrmOverWrite::buttonOverWriteClick()
{
    // Overwriting is 3 for this file and 4 for all.
    dialogChoice_ = forAllBox_->isChecked() ? 4 : 3;
    accept();
}

void TfrmOverWrite::buttonAutoNameClick()
{
    // Automatic naming is 5 for this file and 6 for all.
    dialogChoice_ = forAllBox_->isChecked() ? 6 : 5;
    accept();
}

LanguageBindings TfrmOverWrite::languageBindings()
{
    const QString s = QStringLiteral("frmOverWrite");
    // Captions go by the controls' names; the rest is listed here.
    LanguageBindings b = CaptionBindings(
        s, this, {QStringLiteral("labelTargetName"), QStringLiteral("labelTargetFolder")});
    b.append({s, QStringLiteral("caption"), [this](const QString &t) { setWindowTitle(t); }});
    // The folder line is composed from this format and the current target, so a new format has to
    // redraw it; an open question then changes language in place.
    b.append({s, QStringLiteral("msgTargetFolder"), [this](const QString &t) {
                  folderFormat_ = t;
                  showTarget();
              }});
    return b;
}
