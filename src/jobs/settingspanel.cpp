#include "settingspanel.h"

#include "settingbox.h"
#include "base/dialogframe.h"
#include "base/errors.h"
#include "base/formattext.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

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

SettingsPanel::SettingsPanel(ProfileLibrary library, QWidget *parent)
    : QWidget(parent), library_(std::move(library))
{
    setObjectName(QStringLiteral("settingsPanel"));
    createControls();
    // Only the user's picks reload a profile; filling the list does not.
    connect(formatBox_, &QComboBox::activated, this, &SettingsPanel::ComboBoxFormatSelectChange);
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
        QComboBox **boxOut;
    };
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
        const int boxWidth = row.frame->width() - labelWidth - 14;
        auto *label = PlaceControl<QLabel>(row.frame, row.label, {6, y, labelWidth - 2, rowHeight},
                                           row.caption);
        *row.boxOut = PlaceControl<QComboBox>(row.frame, row.box, {6 + labelWidth, y, boxWidth, rowHeight});
        // The label names its box to a screen reader.
        label->setBuddy(*row.boxOut);
        (*row.boxOut)->setEditable(row.editable);
    }
    aspectBox_->addItems({QStringLiteral("auto"), QStringLiteral("4:3"), QStringLiteral("16:9")});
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
        videoProfile_ = LoadLibraryProfile(library_, path);
    } catch (const TaviroError &e) {
        return e.text();
    }
    const TVideoProfile &p = videoProfile_;
    const std::pair<QComboBox *, const ProfileOption &> boxes[] = {
        {videoCodecBox_, p.VideoCodecs()},     {videoBitrateBox_, p.VideoBitrates()},
        {frameRateBox_, p.FrameRates()},       {videoSizeBox_, p.FrameSizes()},
        {audioCodecBox_, p.AudioCodecs()},     {audioBitrateBox_, p.AudioBitrates()},
        {sampleRateBox_, p.SampleRates()},     {channelBox_, p.ChannelCounts()},
    };
    for (const auto &[box, option] : boxes)
        FillSettingBox(box, option.Default, option.Choices, option.Enabled);
    outputFormatName_ = p.FormatName();
    outputExtension_ = p.Extension();
    return {};
}

void SettingsPanel::ComboBoxFormatSelectChange()
{
    const QString fault = ActionChangeProfileExecute();
    if (!fault.isEmpty())
        emit profileFailed(fault);
}

bool SettingsPanel::HasProfiles() const
{
    return formatBox_->count() > 0;
}

ChosenSettings SettingsPanel::chosenSettings() const
{
    ChosenSettings chosen;
    chosen.boxes = {videoCodecBox_->currentText(),  videoBitrateBox_->currentText(),
                    frameRateBox_->currentText(),   videoSizeBox_->currentText(),
                    aspectBox_->currentText(),      audioCodecBox_->currentText(),
                    audioBitrateBox_->currentText(), sampleRateBox_->currentText(),
                    channelBox_->currentText()};
    chosen.outputFormatName = outputFormatName_;
    chosen.outputExtension = outputExtension_;
    chosen.hasVideo = videoProfile_.HasVideo();
    return chosen;
}

void SettingsPanel::SetEditingEnabled(bool enabled)
{
    for (QComboBox *box : {formatBox_, videoCodecBox_, videoBitrateBox_, frameRateBox_,
                           videoSizeBox_, audioCodecBox_, audioBitrateBox_, sampleRateBox_,
                           channelBox_, aspectBox_})
        box->setEnabled(enabled);
}
