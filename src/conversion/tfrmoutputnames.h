#pragma once

#include "targetnaming.h"
#include "base/language.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Output names" dialog: the name template, whether the folder tree is
// kept, the fields a template knows and an example of where a source would
// go. OK takes only a template that keeps every name in the output folder.
class TfrmOutputNames : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    explicit TfrmOutputNames(QWidget *parent = nullptr);

    LanguageBindings languageBindings() override;

    // Shows naming over the owner and returns at once; the result arrives
    // through finished(int), and naming() tells it. extension: the chosen
    // profile's, for the example.
    void Edit(const TargetNaming &naming, const QString &extension);
    // What the fields say now (the template trimmed of blanks at its ends).
    TargetNaming naming() const;
    // The example in words: "2023/a/clip.avi → 2023/a/clip.mp4".
    QString ExampleText() const;

    void ButtonOKClick();

private:
    void refresh();

    QString extension_ = QStringLiteral("mp4");
    QString exampleFormat_ = QStringLiteral("Example: %s");
    QString refusedFormat_ = QStringLiteral("The template \"%s\" cannot be used: it would write "
                                            "outside the output folder, makes an empty name or "
                                            "holds an unknown field or a character names cannot "
                                            "take.");
    QLineEdit *templateEdit_ = nullptr;
    QCheckBox *keepTreeBox_ = nullptr;
    QLabel *exampleLabel_ = nullptr;
    QPushButton *okButton_ = nullptr;
};

// The choice in words, for the window's tooltip: the template (or "{name}")
// and, when kept, treeWords.
QString TargetNamingText(const TargetNaming &naming, const QString &treeWords);
