#include "settingspanel.h"

#include "settingbox.h"
#include "base/formattext.h"

#include <QComboBox>

void FillSettingBox(QComboBox *box, const QString &defaultValue, const QString &choices,
                    bool enabled)
{
    const SettingBoxContent content =
        MakeSettingBoxContent(defaultValue, SplitText(choices, u";"));
    box->clear();
    box->addItems(content.items);
    // A pick-only box selects its first item by itself; the profile decides.
    box->setCurrentIndex(content.selected);
    if (content.selected < 0 && box->isEditable())
        box->setEditText(content.text);
    box->setEnabled(enabled);
}
