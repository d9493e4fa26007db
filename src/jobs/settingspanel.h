#pragma once

#include "profilelibrary.h"
#include "engine/tvideoprofile.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;

// Fills one setting box from a profile's option group: the choices (cut at
// ";", empty ones dropped, "-1" shown as "auto"), the last choice equal to the
// default selected, else the default as the text of an editable box (a
// pick-only box then shows nothing), and the enabled flag. Whatever the user
// had picked or typed is replaced.
void FillSettingBox(QComboBox *box, const QString &defaultValue, const QString &choices,
                    bool enabled);

// The output format box and the nine setting boxes, with their labels and
// frames. Lists the profiles, fills the boxes from the one chosen and hands
// out the chosen settings. The user's pick of a format reloads its profile;
// a profile that cannot be read is reported through profileFailed and the
// panel keeps what it showed.
class SettingsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPanel(ProfileLibrary library, QWidget *parent = nullptr);

    // Lists the profiles in the format box and selects the first. A profile
    // that cannot be read is left out and the others are offered; returns
    // the faults of all of them in one text, each naming its file (empty
    // when every profile loaded).
    QString ActionLoadProfileExecute();
    // Loads the profile of the format box's current entry and fills the
    // boxes from it. Returns the fault when it cannot be read (the panel then
    // keeps the profile and the boxes it had), else an empty text.
    QString ActionChangeProfileExecute();
    // The user picked a format.
    void ComboBoxFormatSelectChange();

    // False when no profile could be listed: nothing can be converted then.
    bool HasProfiles() const;
    // The profile in use; the run reads its video flag.
    const TVideoProfile &videoProfile() const { return videoProfile_; }
    const QString &OutputFormatName() const { return outputFormatName_; }
    const QString &OutputExtension() const { return outputExtension_; }
    ChosenSettings chosenSettings() const;

    // The format box and the nine setting boxes follow the engine: disabled
    // while one runs, all enabled again afterwards.
    void SetEditingEnabled(bool enabled);

signals:
    void profileFailed(const QString &error);

private:
    void createControls();

    ProfileLibrary library_;
    TVideoProfile videoProfile_;
    QString outputFormatName_;
    QString outputExtension_;

    QGroupBox *formatGroup_ = nullptr;
    QComboBox *formatBox_ = nullptr;
    QGroupBox *settingsGroup_ = nullptr;
    QGroupBox *videoGroup_ = nullptr;
    QGroupBox *audioGroup_ = nullptr;
    QComboBox *videoCodecBox_ = nullptr;
    QComboBox *videoBitrateBox_ = nullptr;
    QComboBox *frameRateBox_ = nullptr;
    QComboBox *videoSizeBox_ = nullptr;
    QComboBox *aspectBox_ = nullptr;
    QComboBox *audioCodecBox_ = nullptr;
    QComboBox *audioBitrateBox_ = nullptr;
    QComboBox *sampleRateBox_ = nullptr;
    QComboBox *channelBox_ = nullptr;
};
