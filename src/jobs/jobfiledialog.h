#pragma once

#include "supportedfiles.h"
#include "base/settings.h"

#include <QStringList>

#include <functional>

class QWidget;

// The Add dialog's words in the interface language.
struct JobFileDialogTexts {
    QString caption = QStringLiteral("Open video files");
    JobFileFilterNames filterNames;
};

// Opens the "Open video files" dialog over parent and returns at once:
// several files at once, the supported files filter first, showing the
// folder files were last added from (kept in settings; when it is no folder
// any more, the dialog's own choice). onChosen gets the chosen paths in the
// dialog's order once the user accepts them, and the folder shown is kept
// for the next time (a failed write is told and costs only that); a
// cancelled dialog calls nothing. The dialog is parent's child (object name
// JobFileDialog) and goes once answered.
void OpenJobFileDialog(QWidget *parent, const JobFileDialogTexts &texts, Settings settings,
                       std::function<void(const QStringList &)> onChosen);
