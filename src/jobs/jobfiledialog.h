#pragma once

#include "supportedfiles.h"

#include <QStringList>

#include <functional>

class QWidget;

// The Add dialog's words in the interface language.
struct JobFileDialogTexts {
    QString caption = QStringLiteral("Open video files");
    JobFileFilterNames filterNames;
};

// Opens the "Open video files" dialog over parent and returns at once:
// several files at once, the supported files filter first, showing
// startFolder (when it is a folder; else the dialog's own choice). onChosen
// gets the chosen paths in the dialog's order and the folder the dialog
// showed once the user accepts them; a cancelled dialog calls nothing. The
// dialog is parent's child (object name JobFileDialog) and goes once answered.
void OpenJobFileDialog(QWidget *parent, const JobFileDialogTexts &texts,
                       const QString &startFolder,
                       std::function<void(const QStringList &, const QString &)> onChosen);
