#include "tffmpeg.h"

#include <QtGlobal>

namespace {

constexpr std::array<FFSwitchRow, kFFSwitchCount> kTable{{
    {FFSwitch::InputFile, " -i %s "},
    {FFSwitch::Overwrite, " -y "},
    {FFSwitch::Format, " -f %s "},
    {FFSwitch::Duration, " -t %s "},
    {FFSwitch::StartTime, " -ss %s "},
    {FFSwitch::Title, " -title %s "},
    {FFSwitch::Author, " -author %s "},
    {FFSwitch::Copyright, " -copyright %s "},
    {FFSwitch::Comment, " -comment %s "},
    {FFSwitch::Target, " -target %s "},
    {FFSwitch::HighQuality, " -hq "},
    {FFSwitch::ItsOffset, " -itsoffset %s "},
    {FFSwitch::VideoBitrate, " -b %s "},
    {FFSwitch::FrameRate, " -r %s "},
    {FFSwitch::FrameSize, " -s %s "},
    {FFSwitch::Aspect, " -aspect %s "},
    {FFSwitch::CropTop, " -croptop %s "},
    {FFSwitch::CropBottom, " -cropbottom %s "},
    {FFSwitch::PadTop, " -padtop %s "},
    {FFSwitch::PadBottom, " -padbottom %s "},
    {FFSwitch::PadLeft, " -padleft %s "},
    {FFSwitch::PadRight, " -padright %s "},
    {FFSwitch::PadColor, " -padcolor %s "},
    {FFSwitch::BitrateTolerance, " -bt %s "},
    {FFSwitch::MaxRate, " -maxrate %s "},
    {FFSwitch::MinRate, " -minrate %s "},
    {FFSwitch::BufferSize, " -bufsize %s "},
    {FFSwitch::VideoCodec, " -vcodec %s "},
    {FFSwitch::SameQuality, " -sameq "},
    {FFSwitch::Pass, " -pass %s "},
    {FFSwitch::PassLogFile, " -passlogfile %s "},
    {FFSwitch::GopSize, " -g %s "},
    {FFSwitch::IntraOnly, " -intra "},
    {FFSwitch::QScale, " -qscale %s "},
    {FFSwitch::QMin, " -qmin %s "},
    {FFSwitch::QMax, " -qmax %s "},
    {FFSwitch::QDiff, " -qdiff %s "},
    {FFSwitch::QBlur, " -qblur %s "},
    {FFSwitch::QComp, " -qcomp %s "},
    {FFSwitch::RcInitialComplexity, " -rc_init_cplx %s "},
    {FFSwitch::BQFactor, " -b_qfactor %s "},
    {FFSwitch::IQFactor, " -i_qfactor %s "},
    {FFSwitch::BQOffset, " -b_qoffset %s "},
    {FFSwitch::IQOffset, " -i_qoffset %s "},
    {FFSwitch::RcEquation, " -rc_eq %s "},
    {FFSwitch::MotionEstimation, " -me %s "},
    {FFSwitch::DctAlgorithm, " -dct_algo %s "},
    {FFSwitch::IdctAlgorithm, " -idct_algo %s "},
    {FFSwitch::ErrorResilience, " -er %s "},
    {FFSwitch::ErrorConcealment, " -ec %s "},
    {FFSwitch::BFrames, " -bf %s "},
    {FFSwitch::MbDecision, " -mdb %s "},
    {FFSwitch::FourMotionVectors, " -4mv "},
    {FFSwitch::DataPartitioning, " -part "},
    {FFSwitch::BugWorkaround, " -bug %s "},
    {FFSwitch::Strict, " -strict %s "},
    {FFSwitch::AdvancedIntraCoding, " -aic "},
    {FFSwitch::UnlimitedMotionVectors, " -umv "},
    {FFSwitch::Deinterlace, " -deinterlace "},
    {FFSwitch::Interlace, " -interlace "},
    {FFSwitch::Psnr, " -psnr "},
    {FFSwitch::VideoStats, " -vstats "},
    {FFSwitch::VideoHook, " -vhook %s "},
    {FFSwitch::VideoTag, " -vtag %s "},
    {FFSwitch::NoVideo, " -vn "},
    {FFSwitch::AudioBitrate, " -ab %s "},
    {FFSwitch::SampleRate, " -ar %s "},
    {FFSwitch::Channels, " -ac %s "},
    {FFSwitch::NoAudio, " -an "},
    {FFSwitch::AudioCodec, " -acodec %s "},
    {FFSwitch::VideoDevice, " -vd %s "},
    {FFSwitch::VideoChannel, " -vc %s "},
    {FFSwitch::TvStandard, " -tvstd %s "},
    {FFSwitch::Dv1394, " -dv1394 "},
    {FFSwitch::AudioVideoSync, " -av %s "},
    {FFSwitch::Map, " -map %s "},
    {FFSwitch::Debug, " -debug "},
    {FFSwitch::Benchmark, " -benchmark "},
    {FFSwitch::Hex, " -hex "},
    {FFSwitch::BitExact, " -bitexact "},
    {FFSwitch::PacketSize, " -ps %s "},
    {FFSwitch::ReadAtNativeRate, " -re "},
    {FFSwitch::Loop, " -loop "},
    {FFSwitch::OutputFile, " %s"},
}};

constexpr bool TableFollowsEnum()
{
    for (int i = 0; i < kFFSwitchCount; ++i) {
        if (static_cast<int>(kTable[i].id) != i)
            return false;
    }
    return true;
}
static_assert(TableFollowsEnum(), "one row per switch, in the order of FFSwitch");

constexpr int Index(FFSwitch id) { return static_cast<int>(id); }

constexpr bool HasValue(const char *text)
{
    for (const char *p = text; *p; ++p) {
        if (p[0] == '%' && p[1] == 's')
            return true;
    }
    return false;
}

// The bare switch of a row: " -vcodec %s " gives "-vcodec", " %s" nothing.
QString SwitchName(const char *text)
{
    QString s = QString::fromLatin1(text).trimmed();
    if (s.endsWith(QLatin1String("%s")))
        s.chop(2);
    return s.trimmed();
}

} // namespace

const std::array<FFSwitchRow, kFFSwitchCount> &FFSwitchTable()
{
    return kTable;
}

bool IsFlagSwitch(FFSwitch id)
{
    return !HasValue(kTable[Index(id)].text);
}

void TFFMpeg::setText(FFSwitch id, const QString &value)
{
    Q_ASSERT(!IsFlagSwitch(id));
    texts_[Index(id)] = value;
}

const QString &TFFMpeg::text(FFSwitch id) const
{
    return texts_[Index(id)];
}

void TFFMpeg::setFlag(FFSwitch id, bool on)
{
    Q_ASSERT(IsFlagSwitch(id));
    flags_[Index(id)] = on;
}

bool TFFMpeg::flag(FFSwitch id) const
{
    return flags_[Index(id)];
}

QString TFFMpeg::EngineFileName()
{
    return QStringLiteral("libm9s.exe");
}

template <typename Visit>
void TFFMpeg::forEachSetSwitch(Visit &&visit) const
{
    const bool noVideo = NoVideo();
    for (const FFSwitchRow &row : kTable) {
        const int i = Index(row.id);
        // The video block and its stand-in " -vn " exclude each other.
        const bool inVideoBlock = i >= Index(FFSwitch::Title) && i <= Index(FFSwitch::VideoTag);
        if (noVideo && inVideoBlock)
            continue;
        if (HasValue(row.text)) {
            if (!texts_[i].isEmpty())
                visit(row, &texts_[i]);
        } else if (flags_[i]) {
            visit(row, nullptr);
        }
    }
}

QString TFFMpeg::BuildCommandLine() const
{
    QString line = EngineFileName();
    forEachSetSwitch([&](const FFSwitchRow &row, const QString *value) {
        QString piece = QString::fromLatin1(row.text);
        // Substituted once, at the one "%s": a value holding "%s" stays as typed.
        if (value)
            piece.replace(piece.indexOf(QLatin1String("%s")), 2, *value);
        line += piece;
    });
    return line;
}

QStringList TFFMpeg::BuildArguments() const
{
    QStringList args;
    forEachSetSwitch([&](const FFSwitchRow &row, const QString *value) {
        const QString name = SwitchName(row.text);
        if (!name.isEmpty())
            args.append(name);
        if (value)
            args.append(*value);
    });
    return args;
}
