// The main window's texts from the interface language file.
#include "tfrmmain.h"

#include "tfrmcommon.h"
#include "tfrmhelpdialog.h"
#include "base/apptitle.h"
#include "conversion/conversionsession.h"
#include "conversion/tfrmoverwrite.h"
#include "conversion/tfrmunsupportformat.h"
#include "jobs/joblistmodel.h"
#include "jobs/settingspanel.h"
#include "jobs/tfrmbatchadd.h"
#include "jobs/tfrmdirectory.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>

void TfrmMain::LoadLanguage(const QString &languageFile)
{
    ApplyLanguageBindings(IniDocument::fromFile(languageFile, common_.FileCodePage()),
                          AllLanguageBindings());
    if (helpDialog_)
        helpDialog_->update();
}

LanguageBindings TfrmMain::AllLanguageBindings()
{
    LanguageBindings all;
    all.append({QStringLiteral("App"), QStringLiteral("Title"),
                [](const QString &t) { SetAppTitle(t); }});
    all += languageBindings();
    const QList<LanguageTarget *> dialogs = {directoryDialog_, batchAddDialog_, overwriteDialog_,
                                             unsupportedFormatDialog_, helpDialog_};
    for (LanguageTarget *dialog : dialogs) {
        if (dialog)
            all += dialog->languageBindings();
    }
    return all;
}

LanguageBindings TfrmMain::languageBindings()
{
    const QString s = QStringLiteral("frmMain");
    LanguageBindings b;
    const auto caption = [&](const char *key, auto *control) {
        b.append({s, QString::fromLatin1(key), [control](const QString &t) {
                      if constexpr (std::is_base_of_v<QGroupBox, std::remove_pointer_t<decltype(control)>>
                                    || std::is_base_of_v<QMenu, std::remove_pointer_t<decltype(control)>>)
                          control->setTitle(t);
                      else
                          control->setText(t);
                  }});
    };
    const auto keep = [&](const char *key, QString *field) {
        b.append({s, QString::fromLatin1(key), [field](const QString &t) { *field = t; }});
    };

    b.append({s, QStringLiteral("Caption"), [this](const QString &t) { setWindowTitle(t); }});
    caption("ActionFileAdd", fileAddAction_);
    caption("ActionFileBatchAdd", fileBatchAddAction_);
    caption("ActionConvertNow", convertNowAction_);
    caption("ActionFileDelete", fileDeleteAction_);
    caption("ActionFileClearAll", fileClearAllAction_);
    caption("ActionFileMoveUp", fileMoveUpAction_);
    caption("ActionFileMoveDown", fileMoveDownAction_);
    caption("ActionExit", exitAction_);
    caption("ActionSetDirectory", setDirectoryAction_);
    for (int column = 0; column < 3; ++column) {
        b.append({s, QStringLiteral("ListViewItem%1").arg(column), [this, column](const QString &t) {
                      if (auto *model = qobject_cast<JobListModel *>(fileList_->model()))
                          model->setColumnCaption(column, t);
                  }});
    }
    caption("groupBoxStatus", statusBox_);
    caption("groupBoxSettings", settingsPanel_->findChild<QGroupBox *>(QStringLiteral("groupBoxSettings")));
    caption("groupBoxSettingsVideo", settingsPanel_->findChild<QGroupBox *>(QStringLiteral("GroupBoxSettingsVideo")));
    caption("groupBoxSettingsAudio", settingsPanel_->findChild<QGroupBox *>(QStringLiteral("GroupBoxSettingsAudio")));
    caption("groupBoxOutput", outputBox_);
    caption("groupBoxFormat", settingsPanel_->findChild<QGroupBox *>(QStringLiteral("GroupBoxFormat")));
    caption("LabelEditItemFile", editItemFileLabel_);
    caption("LabelFileStartTime", startTimeLabel_);
    caption("LabelFileDuration", durationLabel_);
    caption("LabelEditItemMinutes", minutesLabel_);
    caption("ButtonEditItemOK", editItemOkButton_);
    caption("ButtonEditItemCancel", editItemCancelButton_);
    caption("labelCurrentDecrption", currentDescriptionLabel_);
    caption("labelCurrentProgress", currentProgressLabel_);
    caption("labelOutput", outputLabel_);
    caption("labelVideoCodec", settingsPanel_->findChild<QLabel *>(QStringLiteral("labelVideoCodec")));
    caption("labelVideoBitrate", settingsPanel_->findChild<QLabel *>(QStringLiteral("labelVideoBitrate")));
    caption("labelFrameRate", settingsPanel_->findChild<QLabel *>(QStringLiteral("labelFrameRate")));
    caption("labelVideoSize", settingsPanel_->findChild<QLabel *>(QStringLiteral("labelVideoSize")));
    caption("labelAudioCodec", settingsPanel_->findChild<QLabel *>(QStringLiteral("labelAudioCodec")));
    caption("labelAudioBitrate", settingsPanel_->findChild<QLabel *>(QStringLiteral("labelAudioBitrate")));
    caption("labelSampleRate", settingsPanel_->findChild<QLabel *>(QStringLiteral("labelSampleRate")));
    caption("labelChannel", settingsPanel_->findChild<QLabel *>(QStringLiteral("labelChannel")));
    caption("LabelVideoAspect", settingsPanel_->findChild<QLabel *>(QStringLiteral("LabelVideoAspect")));
    keep("StringStartCaption", &texts_.StringStartCaption);
    keep("StringStopCaption", &texts_.StringStopCaption);
    b.append({s, QStringLiteral("msgStatusReady"), [this](const QString &t) {
                  texts_.msgStatusReady = t;
                  currentInfoLabel_->setText(t);
                  currentInfoLabel_->setToolTip(t);
              }});
    b.append({s, QStringLiteral("msgStatusRun"), [this](const QString &t) {
                  texts_.msgStatusRun = t;
                  session_->setRunStatusFormat(t);
              }});
    keep("msgClearAll", &texts_.msgClearAll);
    keep("msgFolderView", &texts_.msgFolderView);
    keep("msgFinishInfo", &texts_.msgFinishInfo);
    keep("msgInvalidTime", &texts_.msgInvalidTime);
    keep("msgNoProfile", &texts_.msgNoProfile);
    caption("N_1", fileMenu_);
    caption("N_Skin", skinMenu_);
    caption("N_Tools", toolsMenu_);
    caption("N_Help", helpMenu_);
    for (int i = 0; i < skinActions_.size(); ++i) {
        QAction *item = skinActions_.at(i);
        b.append({s, QStringLiteral("N_Skin%1").arg(i + 1),
                  [item](const QString &t) { item->setText(t); }});
    }
    caption("N_OtherProducts", otherProductsMenu_);
    for (int i = 0; i < productActions_.size(); ++i) {
        QAction *item = productActions_.at(i);
        b.append({s, QStringLiteral("N_Product%1").arg(i + 1),
                  [item](const QString &t) { item->setText(t); }});
    }
    caption("N_LocalHelp", localHelpAction_);
    caption("N_HomePage", homePageAction_);
    caption("N_Support", supportAction_);
    caption("N_FeedBack", feedBackAction_);
    caption("N_Update", updateAction_);
    return b;
}
