#pragma once

#include <QString>

// The application title from the language file: the caption of the program's
// own message boxes. Kept apart from QGuiApplication::applicationDisplayName,
// which some platforms append to every window caption.
QString AppTitle();
void SetAppTitle(const QString &title);
