#pragma once

#include <QString>

// The start and duration fields of the job edit panel take a time h:mm:ss or
// hh:mm:ss: the first hour digit may stay empty, minutes and seconds are
// required, "_" marks an empty place. In Qt's mask letters "0" is the optional
// digit and "9" the required one.
inline constexpr const char *kTimeInputMask = "09:99:99;_";

// A row's time text as the masked field takes it: a missing first hour digit
// becomes the mask's empty place, so "0:00:00" shows as "_0:00:00".
QString TimeTextToMaskText(const QString &text);

// What a field's text stores into the row: trimmed of blanks.
QString StoredStartText(const QString &fieldText);
// The same for the duration, where "00:00:00" means none (empty).
QString StoredDurationText(const QString &fieldText);

// The duration field takes digits and Backspace; other typed characters are
// dropped. Keys that type nothing (moving, Tab, Escape, shortcuts) pass.
bool DurationKeyAccepted(const QString &typedText);
