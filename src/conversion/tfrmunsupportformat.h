#pragma once

#include "base/language.h"

#include <QDialog>

class ErrorReportPoster;

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What the failed-input dialog needs of the program's shared services.
class FailedInputServices
{
public:
    virtual ~FailedInputServices() = default;
    // The conversion log whose lines go into the report.
    virtual QString ConversionLogFile() const = 0;
    virtual QString ReadProductName() const = 0;
    virtual QString ErrorReportAddress() const = 0;
    virtual void OpenCodecsPage(const QString &formats) const = 0;
};

// The failed-input dialog: which source formats failed, a link to the codecs
// page, and the error report.
class TfrmUnSupportFormat : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    explicit TfrmUnSupportFormat(const FailedInputServices &services, QWidget *parent = nullptr);

    LanguageBindings languageBindings() override;

    // Takes the failed extensions of a run and shows the dialog without
    // waiting for it.
    void ShowFailedFormats(const QString &formats);

    void FormShow();
    void LoadLogIntoReport();
    void ButtonDownloadCodecsClick();
    void ButtonCancelClick();
    void ButtonSendErrorReportClick();
    bool IsSending() const;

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
    void showEvent(QShowEvent *event) override;

private:
    void onReplied(const QString &text);
    void onFailed(const QString &error);

    const FailedInputServices &services_;
    ErrorReportPoster *poster_;
};
