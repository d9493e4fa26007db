#pragma once

#include "failedrun.h"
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
    // Shows a folder in the desktop's file manager.
    virtual void OpenFolder(const QString &folder) const = 0;
};

// The failed-input dialog: how many files converted, each failed file with
// its reason, the output folder when anything converted, a link to the codecs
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
        QString messageTemplate; // the notice blaming a decoder; %s takes the failed formats
        QString codecsOffer;     // the notice when the reasons blame something else; %s as above
        QString runConverted;    // "%1 of %2 files converted"
        QString runConvertedOne; // the same for a run of one file
        QString fileColumn;
        QString reasonColumn;
        QString emailPrompt;     // asked for when a report has no address
    };
    const Texts &texts() const { return texts_; }

    // Takes what a run with failures tells and shows the dialog without
    // waiting for it; a second run's replaces the first one's.
    void ShowFailedRun(const FailedRun &run);
    // The same with only the failed extensions known.
    void ShowFailedFormats(const QString &formats) { ShowFailedRun(FailedRun{formats, {}, 0, 0, {}}); }
    // The failed extensions the dialog shows (and passes to the codecs page).
    const QString &failedFormats() const { return run_.formats; }
    const FailedRun &failedRun() const { return run_; }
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
    void ButtonOpenFolderClick();
    void showFailedJobs();
    void ButtonSendErrorReportClick();
    void onReplied(const QString &text);
    void onFailed(const QString &error);

    std::unique_ptr<Ui> ui_;
    const FailedInputServices &services_;
    ErrorReportPoster *poster_;
    Texts texts_;
    FailedRun run_;
};
