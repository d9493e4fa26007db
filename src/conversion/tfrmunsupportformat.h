#pragma once

#include "shell/language.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TfrmCommon;

// The failed-input dialog: which source formats failed, a link to the codecs
// page, and the error report.
class TfrmUnSupportFormat : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    explicit TfrmUnSupportFormat(TfrmCommon &common, QWidget *parent = nullptr);

    LanguageBindings languageBindings() override;

    QString failedFormats;
    QString messageTemplate;
    QString emailPrompt;

    QGroupBox *GroupBoxNotice = nullptr;
    QLabel *LabelUnSupportFormat = nullptr;
    QPushButton *ButtonDownloadCodecs = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QLabel *LabelErrorMsg = nullptr;
    QLabel *LabelUserName = nullptr;
    QLineEdit *EditUserName = nullptr;
    QLabel *LabelUserEmail = nullptr;
    QLineEdit *EditUserEmail = nullptr;
    QLabel *LabelOrderID = nullptr;
    QLineEdit *EditOrderID = nullptr;
    QLabel *LabelOrderIDNotice = nullptr;
    QPlainTextEdit *RichEditErrorMsg = nullptr;
    QPushButton *ButtonSendErrorReport = nullptr;

protected:
    TfrmCommon &common_;
};
