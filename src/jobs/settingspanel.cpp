/*
 * Shows the profile list and nine setting boxes, and turns what they show into the settings of a
 * job. Choosing a profile loads its file, refills eight boxes from its options and then adapts the
 * wording to whether it copies streams; the aspect box is the panel's own. Each box item carries
 * its value as data beside the shown text, so texts can be translated or replaced while reading,
 * saving and restoring go by the value. RestoreChoice needs the list that ActionLoadProfileExecute
 * fills. An empty profilePath_ means that no profile has been loaded yet.
 */
#include "settingspanel.h"

#include "settingbox.h"
#include "base/dialogframe.h"
#include "base/errors.h"
#include "base/formattext.h"
#include "base/settings.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// The value, not the shown word. It must stay the same text that MakeSettingBoxContent puts in
// place of "-1", or the items would no longer be recognised as automatic.
const QString kAutoValue = QStringLiteral("auto");

} // namespace

// Each item gets its value as data and only its text is translated. Choices "-1;25;30" with
// default "25" give the values "auto", "25" and "30" with the second selected; default "50"
// selects none and is shown as text if the box is editable.
void FillSettingBox(QComboBox *box, const QString &defaultValue, const QString &choices,
                    bool enabled, const QString &autoText)
{
    const SettingBoxContent content =
        MakeSettingBoxContent(defaultValue, SplitText(choices, u";"));
    box->clear();
    for (const QString &item : content.items)
        box->addItem(item == kAutoValue ? autoText : item, item);
    // A pick-only box selects its first item by itself; the profile decides.
    box->setCurrentIndex(content.selected);
    if (content.selected < 0 && box->isEditable())
        box->setEditText(content.text);
    box->setEnabled(enabled);
}

QString SettingBoxValue(const QComboBox *box)
{
    // A typed text that reads as an item (the word for "auto", say) is that item.
    int index = box->currentIndex();
    // Typing leaves the current index where it was, so the index counts only while its text still
    // matches. It is tried before the text search because a copying profile gives all items the
    // same text, and a search would then return the first item's value whatever is selected.
    if (index < 0 || box->itemText(index) != box->currentText())
        index = box->findText(box->currentText());
    if (index >= 0) {
        const QVariant value = box->itemData(index);
        // The empty items that createControls adds carry no data; for them the shown text is the
        // value.
        if (value.isValid())
            return value.toString();
    }
    return box->currentText();
}

SettingsPanel::SettingsPanel(ProfileLibrary library, QWidget *parent)
    : QWidget(parent), library_(std::move(library))
{
    setObjectName(QStringLiteral("settingsPanel"));
    // Must come before the connections, which need the boxes and their line edits to exist.
    createControls();
    // Only the user's picks reload a profile; filling the list does not.
    connect(formatBox_, &QComboBox::activated, this, &SettingsPanel::ComboBoxFormatSelectChange);
    // A pick, or the end of typing, is a choice to keep.
    for (QComboBox *box : settingBoxes()) {
        connect(box, &QComboBox::activated, this, &SettingsPanel::choiceChanged);
        if (box->isEditable())
            connect(box->lineEdit(), &QLineEdit::editingFinished, this, &SettingsPanel::choiceChanged);
    }
}

void SettingsPanel::createControls()
{
    // The panel spans the format frame and, below it, the settings frame;
    // its owner may give it more width, never less.
    setMinimumSize(463, 177);
    setMaximumHeight(177);
    resize(463, 177);
    formatGroup_ = PlaceControl<QGroupBox>(this, "GroupBoxFormat", {1, 0, 462, 41},
                                    QStringLiteral("输出格式"));
    formatBox_ = PlaceControl<QComboBox>(formatGroup_, "ComboBoxFormatSelect", {8, 15, 446, 21});

    settingsGroup_ = PlaceControl<QGroupBox>(this, "groupBoxSettings", {0, 43, 463, 134},
                                      QStringLiteral("设置"));
    videoGroup_ = PlaceControl<QGroupBox>(settingsGroup_, "GroupBoxSettingsVideo", {6, 14, 238, 115},
                                   QStringLiteral("视频选项"));
    audioGroup_ = PlaceControl<QGroupBox>(settingsGroup_, "GroupBoxSettingsAudio", {249, 14, 208, 115},
                                   QStringLiteral("音频选项"));
    // One row per setting: its label and its box, top to bottom in each frame.
    struct Row {
        QGroupBox *frame;
        const char *label;
        QString caption;
        const char *box;
        bool editable;
        // Points at the panel's member for this box, so the loop below can store the box it
        // creates there.
        QComboBox **boxOut;
    };
    // The order within a frame is the order on screen, since each row's position comes from
    // counting the rows of its frame.
    const Row rows[] = {
        {videoGroup_, "labelVideoCodec", QStringLiteral("Video Codec"), "ComboBoxVideoCodec",
         false, &videoCodecBox_},
        {videoGroup_, "labelVideoBitrate", QStringLiteral("Video Bitrate"),
         "comboBoxVideoBitrate", true, &videoBitrateBox_},
        {videoGroup_, "labelFrameRate", QStringLiteral("Frame Rate"), "comboBoxFrameRate", true,
         &frameRateBox_},
        {videoGroup_, "labelVideoSize", QStringLiteral("Video Size"), "comboBoxVideoSize", true,
         &videoSizeBox_},
        {videoGroup_, "LabelVideoAspect", QStringLiteral("Aspect"), "ComboBoxAspect", false,
         &aspectBox_},
        {audioGroup_, "labelAudioCodec", QStringLiteral("Audio Codec"), "ComboBoxAudioCodec",
         false, &audioCodecBox_},
        {audioGroup_, "labelAudioBitrate", QStringLiteral("Audio Bitrate"),
         "comboBoxAudioBitrate", true, &audioBitrateBox_},
        {audioGroup_, "labelSampleRate", QStringLiteral("Sample Rate"), "comboBoxSampleRate",
         true, &sampleRateBox_},
        {audioGroup_, "labelChannel", QStringLiteral("Channel"), "comboBoxChannel", false,
         &channelBox_},
    };
    const int rowTop = 15, rowStep = 19, rowHeight = 19;
    int videoRow = 0, audioRow = 0;
    for (const Row &row : rows) {
        const bool video = row.frame == videoGroup_;
        const int index = video ? videoRow++ : audioRow++;
        const int y = rowTop + index * rowStep;
        const int labelWidth = video ? 82 : 80;
        // The 14 pixels are 6 left of the label and 8 right of the box: a video box is 238 - 82 -
        // 14 = 142 wide, starts at 88 and ends at 230. The fifth video row starts at 15 + 4 * 19 =
        // 91 and ends at 110, inside the frame's 115.
        const int boxWidth = row.frame->width() - labelWidth - 14;
        auto *label = PlaceControl<QLabel>(row.frame, row.label, {6, y, labelWidth - 2, rowHeight},
                                           row.caption);
        *row.boxOut = PlaceControl<QComboBox>(row.frame, row.box, {6 + labelWidth, y, boxWidth, rowHeight});
        // The label names its box to a screen reader.
        label->setBuddy(*row.boxOut);
        (*row.boxOut)->setEditable(row.editable);
    }
    // Loading a profile does not refill this box, so its three items stay for the life of the
    // panel and only their texts change.
    for (const QString &aspect : {kAutoValue, QStringLiteral("4:3"), QStringLiteral("16:9")})
        aspectBox_->addItem(aspect, aspect);
    aspectBox_->setCurrentIndex(0);
    // Before the first profile is chosen these two hold one empty item.
    videoBitrateBox_->addItem(QString());
    frameRateBox_->addItem(QString());
}

QString SettingsPanel::ActionLoadProfileExecute()
{
    QStringList faults;
    for (const ListedProfile &profile : ListLibraryProfiles(library_, faults))
        formatBox_->addItem(ProfileItemText(profile.name, profile.extension), profile.path);
    if (HasProfiles()) {
        // Selecting by code does not emit activated, so the profile has to be loaded explicitly.
        // Its file is read again here, as the list kept only the path, and can therefore still
        // fail.
        formatBox_->setCurrentIndex(0);
        const QString fault = ActionChangeProfileExecute();
        if (!fault.isEmpty())
            faults << fault;
    }
    return faults.join(QStringLiteral("\n\n"));
}

QString SettingsPanel::ActionChangeProfileExecute()
{
    const QString path = formatBox_->currentData().toString();
    if (path.isEmpty())
        return {};
    try {
        // When loading throws, the assignment does not happen: the earlier profile, its path and
        // the contents of the boxes stay together as they were.
        videoProfile_ = LoadLibraryProfile(library_, path);
    } catch (const TaviroError &e) {
        return e.text();
    }
    profilePath_ = path;
    for (const auto &[box, option] : profileBoxes())
        FillSettingBox(box, option->Default, option->Choices, option->Enabled, autoText_);
    outputFormatName_ = videoProfile_.FormatName();
    outputExtension_ = videoProfile_.Extension();
    // Has to follow the filling, which gives the items their own texts again.
    showProfileKind();
    return {};
}

void SettingsPanel::showProfileKind()
{
    // Only the texts are replaced for a copying profile; the item data keeps the profile's values,
    // and SettingBoxValue goes on returning them.
    const bool copies = videoProfile_.CopiesStreams();
    if (copies) {
        // The aspect is the source's as well.
        aspectBox_->setCurrentIndex(aspectBox_->findData(kAutoValue));
        for (QComboBox *box : settingBoxes()) {
            for (int i = 0; i < box->count(); ++i)
                box->setItemText(i, sameAsSourceText_);
            // A word longer than a narrow box shows its start.
            if (box->lineEdit())
                box->lineEdit()->setCursorPosition(0);
        }
    } else {
        // Rebuilds the texts from the data, because a copying profile shown before may have
        // overwritten them and nothing else refills this box.
        for (int i = 0; i < aspectBox_->count(); ++i) {
            const QString value = aspectBox_->itemData(i).toString();
            aspectBox_->setItemText(i, value == kAutoValue ? autoText_ : value);
        }
    }
    aspectBox_->setEnabled(editing_ && !copies);
}

// Pairs each box with the option that fills it. The aspect box is missing because no option
// belongs to it, so callers treat it separately. The pointers refer to the profile now loaded; ask
// again after loading another.
std::array<std::pair<QComboBox *, const ProfileOption *>, 8> SettingsPanel::profileBoxes() const
{
    const TVideoProfile &p = videoProfile_;
    return {{
        {videoCodecBox_, &p.VideoCodecs()},     {videoBitrateBox_, &p.VideoBitrates()},
        {frameRateBox_, &p.FrameRates()},       {videoSizeBox_, &p.FrameSizes()},
        {audioCodecBox_, &p.AudioCodecs()},     {audioBitrateBox_, &p.AudioBitrates()},
        {sampleRateBox_, &p.SampleRates()},     {channelBox_, &p.ChannelCounts()},
    }};
}

// RestoreChoice and SaveChoice pair these boxes with kOutputSettings by position, so a change of
// order here would put stored values into the wrong boxes.
std::array<QComboBox *, 9> SettingsPanel::settingBoxes() const
{
    return {videoCodecBox_,   videoBitrateBox_, frameRateBox_,  videoSizeBox_, aspectBox_,
            audioCodecBox_,   audioBitrateBox_, sampleRateBox_, channelBox_};
}

void SettingsPanel::ComboBoxFormatSelectChange()
{
    const QString fault = ActionChangeProfileExecute();
    // A failed load changed no setting, so it is reported without choiceChanged.
    if (!fault.isEmpty())
        emit profileFailed(fault);
    else
        emit choiceChanged();
}

void SettingsPanel::setAutoText(const QString &text)
{
    autoText_ = text;
    for (QComboBox *box : settingBoxes()) {
        for (int i = 0; i < box->count(); ++i) {
            // Found by value, so it works whatever word is shown now and can be repeated for
            // another language.
            if (box->itemData(i).toString() == kAutoValue)
                box->setItemText(i, text);
        }
    }
    // The loop also renames the automatic items of a copying profile; this puts their "same as
    // source" text back.
    showProfileKind();
}

void SettingsPanel::setSameAsSourceText(const QString &text)
{
    sameAsSourceText_ = text;
    showProfileKind();
}

QString SettingsPanel::RestoreChoice()
{
    const Settings settings(IniFile(library_.configFile, library_.codePage));
    // Only the file name is kept, so the choice is still found when the profile folder has moved.
    const QString kept = settings.value(kOutputProfile);
    if (kept.isEmpty())
        return {};
    int index = -1;
    for (int i = 0; i < formatBox_->count() && index < 0; ++i) {
        if (QFileInfo(formatBox_->itemData(i).toString()).fileName() == kept)
            index = i;
    }
    if (index < 0)
        return {};
    if (index != formatBox_->currentIndex()) {
        // Remembered so that a failed load can put the list back on the profile whose settings the
        // boxes still hold. In that case none of the stored settings are applied.
        const int shown = formatBox_->currentIndex();
        formatBox_->setCurrentIndex(index);
        const QString fault = ActionChangeProfileExecute();
        if (!fault.isEmpty()) {
            formatBox_->setCurrentIndex(shown);
            return fault;
        }
    }
    // The settings belong to the profile they were chosen with.
    const std::array<QComboBox *, 9> boxes = settingBoxes();
    for (size_t i = 0; i < boxes.size(); ++i) {
        QComboBox *box = boxes[i];
        // Empty when nothing was stored for this box, which then keeps what it shows.
        const std::optional<QString> value = settings.stored(kOutputSettings[i]);
        // The aspect box is not in profileBoxes, so this first value stands for it; for the other
        // eight the loop replaces it with the option's Enabled. A stored value is not put into a
        // box the profile locks.
        bool offered = box == aspectBox_ && !videoProfile_.CopiesStreams();
        for (const auto &[profileBox, option] : profileBoxes()) {
            if (profileBox == box)
                offered = option->Enabled;
        }
        if (!value || !offered)
            continue;
        // Looks for the value rather than the text, so a stored "auto" is found in any language.
        const int item = box->findData(*value);
        if (item >= 0) {
            box->setCurrentIndex(item);
        } else if (box->isEditable()) {
            // The selection is cleared first because that also empties the edit text. A stored
            // "1500" that is no item thus comes back as typed text, while a pick-only box without
            // such an item keeps its selection.
            box->setCurrentIndex(-1);
            box->setEditText(*value);
        }
    }
    return {};
}

void SettingsPanel::SaveChoice() const
{
    // Without a loaded profile the boxes hold only their starting contents, which must not replace
    // the stored choice.
    if (profilePath_.isEmpty())
        return;
    const Settings settings(IniFile(library_.configFile, library_.codePage));
    const auto keep = [&settings](const Setting<QString> &setting, const QString &value) {
        // Compared with what is stored, so an unchanged value is not written again, while one
        // never stored is written even if it is the default.
        if (settings.stored(setting) != value)
            settings.setValue(setting, value);
    };
    // Taken from the profile that was loaded, not from the list's current item, so name and box
    // values belong together.
    keep(kOutputProfile, QFileInfo(profilePath_).fileName());
    const std::array<QComboBox *, 9> boxes = settingBoxes();
    for (size_t i = 0; i < boxes.size(); ++i)
        keep(kOutputSettings[i], SettingBoxValue(boxes[i]));
}

bool SettingsPanel::HasProfiles() const
{
    return formatBox_->count() > 0;
}

ChosenSettings SettingsPanel::chosenSettings() const
{
    ChosenSettings chosen;
    // The same order as in ProfileSettings; the texts are values such as "auto", not their
    // translations.
    chosen.boxes = {SettingBoxValue(videoCodecBox_),  SettingBoxValue(videoBitrateBox_),
                    SettingBoxValue(frameRateBox_),   SettingBoxValue(videoSizeBox_),
                    SettingBoxValue(aspectBox_),      SettingBoxValue(audioCodecBox_),
                    SettingBoxValue(audioBitrateBox_), SettingBoxValue(sampleRateBox_),
                    SettingBoxValue(channelBox_)};
    chosen.outputFormatName = outputFormatName_;
    chosen.outputExtension = outputExtension_;
    chosen.hasVideo = videoProfile_.HasVideo();
    return chosen;
}

void SettingsPanel::SetEditingEnabled(bool enabled)
{
    // Remembered because showProfileKind sets the aspect box again on a profile or language change
    // and must not unlock it while editing is off.
    editing_ = enabled;
    formatBox_->setEnabled(enabled);
    // Enabling does not override the profile: with editing on, a box whose option is disabled
    // stays locked, and so does the aspect of a copying profile.
    aspectBox_->setEnabled(enabled && !videoProfile_.CopiesStreams());
    // Before any profile is loaded the boxes are free, as they start.
    for (const auto &[box, option] : profileBoxes())
        box->setEnabled(enabled && (profilePath_.isEmpty() || option->Enabled));
}
