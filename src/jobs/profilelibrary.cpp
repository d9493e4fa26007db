/*
 * Reads profile files into profiles and turns a profile, or settings already chosen, into the
 * values a job needs. Listing loads each file in turn through LoadLibraryProfile and collects the
 * failures as texts, so one bad file does not end the list. ProfileSettings works out the box
 * texts without any widgets, by the same box rules the panel uses.
 */
#include "profilelibrary.h"

#include "settingbox.h"
#include "base/errors.h"
#include "base/formattext.h"
#include "base/inifile.h"

JobCommandInput MakeJobCommandInput(const ChosenSettings &settings, const QString &programFolder,
                                    const QString &source, const QString &target,
                                    const QString &start, const QString &duration)
{
    JobCommandInput job;
    job.boxes = settings.boxes;
    job.outputFormatName = settings.outputFormatName;
    job.outputExtension = settings.outputExtension;
    job.hasVideo = settings.hasVideo;
    job.programFolder = programFolder;
    job.sourcePath = source;
    job.targetPath = target;
    job.startText = start;
    job.durationText = duration;
    return job;
}

TVideoProfile LoadLibraryProfile(const ProfileLibrary &library, const QString &path)
{
    TVideoProfile profile;
    try {
        profile.LoadFromFile(
            path, ReadProfilePassphrase(IniFile(library.configFile, library.codePage)),
            library.codePage);
    } catch (const std::bad_alloc &) {
        // Running out of memory is no fault of the profile, so it passes unchanged; other standard
        // exceptions become TaviroError, the type the callers catch.
        throw;
    } catch (const TaviroError &) {
        throw;
    } catch (const std::exception &e) {
        throw TaviroError(QString::fromLocal8Bit(e.what()));
    }
    return profile;
}

QList<ListedProfile> ListLibraryProfiles(const ProfileLibrary &library, QStringList &faults)
{
    QList<ListedProfile> listed;
    for (const QString &path : ListProfileFiles(library.folder)) {
        try {
            const TVideoProfile profile = LoadLibraryProfile(library, path);
            listed.append({path, profile.ProfileName(), profile.Extension()});
        } catch (const TaviroError &e) {
            faults << e.text();
        }
    }
    return listed;
}

namespace {

// The text of one box filled from an option group.
QString BoxText(const ProfileOption &option, bool typable)
{
    // With choices "-1;25", a default of "-1" gives "auto". A default of "30" is not among them
    // and gives "30" if typable, else an empty text.
    const SettingBoxContent content =
        MakeSettingBoxContent(option.Default, SplitText(option.Choices, u";"));
    if (content.selected >= 0)
        return content.items.at(content.selected);
    return typable ? content.text : QString();
}

} // namespace

ChosenSettings ProfileSettings(const TVideoProfile &p)
{
    ChosenSettings chosen;
    // The order is the one SettingsPanel::chosenSettings uses, so both results can be compared. No
    // profile option feeds the fifth text, the aspect.
    chosen.boxes = {BoxText(p.VideoCodecs(), false),   BoxText(p.VideoBitrates(), true),
                    BoxText(p.FrameRates(), true),     BoxText(p.FrameSizes(), true),
                    QStringLiteral("auto"),            BoxText(p.AudioCodecs(), false),
                    BoxText(p.AudioBitrates(), true),  BoxText(p.SampleRates(), true),
                    BoxText(p.ChannelCounts(), false)};
    chosen.outputFormatName = p.FormatName();
    chosen.outputExtension = p.Extension();
    chosen.hasVideo = p.HasVideo();
    return chosen;
}
