#pragma once

#include <QStringList>

#include <functional>

class QWidget;

// Opens the "Open video files" dialog over parent and returns at once:
// several files at once, the supported files filter first. onChosen gets the
// chosen paths in the dialog's order once the user accepts them; a cancelled
// dialog calls nothing. The dialog is parent's child (object name
// JobFileDialog) and goes once answered.
void OpenJobFileDialog(QWidget *parent, std::function<void(const QStringList &)> onChosen);
