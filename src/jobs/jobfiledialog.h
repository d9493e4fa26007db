#pragma once

#include <QStringList>

class QWidget;

// The "Open video files" dialog: several files at once, the supported files
// filter first. Returns the chosen paths in the dialog's order, empty when
// cancelled.
QStringList ChooseJobFiles(QWidget *parent);
