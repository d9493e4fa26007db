// The main window's texts from the interface language file.
#include "tfrmmain.h"
#include "tfrmmain_ui.h"

#include "runnotifier.h"
#include "tfrmcommon.h"
#include "tfrmhelpdialog.h"
#include "tfrmwhendone.h"
#include "whendone.h"
#include "base/apptitle.h"
#include "conversion/conversionsession.h"
#include "conversion/tfrmoutputnames.h"
#include "conversion/tfrmoverwrite.h"
#include "conversion/tfrmunsupportformat.h"
#include "jobs/joblistmodel.h"
#include "jobs/joblistview.h"
#include "jobs/mediaprobe.h"
#include "jobs/settingspanel.h"
#include "jobs/tfrmbatchadd.h"
#include "jobs/tfrmdirectory.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

// Reads the whole language file at once, decoding it with the configured code page, then hands its
// entries to the setters collected by AllLanguageBindings. The bindings are gathered afresh on
// each call, so a language change reaches the dialogs that exist at that moment. The help dialog
// is updated last, after its new texts have been applied.
void TfrmMain::LoadLanguage(const QString &languageFile)
{
    ApplyLanguageBindings(IniDocument::fromFile(languageFile, common_.FileCodePage()),
                          AllLanguageBindings());
    if (ui_->helpDialog)
        ui_->helpDialog->update();
}

// Joins the application title, the main window's own bindings and those of its helpers and dialogs
// into one list. Nothing is applied here: each entry is a section, a key and a setter that
// LoadLanguage runs later.
LanguageBindings TfrmMain::AllLanguageBindings()
{
    LanguageBindings all;
    all.append({QStringLiteral("App"), QStringLiteral("Title"),
                [](const QString &t) { SetAppTitle(t); }});
    all += languageBindings();
    // The notifier may not exist, and a null one simply adds no entries; the same holds for
    // whenDone_ and for each dialog below.
    if (notifier_)
        all += notifier_->languageBindings();
    if (whenDone_)
        all += whenDone_->languageBindings();
    // A new dialog with texts of its own has to join this list, or LoadLanguage will pass it by.
    // All of them are handled through LanguageTarget, so their concrete types do not matter here.
    const QList<LanguageTarget *> dialogs = {ui_->directoryDialog, ui_->batchAddDialog,
                                             ui_->overwriteDialog, ui_->unsupportedFormatDialog,
                                             ui_->helpDialog, ui_->whenDoneDialog,
                                             ui_->outputNamesDialog};
    for (LanguageTarget *dialog : dialogs) {
        if (dialog)
            all += dialog->languageBindings();
    }
    return all;
}

// Builds the window's entries for the frmMain section. The setters capture this, control pointers
// and addresses of fields, so the returned list must not be used after the window, its controls or
// its session are gone. Texts that are also shown somewhere get a setter that stores and passes
// them on; the others are only kept.
LanguageBindings TfrmMain::languageBindings()
{
    const QString s = QStringLiteral("frmMain");
    // Captions go by the controls' names; what follows is the rest: the
    // title, the column titles and the texts kept for later. Left out are the
    // frames without a caption, the icon button, the pop-up menu, the file
    // name label, the Convert button and the Pause command (their texts
    // come at run time) and the status line (from msgStatusReady).
    LanguageBindings b = CaptionBindings(
        s, this,
        {QStringLiteral("GroupBoxEditItem"), QStringLiteral("groupBoxButtons"),
         QStringLiteral("BitBtnOutput"), QStringLiteral("popupMenuFiles"),
         QStringLiteral("LabelEditItemFileName"), QStringLiteral("labelCurrentInfo"),
         QStringLiteral("buttonConvert"), QStringLiteral("ActionPause")});
    // Binds a key to a string that is merely stored until needed. The inner setter captures the
    // field's address by value, not the local b and s, so it stays valid after this function
    // returns.
    const auto keep = [&](const char *key, QString *field) {
        b.append({s, QString::fromLatin1(key), [field](const QString &t) { *field = t; }});
    };

    b.append({s, QStringLiteral("Caption"), [this](const QString &t) { setWindowTitle(t); }});
    // Column numbers start at 0, so the first title comes from ListViewItem0 and the last from
    // kColumnCount - 1. The model is looked up when the setter runs, and a view holding another
    // kind of model, or none, is left alone.
    for (int column = 0; column < JobListModel::kColumnCount; ++column) {
        b.append({s, QStringLiteral("ListViewItem%1").arg(column), [this, column](const QString &t) {
                      if (auto *model = qobject_cast<JobListModel *>(ui_->fileList->model()))
                          model->setColumnCaption(column, t);
                  }});
    }
    // This text and the next both go into what useOutputNames works with, so each setter calls it
    // again with the session's present naming instead of waiting for the user to change it.
    b.append({s, QStringLiteral("msgOutputNames"), [this](const QString &t) {
                  outputNamesFormat_ = t;
                  useOutputNames(session_->targetNaming());
              }});
    b.append({s, QStringLiteral("msgFolderTreeKept"), [this](const QString &t) {
                  folderTreeWords_ = t;
                  useOutputNames(session_->targetNaming());
              }});
    keep("StringStartCaption", &texts_.StringStartCaption);
    keep("StringStopCaption", &texts_.StringStopCaption);
    // Besides being kept, the ready text becomes the current status text and is shown at once.
    b.append({s, QStringLiteral("msgStatusReady"), [this](const QString &t) {
                  texts_.msgStatusReady = t;
                  statusText_ = t;
                  showStatusLine();
              }});
    // The session holds its own copy of this format, so storing it in texts_ alone would leave the
    // session with the old wording.
    b.append({s, QStringLiteral("msgStatusRun"), [this](const QString &t) {
                  texts_.msgStatusRun = t;
                  session_->setRunStatusFormat(t);
              }});
    b.append({s, QStringLiteral("msgStatusRunMany"), [this](const QString &t) {
                  texts_.msgStatusRunMany = t;
                  session_->setRunManyStatusFormat(t);
              }});
    b.append({s, QStringLiteral("msgStatusRunOne"),
              [this](const QString &t) { session_->setRunOneStatusFormat(t); }});
    keep("msgClearAll", &texts_.msgClearAll);
    keep("msgFolderView", &texts_.msgFolderView);
    keep("msgResumeAsk", &texts_.msgResumeAsk);
    keep("msgFinishInfo", &texts_.msgFinishInfo);
    keep("msgInvalidTime", &texts_.msgInvalidTime);
    keep("msgOpenFilesCaption", &texts_.msgOpenFilesCaption);
    keep("msgOpenFilesSupported", &texts_.msgOpenFilesSupported);
    keep("msgOpenFilesAll", &texts_.msgOpenFilesAll);
    keep("msgOpenFilesFormat", &texts_.msgOpenFilesFormat);
    keep("msgBadOutputFolder", &texts_.msgBadOutputFolder);
    b.append({s, QStringLiteral("msgEmptyList"),
              [this](const QString &t) { jobListView_->setPlaceholderText(t); }});
    b.append({s, QStringLiteral("msgAuto"),
              [this](const QString &t) { ui_->settingsPanel->setAutoText(t); }});
    b.append({s, QStringLiteral("msgSameAsSource"),
              [this](const QString &t) { ui_->settingsPanel->setSameAsSourceText(t); }});
    keep("msgNoProfile", &texts_.msgNoProfile);
    keep("msgPaused", &texts_.msgPaused);
    keep("msgStatusPaused", &texts_.msgStatusPaused);
    keep("StringResumeCaption", &texts_.StringResumeCaption);
    // The pause text is stored in every case, but the action's caption changes only while the
    // session is not paused. During a pause the action keeps the caption it has.
    b.append({s, QStringLiteral("ActionPause"), [this](const QString &t) {
                  texts_.StringPauseCaption = t;
                  if (!session_->IsPaused())
                      ui_->pauseAction->setText(t);
              }});

    // What a screen reader calls the controls that have no label of their
    // own beside them (the fields with one have it as their buddy).
    const auto nameFrom = [&](const char *key, QWidget *control) {
        b.append({s, QString::fromLatin1(key),
                  [control](const QString &t) { control->setAccessibleName(t); }});
    };
    nameFrom("AccessibleListViewFiles", ui_->fileList);
    // The key is the name of the visible label beside the control, so one entry in the file serves
    // both as that label's caption and as the accessible name of the text next to it.
    nameFrom("labelCurrentDecrption", ui_->currentInfoLabel);
    nameFrom("labelCurrentProgress", ui_->progressBar);
    // The format list belongs to the settings panel and is found by object name. It must exist
    // under that name, since the setter uses the pointer directly.
    nameFrom("GroupBoxFormat",
             ui_->settingsPanel->findChild<QComboBox *>(QStringLiteral("ComboBoxFormatSelect")));

    // What the media column and its tooltip say.
    const QList<std::pair<const char *, QString JobListModel::MediaTexts::*>> media = {
        {"msgMediaAudio", &JobListModel::MediaTexts::audio},
        {"msgMediaUnreadable", &JobListModel::MediaTexts::unreadable},
        {"msgMediaCannotRead", &JobListModel::MediaTexts::cannotRead},
        {"msgMediaLength", &JobListModel::MediaTexts::length},
        {"msgMediaPicture", &JobListModel::MediaTexts::picture},
    };
    for (const auto &[key, field] : media) {
        // Each setter fills one member of mediaTexts_ and sends the whole set to the list. The
        // members set earlier stay in mediaTexts_, so no call wipes out the words before it.
        b.append({s, QString::fromLatin1(key), [this, field](const QString &t) {
                      mediaTexts_.*field = t;
                      jobList_->setMediaTexts(mediaTexts_);
                  }});
    }

    b.append({s, QStringLiteral("msgMediaProbeStopped"), [this](const QString &t) {
                  MediaProbe::Texts texts;
                  texts.readerStopped = t;
                  mediaProbe_->setTexts(texts);
              }});

    // Each job's state in the list, and the time left.
    for (const auto &[key, status] : JobListModel::StatusCaptionKeys()) {
        // The status is captured by value with its key, so each setter changes the caption of one
        // state only.
        b.append({s, QString::fromLatin1(key),
                  [this, status](const QString &t) { jobList_->setStatusCaption(status, t); }});
    }
    const QList<std::pair<const char *, QString JobListModel::StateTexts::*>> stateWords = {
        {"msgJobPaused", &JobListModel::StateTexts::paused},
        {"msgJobOutput", &JobListModel::StateTexts::output},
    };
    for (const auto &[key, field] : stateWords) {
        // Works as for the media texts: one word changes in stateTexts_, then the complete set
        // goes to the list.
        b.append({s, QString::fromLatin1(key), [this, field](const QString &t) {
                      stateTexts_.*field = t;
                      jobList_->setStateTexts(stateTexts_);
                  }});
    }
    // This is a reference to the session's own texts, not a copy. The entries below write straight
    // into the session, so no setter call is needed to hand the words over.
    SessionTexts &words = session_->texts();
    for (const auto &[key, field] : SessionTexts::LanguageKeys())
        keep(key, &(words.*field));
    // The unit words sit in a nested member, which a pointer to a member of SessionTexts cannot
    // reach, so they are bound by plain address.
    const QList<std::pair<const char *, QString *>> sessionTexts = {
        {"TimeUnitHours", &words.units.hours},
        {"TimeUnitMinutes", &words.units.minutes},
        {"TimeUnitSeconds", &words.units.seconds},
    };
    for (const auto &[key, field] : sessionTexts)
        keep(key, field);
    return b;
}
