#pragma once

#include <QString>

class QComboBox;

// Fills one setting box from a profile's option group: the choices (cut at
// ";", empty ones dropped, "-1" shown as "auto"), the last choice equal to the
// default selected, else the default as the text of an editable box (a
// pick-only box then shows nothing), and the enabled flag. Whatever the user
// had picked or typed is replaced.
void FillSettingBox(QComboBox *box, const QString &defaultValue, const QString &choices,
                    bool enabled);
