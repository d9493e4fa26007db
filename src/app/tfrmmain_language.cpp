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
    if (frmHelpDialog)
        frmHelpDialog->update();
}

LanguageBindings TfrmMain::AllLanguageBindings()
{
    LanguageBindings all;
    all.append({QStringLiteral("App"), QStringLiteral("Title"),
                [](const QString &t) { SetAppTitle(t); }});
    all += languageBindings();
    const QList<LanguageTarget *> dialogs = {FrmDirectory, FrmBatchAdd, frmOverWrite,
                                             frmUnSupportFormat, frmHelpDialog};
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
    caption("ActionFileAdd", ActionFileAdd);
    caption("ActionFileBatchAdd", ActionFileBatchAdd);
    caption("ActionConvertNow", ActionConvertNow);
    caption("ActionFileDelete", ActionFileDelete);
    caption("ActionFileClearAll", ActionFileClearAll);
    caption("ActionFileMoveUp", ActionFileMoveUp);
    caption("ActionFileMoveDown", ActionFileMoveDown);
    caption("ActionExit", ActionExit);
    caption("ActionSetDirectory", ActionSetDirectory);
    for (int column = 0; column < 3; ++column) {
        b.append({s, QStringLiteral("ListViewItem%1").arg(column), [this, column](const QString &t) {
                      if (auto *model = qobject_cast<JobListModel *>(listViewFiles->model()))
                          model->setColumnCaption(column, t);
                  }});
    }
    caption("groupBoxStatus", groupBoxStatus);
    caption("groupBoxSettings", settingsPanel_->findChild<QGroupBox *>(QStringLiteral("groupBoxSettings")));
    caption("groupBoxSettingsVideo", settingsPanel_->findChild<QGroupBox *>(QStringLiteral("GroupBoxSettingsVideo")));
    caption("groupBoxSettingsAudio", settingsPanel_->findChild<QGroupBox *>(QStringLiteral("GroupBoxSettingsAudio")));
    caption("groupBoxOutput", groupBoxOutput);
    caption("groupBoxFormat", settingsPanel_->findChild<QGroupBox *>(QStringLiteral("GroupBoxFormat")));
    caption("LabelEditItemFile", LabelEditItemFile);
    caption("LabelFileStartTime", LabelFileStartTime);
    caption("LabelFileDuration", LabelFileDuration);
    caption("LabelEditItemMinutes", LabelEditItemMinutes);
    caption("ButtonEditItemOK", ButtonEditItemOK);
    caption("ButtonEditItemCancel", ButtonEditItemCancel);
    caption("labelCurrentDecrption", labelCurrentDecrption);
    caption("labelCurrentProgress", labelCurrentProgress);
    caption("labelOutput", labelOutput);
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
                  labelCurrentInfo->setText(t);
                  labelCurrentInfo->setToolTip(t);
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
    caption("N_1", N_1);
    caption("N_Skin", N_Skin);
    caption("N_Tools", N_Tools);
    caption("N_Help", N_Help);
    for (int i = 0; i < N_SkinItems.size(); ++i) {
        QAction *item = N_SkinItems.at(i);
        b.append({s, QStringLiteral("N_Skin%1").arg(i + 1),
                  [item](const QString &t) { item->setText(t); }});
    }
    caption("N_OtherProducts", N_OtherProducts);
    for (int i = 0; i < N_ProductItems.size(); ++i) {
        QAction *item = N_ProductItems.at(i);
        b.append({s, QStringLiteral("N_Product%1").arg(i + 1),
                  [item](const QString &t) { item->setText(t); }});
    }
    caption("N_LocalHelp", N_LocalHelp);
    caption("N_HomePage", N_HomePage);
    caption("N_Support", N_Support);
    caption("N_FeedBack", N_FeedBack);
    caption("N_Update", N_Update);
    return b;
}
