#pragma once

#include "base/filetext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class IniFile;

// One option group of a profile: the default value, the offered values
// separated by ";" ("-1" meaning automatic, shown as "auto") and whether the
// user may change the setting.
struct ProfileOption {
    QString Default;
    QString Choices;
    bool Enabled = false;

    friend bool operator==(const ProfileOption &, const ProfileOption &) = default;
};

// Separates the fields of a plain profile line; a line without it is
// enciphered.
inline constexpr char kProfileFieldSeparator[] = "[QUENSAR]";
inline constexpr int kProfileFieldCount = 14;
// The codec of a profile that copies the source's streams as they are.
inline constexpr char kCopyCodec[] = "copy";
// A profile line is a few hundred bytes; anything far longer is not a profile
// and is refused instead of being read into memory whole.
inline constexpr qsizetype kMaxProfileLineBytes = 1024 * 1024;

// Cuts text at every occurrence of separator, empty parts kept: always one
// part more than there are separators.
QStringList SplitFields(const QString &text, const QString &separator);

// "0" is false, any other text (the empty one too) is true.
bool ProfileFlag(const QString &text);

// The passphrase of enciphered profiles: [profile] passphrase of config.ini,
// read afresh at every call. Empty when the key is missing.
QByteArray ReadProfilePassphrase(const IniFile &config);

// One output profile: a file of one line, 14 fields separated by
// "[QUENSAR]", plain or enciphered.
class TVideoProfile
{
public:
    // Reads the file's first line, deciphers it when it is not plain (with a
    // key derived from passphrase for this read alone) and replaces all 14
    // fields. The line is UTF-8 when its bytes are valid UTF-8, else in the
    // code page given (profiles made on Windows). A load that fails throws
    // TaviroError naming the file and changes nothing; only regular files
    // are read.
    void LoadFromFile(const QString &path, QByteArrayView passphrase,
                      LegacyCodePage codePage = LegacyCodePage::Windows1252);

    // The profile of a plain line. Throws TaviroError naming the first
    // missing field or part; source names the file in that message.
    static TVideoProfile FromPlainLine(const QString &line, const QString &source = {});

    const QString &ProfileName() const { return profileName_; }
    const QString &ReservedText() const { return reservedText_; }
    const QString &Extension() const { return extension_; }
    const QString &FormatName() const { return formatName_; }
    const ProfileOption &VideoCodecs() const { return videoCodecs_; }
    const ProfileOption &VideoBitrates() const { return videoBitrates_; }
    const ProfileOption &FrameRates() const { return frameRates_; }
    const ProfileOption &FrameSizes() const { return frameSizes_; }
    bool HasVideo() const { return hasVideo_; }
    const ProfileOption &AudioCodecs() const { return audioCodecs_; }
    const ProfileOption &AudioBitrates() const { return audioBitrates_; }
    const ProfileOption &SampleRates() const { return sampleRates_; }
    const ProfileOption &ChannelCounts() const { return channelCounts_; }
    bool ReservedFlag() const { return reservedFlag_; }
    // A profile that changes the container only: both codecs "copy". Its
    // streams keep their codecs, sizes and rates, so it offers no settings.
    bool CopiesStreams() const;

    friend bool operator==(const TVideoProfile &, const TVideoProfile &) = default;

private:
    QString profileName_;
    QString reservedText_;
    QString extension_;
    QString formatName_;
    ProfileOption videoCodecs_;
    ProfileOption videoBitrates_;
    ProfileOption frameRates_;
    ProfileOption frameSizes_;
    bool hasVideo_ = false;
    ProfileOption audioCodecs_;
    ProfileOption audioBitrates_;
    ProfileOption sampleRates_;
    ProfileOption channelCounts_;
    bool reservedFlag_ = false;
};
