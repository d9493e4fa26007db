#pragma once

#include "base/language.h"

#include <QDialog>

#include <memory>

class ErrorReportPoster;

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
// page, and the error report. Its controls are its own; tests and the
// language file reach them by their object names.
class TfrmUnSupportFormat : public QDialog, public LanguageTarget
{
    Q_OBJECT
public:
    explicit TfrmUnSupportFormat(const FailedInputServices &services, QWidget *parent = nullptr);
    ~TfrmUnSupportFormat() override;

    LanguageBindings languageBindings() override;

    // Texts kept from the language file for later use.
    struct Texts {
        QString messageTemplate; // the notice; %s takes the failed formats
        QString emailPrompt;     // asked for when a report has no address
    };
    const Texts &texts() const { return texts_; }

    // Takes the failed extensions of a run and shows the dialog without
    // waiting for it.
    void ShowFailedFormats(const QString &formats);
    // The failed extensions the dialog shows (and passes to the codecs page).
    const QString &failedFormats() const { return failedFormats_; }
    // Whether a report is on its way.
    bool IsSending() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Ui;

    void FormShow();
    void LoadLogIntoReport();
    void ButtonDownloadCodecsClick();
    void ButtonCancelClick();
    void ButtonSendErrorReportClick();
    void onReplied(const QString &text);
    void onFailed(const QString &error);

    std::unique_ptr<Ui> ui_;
    const FailedInputServices &services_;
    ErrorReportPoster *poster_;
    Texts texts_;
    QString failedFormats_;
};
