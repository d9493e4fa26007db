#pragma once

#include "inifile.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <type_traits>

// The program's settings as typed values: each setting is one descriptor in
// the table below (section, key, type, default), read and written through a
// Settings object. The keys are spelled here only, as config.ini has always
// stored them, so files of earlier versions read the same and files written
// now read the same in them.

// How a value of a type is kept as text: integers by the profile rules of
// IniFile (decimal, or hexadecimal after "0x" or "$"); a switch as an
// integer, on when it is 1 and off when it is any other number, written as 1
// or 0; a text as it stands.
template <typename T>
struct SettingText;

template <>
struct SettingText<int> {
    static std::optional<int> read(QStringView text) { return ParseIniInteger(text); }
    static QString write(int value) { return QString::number(value); }
};

template <>
struct SettingText<bool> {
    static std::optional<bool> read(QStringView text)
    {
        const std::optional<int> number = ParseIniInteger(text);
        return number ? std::optional<bool>(*number == 1) : std::nullopt;
    }
    static QString write(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }
};

template <>
struct SettingText<QString> {
    static std::optional<QString> read(QStringView text) { return text.toString(); }
    static QString write(const QString &value) { return value; }
};

// One setting: where it is kept, its value when the key is missing or does
// not read as a T, and how its text is read (a setting with a narrower range
// than its type reads with a function of its own).
template <typename T>
struct Setting {
    using Value = T;
    QStringView section;
    QStringView key;
    T (*defaultValue)();
    std::optional<T> (*read)(QStringView text) = &SettingText<T>::read;
};

// The settings file. Every read opens it afresh (a change made to the file
// meanwhile counts at once) and every write goes straight to it, with the
// rules and the safe replacement of IniFile.
class Settings
{
public:
    explicit Settings(IniFile file) : file_(std::move(file)) {}

    const QString &path() const { return file_.path(); }

    template <typename T>
    T value(const Setting<T> &setting) const
    {
        if (std::optional<T> kept = stored(setting))
            return *std::move(kept);
        return setting.defaultValue();
    }

    // What the file holds for the setting; nullopt when the key is missing or
    // its text is not a value of the setting.
    template <typename T>
    std::optional<T> stored(const Setting<T> &setting) const
    {
        const std::optional<QString> text = storedText(setting.section, setting.key);
        return text ? setting.read(*text) : std::nullopt;
    }

    // Throws TaviroError("Unable to write to <path>") when the file cannot be
    // written (see IniFile::WriteString).
    template <typename T>
    void setValue(const Setting<T> &setting, const std::type_identity_t<T> &value) const
    {
        file_.WriteString(setting.section, setting.key, SettingText<T>::write(value));
    }

private:
    std::optional<QString> storedText(QStringView section, QStringView key) const;

    IniFile file_;
};

// The settings file in a folder (given with its trailing separator). Which
// folder holds the program's settings is AppLayout's to say.
QString SettingsFilePath(const QString &programFolder);

// --- the table of the program's settings ---

// [common] language: the interface language, 1 Chinese, anything else
// English; read once at the start.
inline constexpr Setting<int> kLanguage{u"common", u"language", [] { return 2; }};

// [setting] displayHelpDialog: whether the welcome dialog shows at the start.
inline constexpr Setting<bool> kDisplayHelpDialog{u"setting", u"displayHelpDialog",
                                                  [] { return true; }};

// [setting] logfile: whether each run writes the conversion log.
inline constexpr Setting<bool> kLogFile{u"setting", u"logfile", [] { return false; }};

// [setting] simultaneousJobs: how many conversions run at once, 0 for
// automatic or 1 to kMaxSimultaneousJobs, in decimal; anything else reads as 1.
inline constexpr int kMaxSimultaneousJobs = 8;
std::optional<int> ReadSimultaneousJobsText(QStringView text);
inline constexpr Setting<int> kSimultaneousJobs{u"setting", u"simultaneousJobs",
                                                [] { return 1; }, &ReadSimultaneousJobsText};

// [setting] outputFolder: where converted files go.
QString DefaultOutputFolder();
inline constexpr Setting<QString> kOutputFolder{u"setting", u"outputFolder", &DefaultOutputFolder};

// [output] profile: the file name (not the path) of the output format chosen
// last; empty or gone, the first profile is chosen.
inline constexpr auto kNoText = [] { return QString(); };
inline constexpr Setting<QString> kOutputProfile{u"output", u"profile", kNoText};

// [output]: the nine settings chosen last, as the engine takes them ("auto"
// for automatic), in the order of the settings panel's boxes. A key that is
// missing leaves the profile's default.
inline constexpr std::array<Setting<QString>, 9> kOutputSettings{{
    {u"output", u"videoCodec", kNoText},
    {u"output", u"videoBitrate", kNoText},
    {u"output", u"frameRate", kNoText},
    {u"output", u"videoSize", kNoText},
    {u"output", u"aspect", kNoText},
    {u"output", u"audioCodec", kNoText},
    {u"output", u"audioBitrate", kNoText},
    {u"output", u"sampleRate", kNoText},
    {u"output", u"channel", kNoText},
}};

// [setting] addFilesFolder: the folder the Add dialog showed when files were
// last added from it; the dialog starts there.
inline constexpr Setting<QString> kAddFilesFolder{u"setting", u"addFilesFolder", kNoText};

// [setting] outputNames: the template that names the targets (see
// TargetNaming); empty for the default, "<source name>.<extension>".
inline constexpr Setting<QString> kOutputNameTemplate{u"setting", u"outputNames", kNoText};
// [setting] keepFolderTree: whether a source found under an added folder
// keeps its place below the output folder.
inline constexpr Setting<bool> kKeepFolderTree{u"setting", u"keepFolderTree", [] { return false; }};

// [skin] skin: the skin's number in the Skin menu (see SkinFileName).
inline constexpr Setting<int> kSkinIndex{u"skin", u"skin", [] { return 10; }};

// [setting] windowWidth, windowHeight: the size of the main window's client
// area (below its menu bar) when it was last closed; the window's default
// size unless stored. The window keeps it within its minimum and the screen.
inline constexpr Setting<int> kWindowWidth{u"setting", u"windowWidth", [] { return 472; }};
inline constexpr Setting<int> kWindowHeight{u"setting", u"windowHeight", [] { return 495; }};

// [profile] passphrase: the key of enciphered profiles; none by default.
inline constexpr Setting<QString> kProfilePassphrase{u"profile", u"passphrase",
                                                     [] { return QString(); }};

// [web]: a deployment's own addresses in place of the interface language's
// (see WebLinks); a key that is missing leaves the language's address, an
// empty one hides its link.
inline constexpr auto kNoWebAddress = [] { return QString(); };
inline constexpr Setting<QString> kWebHomePage{u"web", u"HomePage", kNoWebAddress};
inline constexpr Setting<QString> kWebSupportMail{u"web", u"SupportMail", kNoWebAddress};
inline constexpr Setting<QString> kWebFeedbackPage{u"web", u"FeedbackPage", kNoWebAddress};
inline constexpr Setting<QString> kWebOnlineHelpPage{u"web", u"OnlineHelpPage", kNoWebAddress};
inline constexpr Setting<QString> kWebCodecsPage{u"web", u"CodecsPage", kNoWebAddress};
inline constexpr Setting<QString> kWebErrorReportUrl{u"web", u"ErrorReportUrl", kNoWebAddress};
inline constexpr std::array<Setting<QString>, 7> kWebProductPages{{
    {u"web", u"Product1Page", kNoWebAddress},
    {u"web", u"Product2Page", kNoWebAddress},
    {u"web", u"Product3Page", kNoWebAddress},
    {u"web", u"Product4Page", kNoWebAddress},
    {u"web", u"Product5Page", kNoWebAddress},
    {u"web", u"Product6Page", kNoWebAddress},
    {u"web", u"Product7Page", kNoWebAddress},
}};
