/*
 * Lets the user edit a name template and the keep-tree choice, with a live example below. Each
 * change of a field runs refresh, which checks the template, enables or disables OK and rewrites
 * the example. Edit fills the fields and opens the dialog without waiting; the caller reads
 * naming() once it has finished. The example goes through TargetRelativePath, the function that
 * also names real targets, so the two agree.
 */
#include "tfrmoutputnames.h"

#include "base/dialogframe.h"
#include "base/formattext.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The example's source: a clip found two folders below an added folder.
constexpr const char *kExampleRoot = "/Videos";
// Must lie below kExampleRoot, since ExampleText cuts the root off by its length.
constexpr const char *kExampleSource = "/Videos/2023/a/clip.avi";
} // namespace

TfrmOutputNames::TfrmOutputNames(QWidget *parent) : QDialog(parent)
{
    MakeFixedDialog(this, "frmOutputNames", 400, 252);
    setWindowTitle(QStringLiteral("输出文件名"));
    auto *templateLabel = PlaceControl<QLabel>(this, "labelTemplate", {12, 12, 376, 18},
                                               QStringLiteral("文件名模板"));
    templateEdit_ = PlaceControl<QLineEdit>(this, "editTemplate", {12, 32, 376, 22});
    templateEdit_->setPlaceholderText(QStringLiteral("{name}"));
    templateLabel->setBuddy(templateEdit_);
    keepTreeBox_ = PlaceControl<QCheckBox>(this, "checkBoxKeepTree", {12, 60, 376, 20},
                                           QStringLiteral("保留文件夹结构"));
    auto *fieldsLabel = PlaceControl<QLabel>(
        this, "labelFields", {12, 86, 376, 68},
        QStringLiteral("{name} 源文件名 {profile} 扩展名 {n} 序号 {nn} 补零序号 {date} 日期 "
                       "{folder} 源文件夹"));
    fieldsLabel->setWordWrap(true);
    fieldsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    exampleLabel_ = PlaceControl<QLabel>(this, "labelExample", {12, 158, 376, 52});
    exampleLabel_->setWordWrap(true);
    exampleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label repeats what the user typed, which must not be read as markup.
    exampleLabel_->setTextFormat(Qt::PlainText);
    okButton_ = PlaceControl<QPushButton>(this, "ButtonOK", {224, 218, 78, 25},
                                          QStringLiteral("确定"));
    okButton_->setDefault(true);
    auto *cancelButton = PlaceControl<QPushButton>(this, "ButtonCancel", {310, 218, 78, 25},
                                                   QStringLiteral("取消"));
    setTabOrder(templateEdit_, keepTreeBox_);
    setTabOrder(keepTreeBox_, okButton_);
    setTabOrder(okButton_, cancelButton);

    connect(templateEdit_, &QLineEdit::textChanged, this, &TfrmOutputNames::refresh);
    connect(keepTreeBox_, &QCheckBox::toggled, this, &TfrmOutputNames::refresh);
    connect(okButton_, &QPushButton::clicked, this, &TfrmOutputNames::ButtonOKClick);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // No signal has come from the fields yet, so the first state of OK and the example is set
    // here.
    refresh();
}

void TfrmOutputNames::Edit(const TargetNaming &naming, const QString &extension)
{
    extension_ = extension.isEmpty() ? QStringLiteral("mp4") : extension;
    templateEdit_->setText(naming.pattern);
    keepTreeBox_->setChecked(naming.keepTree);
    // The fields signal only real changes. When the same naming is edited again for another
    // extension neither fires, and the example would keep the old extension.
    refresh();
    templateEdit_->setFocus(Qt::OtherFocusReason);
    CentreOn(this, parentWidget());
    open();
}

TargetNaming TfrmOutputNames::naming() const
{
    return {templateEdit_->text().trimmed(), keepTreeBox_->isChecked()};
}

QString TfrmOutputNames::ExampleText() const
{
    const TargetNaming chosen = naming();
    // A refused template is shown with the reason text in place of an example, so
    // TargetRelativePath gets only templates that passed the check.
    if (!TargetPatternError(chosen.pattern).isEmpty())
        return FormatText(refusedFormat_, chosen.pattern);
    const QString source = QString::fromLatin1(kExampleSource);
    // Job 1 of 12 makes the padding visible: {n} shows "1" and {nn} shows "01".
    const QString target = TargetRelativePath(
        chosen, NamedSource{source, QString::fromLatin1(kExampleRoot), 1, 12}, extension_,
        QDate::currentDate());
    // The root's 7 characters and the "/" after it are cut, which leaves "2023/a/clip.avi".
    return FormatText(exampleFormat_, source.mid(QLatin1StringView(kExampleRoot).size() + 1)
                                          + QStringLiteral(" → ") + target);
}

void TfrmOutputNames::ButtonOKClick()
{
    // Checked again because this method is public and can be called while the button is disabled.
    if (TargetPatternError(naming().pattern).isEmpty())
        accept();
}

void TfrmOutputNames::refresh()
{
    // naming() trims, so a field of blanks alone counts as the empty default template and is
    // usable.
    const bool usable = TargetPatternError(naming().pattern).isEmpty();
    okButton_->setEnabled(usable);
    exampleLabel_->setText(ExampleText());
    exampleLabel_->setToolTip(exampleLabel_->text());
}

LanguageBindings TfrmOutputNames::languageBindings()
{
    const QString s = QStringLiteral("frmOutputNames");
    // The example label is left out because its text is computed; a caption set from outside would
    // replace it until the next refresh.
    LanguageBindings b = CaptionBindings(s, this, {QStringLiteral("labelExample")});
    b.append({s, QStringLiteral("caption"), [this](const QString &t) { setWindowTitle(t); }});
    // The example is built from this format, so it is rewritten at once when the language changes.
    // The lambdas hold this and must not be called after the dialog is gone.
    b.append({s, QStringLiteral("msgExample"), [this](const QString &t) {
                  exampleFormat_ = t;
                  refresh();
              }});
    b.append({s, QStringLiteral("msgRefused"), [this](const QString &t) {
                  refusedFormat_ = t;
                  refresh();
              }});
    return b;
}

QString TargetNamingText(const TargetNaming &naming, const QString &treeWords)
{
    // With an empty template and the tree kept this reads "{name} · " followed by treeWords.
    QString text = naming.pattern.isEmpty() ? QStringLiteral("{name}") : naming.pattern;
    if (naming.keepTree)
        text += QStringLiteral(" · ") + treeWords;
    return text;
}
