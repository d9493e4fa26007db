#pragma once

#include "profilelibrary.h"
#include "engine/tvideoprofile.h"

#include <QString>
#include <QWidget>

#include <array>
#include <utility>

class QComboBox;
class QGroupBox;
class QLabel;

// Fills one setting box from a profile's option group: the choices (cut at
// ";", empty ones dropped, "-1" shown as autoText), the last choice equal to
// the default selected, else the default as the text of an editable box (a
// pick-only box then shows nothing), and the enabled flag. Whatever the user
// had picked or typed is replaced. Each item carries the value the engine
// takes ("auto" for "-1") as its data, whatever its shown text.
void FillSettingBox(QComboBox *box, const QString &defaultValue, const QString &choices,
                    bool enabled, const QString &autoText = QStringLiteral("auto"));

// What a setting box hands to the engine: the data of the item whose text
// the box shows (selected or typed), else the text typed in it.
QString SettingBoxValue(const QComboBox *box);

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
    // while one runs; afterwards each box is enabled as its profile says.
    void SetEditingEnabled(bool enabled);

    // The word shown for the engine's automatic choice (the engine is
    // handed "auto" whatever the word).
    void setAutoText(const QString &text);
    // The word every box shows for a profile that copies the streams
    // (TVideoProfile::CopiesStreams): nothing is chosen, all stays the
    // source's. The engine is still handed "copy" and "auto".
    void setSameAsSourceText(const QString &text);

    // The choice kept in the settings file (the profile by its file name and
    // the nine settings) comes back after the profiles are listed: a profile
    // that is gone leaves the first one; a kept setting that the profile no
    // longer offers stays only where the box takes typing, else the profile's
    // default stands. Returns the fault when the kept profile cannot be read
    // (the first stays chosen), else an empty text.
    QString RestoreChoice();
    // Keeps the chosen profile and settings in the settings file (only the
    // keys that changed are written). Throws TaviroError when the file cannot
    // be written.
    void SaveChoice() const;

signals:
    void profileFailed(const QString &error);
    // The user chose another format or setting: time to keep the choice.
    void choiceChanged();

private:
    void createControls();
    // The eight boxes a profile fills, each with its option group.
    std::array<std::pair<QComboBox *, const ProfileOption *>, 8> profileBoxes() const;
    // The nine boxes in the order of the settings file's keys.
    std::array<QComboBox *, 9> settingBoxes() const;
    // The aspect box and the words of a copying profile's boxes, after a
    // profile is filled in or a word changes.
    void showProfileKind();

    ProfileLibrary library_;
    TVideoProfile videoProfile_;
    QString profilePath_; // the file of videoProfile_
    QString autoText_ = QStringLiteral("auto");
    QString sameAsSourceText_ = QStringLiteral("as source");
    bool editing_ = true;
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
