// The engine's translation of its command line and its reading of FFmpeg's
// output, without running anything.

#include "enginecommand.h"
#include "engineprogress.h"
#include "enginereason.h"
#include "stdinwatcher.h"

#include <QTest>

// Qt Test runs each private slot as a test, and a slot named X_data first fills the table whose
// rows the slot X then runs on, one call per row. The tests hand texts to the engine's parsing and
// formatting functions and compare what comes back, so neither FFmpeg nor a media file is needed.
// A new table needs both slots declared here under matching names.
class TestEngineCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void mapping_data();
    void mapping();
    void refusals_data();
    void refusals();
    void everySwitchOfTheTableIsKnown();
    void timeTexts_data();
    void timeTexts();
    void localFileArguments_data();
    void localFileArguments();
    void progressReader();
    void durationFromLog_data();
    void durationFromLog();
    void markerTextsInTheLog_data();
    void markerTextsInTheLog();
    void markers();
    void causeInTheLog_data();
    void causeInTheLog();
    void reasonLines_data();
    void reasonLines();
    void stopLines_data();
    void stopLines();
    void stopLinesInPieces();
};

namespace {

// Runs of blanks collapse, so a row may space its switches freely. The price is that no argument
// in such a text can be empty or hold a blank; tests that need one build their list by hand, as
// the refusals do.
QStringList Split(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

// The engine works on bytes (std::string); the tables here are Qt's.
ArgumentList Std(const QStringList &list)
{
    // toStdString() writes UTF-8, so letters beyond ASCII reach the engine as several bytes.
    ArgumentList args;
    for (const QString &item : list)
        args.push_back(item.toStdString());
    return args;
}

// For texts known to be UTF-8: the conversion replaces invalid bytes, so results that must match
// byte for byte go through B() instead.
QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

// Keeps the order and number of the arguments, so that the joined text shows exactly where the
// engine placed each one.
QStringList Q(const ArgumentList &list)
{
    QStringList items;
    for (const std::string &item : list)
        items << Q(item);
    return items;
}

// Copies the bytes without decoding them, which the rows with broken UTF-8 and with log text
// depend on.
QByteArray B(const std::string &bytes)
{
    return QByteArray::fromStdString(bytes);
}

} // namespace

// Each row pairs a command line in the engine's own switches with the FFmpeg arguments it must
// become. The result is compared as one joined text, so order counts: -y or -n, what belongs to
// the source, -i, the output's switches, the filter chain and pixel format, -sn -dn, and last the
// target. The AVI, MP3 and FLAC targets also expect -flush_packets 1 just before the path.
void TestEngineCommandLine::mapping_data()
{
    // The column names are the keys that QFETCH looks up in the test, so they must stay the same
    // in both places.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("ffmpeg");

    // Before every source whose picture is converted: a song's cover is
    // never taken for the picture.
    const QString noCover = QStringLiteral("-discard:v all -discard:V none ");

    // What the command assembly writes for a job of the default MP4 profile.
    QTest::newRow("typical job")
        << " -i /v/a.avi   -y   -f mp4   -ss 00:00:00   -b 800k   -r 25   -s 320x240   -vcodec h264   -ab 128k   -ar 44100   -ac 2   -acodec aac  /o/a.mp4"
        << "-y " + noCover + "-i /v/a.avi -f mp4 -b:v 800k -r 25 -c:v libx264 -b:a 128k -ar 44100 -ac 2 -c:a aac -s 320x240 -pix_fmt yuv420p -sn -dn /o/a.mp4";
    // Duration before start, as the builder orders them; both land before the
    // source so that the seek is exact and the length counts from the start.
    QTest::newRow("start and duration")
        << "-i /v/a.avi -y -f avi -t 00:00:30 -ss 00:01:00 -vcodec mpeg4 /o/a.avi"
        << "-y -t 30 -ss 60 " + noCover + "-i /v/a.avi -f avi -c:v mpeg4 -sn -dn -flush_packets 1 /o/a.avi";
    // The parts are summed without a range check: 0:99:99.25 is 99 * 60 + 99.25 = 6039.25 seconds,
    // and 1:2:3.5 is 3600 + 120 + 3.5 = 3723.5. The fraction passes through unchanged.
    QTest::newRow("fractions and minutes beyond 59")
        << "-i /v/a.avi -y -t 0:99:99.25 -ss 1:2:3.5 /o/a.avi"
        << "-y -t 6039.25 -ss 3723.5 " + noCover + "-i /v/a.avi -sn -dn -flush_packets 1 /o/a.avi";
    // FFmpeg's V means video streams other than attached pictures, so -discard:V all drops the
    // moving picture and leaves a cover, which -c:v copy then carries over. That is why -vn has to
    // disappear: it would drop the cover as well. A start of 00:00:00 adds no -ss.
    QTest::newRow("audio only") << "-i /v/a.avi -y -f mp3 -ss 00:00:00 -vn -ab 192k -ar 44100 -ac 2 -acodec mp3 /o/a.mp3"
                                << "-y -discard:V all -i /v/a.avi -f mp3 -b:a 192k -ar 44100 -ac 2 -c:a libmp3lame -c:v copy -sn -dn -flush_packets 1 /o/a.mp3";
    // The target need not be the last argument. The tag comes out beside the video codec, ahead of
    // the audio codec, so the expected order is not the order typed.
    QTest::newRow("tag after the output path")
        << "-i /v/a.avi -y -f asf -vcodec mpeg4 -acodec wmav2 /o/a.asf -vtag MP4S"
        << "-y " + noCover + "-i /v/a.avi -f asf -c:v mpeg4 -tag:v MP4S -c:a wmav2 -sn -dn /o/a.asf";
    // Given neither -y nor -n, FFmpeg asks on its standard input whether to replace an existing
    // file. With -n it ends instead, which is why the rows here without -y begin with it.
    QTest::newRow("without -y FFmpeg must not ask") << "-i /v/a.avi /o/a.avi" << "-n " + noCover + "-i /v/a.avi -sn -dn -flush_packets 1 /o/a.avi";
    // The four old switches become key=value pairs of -metadata, and author changes its key to
    // artist.
    QTest::newRow("metadata") << "-i /v/a.avi -title Holiday -author Ann -copyright 2024 -comment Nice /o/a.avi"
                              << "-n " + noCover + "-i /v/a.avi -metadata title=Holiday -metadata artist=Ann -metadata copyright=2024 "
                                 "-metadata comment=Nice -sn -dn -flush_packets 1 /o/a.avi";
    // XVID in capitals is still recognised. With no size chosen the sides are evened by a filter:
    // 321 gives trunc(160.5) * 2 = 320, and a side of 1 would give 0, so max() lifts it to 2. The
    // backslashes keep the commas inside max() from ending the filter.
    QTest::newRow("short codec names")
        << "-i /v/a.avi -vcodec XVID -acodec vorbis /o/a.avi" << "-n " + noCover + "-i /v/a.avi -c:v libxvid -c:a libvorbis "
           "-vf scale=w=max(2\\,trunc(iw/2)*2):h=max(2\\,trunc(ih/2)*2) -sn -dn -flush_packets 1 /o/a.avi";
    // The format's name is lowered to webm. VP9 gets a fixed pixel format but no scaling, so odd
    // sides stay as they are.
    QTest::newRow("opus and vp9 get their working encoders")
        << "-i /v/a.avi -f WEBM -vcodec vp9 -acodec opus /o/a.webm"
        << "-n " + noCover + "-i /v/a.avi -f webm -c:v libvpx-vp9 -c:a libopus -pix_fmt yuv420p -sn -dn /o/a.webm";
    // Neither a format nor a codec is given, so the choice hangs on the extension: .mkv is treated
    // as H.264 and gets even sides and yuv420p, while the .avi rows without a codec get neither.
    QTest::newRow("container's own H.264 gets a playable picture")
        << "-i /v/a.avi /o/a.mkv" << "-n " + noCover + "-i /v/a.avi "
                                      "-vf scale=w=max(2\\,trunc(iw/2)*2):h=max(2\\,trunc(ih/2)*2) -pix_fmt yuv420p -sn -dn /o/a.mkv";
    // A copied stream is not decoded, so there is nothing to scale or convert: the chosen size is
    // dropped and no filter or pixel format is added.
    QTest::newRow("copied video is left alone")
        << "-i /v/a.avi -f mp4 -vcodec copy -s 320x240 /o/a.mp4" << "-n " + noCover + "-i /v/a.avi -f mp4 -c:v copy -sn -dn /o/a.mp4";
    // The order is crop, scale, pad. A 640x480 source loses 8 + 4 lines and becomes 640x468, is
    // scaled to 320x240, and gets bands that make it 328x260 with the picture at 2,10. The size
    // has to sit inside the chain, because FFmpeg applies -s after the filters and would squeeze
    // the bands into 320x240 too.
    QTest::newRow("crop, scale and pad in one chain")
        << "-i /v/a.avi -s 320x240 -croptop 8 -cropbottom 4 -padtop 10 -padbottom 10 -padleft 2 -padright 6 -padcolor FF0000 /o/a.avi"
        << "-n " + noCover + "-i /v/a.avi -vf crop=w=iw:h=ih-8-4:x=0:y=8,scale=s=320x240,pad=w=iw+2+6:h=ih+10+10:x=2:y=10:color=0xFF0000 "
           "-sn -dn -flush_packets 1 /o/a.avi";
    QTest::newRow("deinterlace") << "-i /v/a.avi -deinterlace /o/a.avi" << "-n " + noCover + "-i /v/a.avi -vf yadif -sn -dn -flush_packets 1 /o/a.avi";
    // Four switches share one -flags:v value. -interlace stands for two flags, ildct and ilme, so
    // five names come out.
    QTest::newRow("video flags gathered")
        << "-i /v/a.avi -4mv -aic -interlace -psnr /o/a.avi"
        << "-n " + noCover + "-i /v/a.avi -flags:v +mv4+aic+ildct+ilme+psnr -sn -dn -flush_packets 1 /o/a.avi";
    // The :v keeps each limit on the video encoder; without a stream specifier FFmpeg would offer
    // the option to the audio encoder as well.
    QTest::newRow("rate control") << "-i /v/a.avi -bt 100k -maxrate 1M -minrate 10k -bufsize 2M -qscale 3 -qmin 2 -qmax 20 /o/a.avi"
                                  << "-n " + noCover + "-i /v/a.avi -bt:v 100k -maxrate:v 1M -minrate:v 10k -bufsize:v 2M -q:v 3 -qmin:v 2 "
                                     "-qmax:v 20 -sn -dn -flush_packets 1 /o/a.avi";
    // -2 and -1.5 must be read as values although they start like switches; compare the refusal of
    // "-b -y". The offset describes the source and moves before -i, while -strict stays with the
    // output.
    QTest::newRow("values that start with a dash")
        << "-i /v/a.avi -strict -2 -itsoffset -1.5 /o/a.avi" << "-n -itsoffset -1.5 " + noCover + "-i /v/a.avi -strict -2 -sn -dn -flush_packets 1 /o/a.avi";
    // FFmpeg applies an option to the next file named, so these four must stand before -i to reach
    // the decoder and the reading of the source. The error level is a number here and a word
    // there: 2 becomes compliant.
    QTest::newRow("decoder switches go before the source")
        << "-i /v/a.avi -er 2 -ec 3 -bug 1 -re /o/a.avi"
        << "-n -err_detect:v compliant -ec:v 3 -bug:v 1 -re " + noCover + "-i /v/a.avi -sn -dn -flush_packets 1 /o/a.avi";
    // The old dot between file and stream becomes a colon. With an explicit map the -discard pair
    // and -sn -dn are left out, since they could take away the stream that was asked for.
    QTest::newRow("stream map with a dot") << "-i /v/a.avi -map 0.1 /o/a.avi" << "-n -i /v/a.avi -map 0:1 -flush_packets 1 /o/a.avi";
    // Old flags without a value turn into options with one: -intra becomes a keyframe distance of
    // 1, -sameq the fixed quality 2 and -hq the rd macroblock decision. The method name x1 is
    // spelled xone.
    QTest::newRow("replaced switches")
        << "-i /v/a.avi -hq -sameq -intra -me x1 -part -umv /o/a.avi"
        << "-n " + noCover + "-i /v/a.avi -mbd:v rd -q:v 2 -g:v 1 -motion_est:v xone -data_partitioning:v 1 -umv:v 1 -sn -dn -flush_packets 1 /o/a.avi";
    QTest::newRow("a repeated switch: the last counts")
        << "-i /v/a.avi -b 100k -b 200k /o/a.avi" << "-n " + noCover + "-i /v/a.avi -b:v 200k -sn -dn -flush_packets 1 /o/a.avi";
    // A unit with no digits before it counts as not given, so both switches vanish. This differs
    // from a switch with no value at all, which is refused.
    QTest::newRow("empty bitrate boxes") << "-i /v/a.avi -b k -ab K /o/a.avi" << "-n " + noCover + "-i /v/a.avi -sn -dn -flush_packets 1 /o/a.avi";
    // Sides that the encoder takes: even for 4:2:0 encoders that refuse odd
    // ones, whether the size is the source's or chosen; others keep theirs.
    const QString even = QStringLiteral("-vf scale=w=max(2\\,trunc(iw/2)*2):h=max(2\\,trunc(ih/2)*2)");
    // The numbers are known when the command is read, so they are rounded down right there,
    // 853x481 to 852x480, and a plain -s is enough without a filter.
    QTest::newRow("a chosen odd size for H.264")
        << "-i /v/a.avi -f mp4 -s 853x481 -vcodec h264 /o/a.mp4"
        << "-n " + noCover + "-i /v/a.avi -f mp4 -c:v libx264 -s 852x480 -pix_fmt yuv420p -sn -dn /o/a.mp4";
    // The source's size is not known at this point, so the rounding is written as an expression
    // for FFmpeg to work out: 321x241 becomes 320x240. WMV gets the even sides but no pixel
    // format.
    QTest::newRow("the source's size for WMV")
        << "-i /v/a.avi -f asf -vcodec wmv2 /o/a.wmv"
        << "-n " + noCover + "-i /v/a.avi -f asf -c:v wmv2 " + even + " -sn -dn /o/a.wmv";
    // x265 takes no side under 16 pixels.
    QTest::newRow("bands of odd widths for H.265")
        << "-i /v/a.avi -vcodec hevc -padleft 3 /o/a.mkv"
        << "-n " + noCover + "-i /v/a.avi -c:v libx265 -vf pad=w=iw+3+0:h=ih+0+0:x=3:y=0:color=0x000000,"
           "scale=w=max(16\\,trunc(iw/2)*2):h=max(16\\,trunc(ih/2)*2) -pix_fmt yuv420p -sn -dn /o/a.mkv";
    // Rounding comes first and the minimum second: 9 becomes 8, then both sides are raised to 16.
    // The picture's shape is not kept here.
    QTest::newRow("a chosen size too small for H.265")
        << "-i /v/a.avi -vcodec hevc -s 8x9 /o/a.mkv"
        << "-n " + noCover + "-i /v/a.avi -c:v libx265 -s 16x16 -pix_fmt yuv420p -sn -dn /o/a.mkv";
    // There is a lower bound but no rounding: a side of 17 becomes 18, while 321 stays 321.
    QTest::newRow("Theora at least 18 pixels a side")
        << "-i /v/a.avi -f ogg -vcodec theora /o/a.ogv"
        << "-n " + noCover + "-i /v/a.avi -f ogg -c:v libtheora -vf scale=w=max(18\\,iw):h=max(18\\,ih) "
           "-pix_fmt yuv420p -sn -dn /o/a.ogv";
    // Sides go down to a multiple of four: 322 gives trunc(80.5) * 4 = 320. A side of 3 would give
    // 0 and is held at 4.
    QTest::newRow("H.263+ takes fours")
        << "-i /v/a.avi -vcodec h263p /o/a.avi"
        << "-n " + noCover + "-i /v/a.avi -c:v h263p -vf scale=w=max(4\\,trunc(iw/4)*4):h=max(4\\,trunc(ih/4)*4) "
           "-sn -dn -flush_packets 1 /o/a.avi";
    QTest::newRow("VP8 takes any size") << "-i /v/a.avi -f webm -vcodec vp8 /o/a.webm"
                                        << "-n " + noCover + "-i /v/a.avi -f webm -c:v libvpx -sn -dn /o/a.webm";
    // A fixed frame holds the whole picture, with bars, as its display shows it.
    const QString fit43 = QStringLiteral(
        "scale=w=if(gt(dar\\,(4/3))\\,352\\,max(2\\,2*round(352*dar/(4/3)/2))):"
        "h=if(gt(dar\\,(4/3))\\,max(2\\,2*round(288*(4/3)/dar/2))\\,288),"
        "pad=w=352:h=288:x=(ow-iw)/2:y=(oh-ih)/2,setdar=dar=4/3");
    // The size moves from -s into the chain, which fits the picture inside the frame and fills the
    // rest. A 16:9 source is wider than 4:3, so it keeps the width 352 and gets the height 2 *
    // round(288 * (4/3) / (16/9) / 2) = 216, with bars of 36 lines above and below. A square
    // picture gets the height 288, the width 264 and bars of 44 at each side.
    QTest::newRow("Video CD frame")
        << "-i /v/a.avi -y -f vcd -r 25 -s 352x288 -vcodec mpeg1video /o/a.mpg"
        << "-y " + noCover + "-i /v/a.avi -f vcd -r 25 -c:v mpeg1video -vf " + fit43 + " -sn -dn /o/a.mpg";
    // The given aspect stays a switch and is also the ratio the chain fits to. A 4:3 source is
    // narrower than 16:9, so it becomes 720 * (4/3) / (16/9) = 540 wide with bars of 90 at each
    // side.
    QTest::newRow("DVD frame shown at 16:9")
        << "-i /v/a.avi -f dvd -s 720x576 -aspect 16:9 -vcodec mpeg2video /o/a.mpg"
        << "-n " + noCover + "-i /v/a.avi -f dvd -aspect 16:9 -c:v mpeg2video -vf "
           "scale=w=if(gt(dar\\,(16/9))\\,720\\,max(2\\,2*round(720*dar/(16/9)/2))):"
           "h=if(gt(dar\\,(16/9))\\,max(2\\,2*round(576*(16/9)/dar/2))\\,576),"
           "pad=w=720:h=576:x=(ow-iw)/2:y=(oh-ih)/2,setdar=dar=16/9 -pix_fmt yuv420p -sn -dn /o/a.mpg";
    // A DVD is 16:9 for sources wider than halfway between the two.
    const QString wide = QStringLiteral("(if(gte(dar\\,1.54)\\,16/9\\,4/3))");
    // Without -aspect the ratio is itself an expression, decided when FFmpeg knows the source. A
    // source of 1.85 gets a 16:9 frame. One of 1.5 is below 1.54 and gets 4:3: its height becomes
    // 576 * (4/3) / 1.5 = 512, with bars of 32 lines.
    QTest::newRow("DVD frame shown as the source is shaped")
        << "-i /v/a.avi -f dvd -s 720x576 -vcodec mpeg2video /o/a.mpg"
        << "-n " + noCover + "-i /v/a.avi -f dvd -c:v mpeg2video -vf "
           "scale=w=if(gt(dar\\," + wide + ")\\,720\\,max(2\\,2*round(720*dar/" + wide + "/2))):"
           "h=if(gt(dar\\," + wide + ")\\,max(2\\,2*round(576*" + wide + "/dar/2))\\,576),"
           "pad=w=720:h=576:x=(ow-iw)/2:y=(oh-ih)/2,setdar=dar=if(gte(dar\\,1.54)\\,16/9\\,4/3) -pix_fmt yuv420p "
           "-sn -dn /o/a.mpg";
    // The value is still passed on as an argument of its own, but in the filter text its comma
    // would begin another filter. The chain therefore uses the 4:3 it takes when no aspect is
    // given.
    QTest::newRow("an aspect that is no ratio stays out of the chain")
        << "-i /v/a.avi -f vcd -s 352x288 -aspect 4:3,hflip /o/a.mpg"
        << "-n " + noCover + "-i /v/a.avi -f vcd -aspect 4:3,hflip -vf " + fit43 + " -sn -dn /o/a.mpg";
    // The same switch -s gives a fixed frame with bars here, but plain scaling in the MP4 job at
    // the top. A 16:9 source becomes 176x108 with bars of 18 lines.
    QTest::newRow("H.263's frame in 3GP")
        << "-i /v/a.avi -f 3gp -s 176x144 -vcodec h263 /o/a.3gp"
        << "-n " + noCover + "-i /v/a.avi -f 3gp -c:v h263 -vf "
           "scale=w=if(gt(dar\\,(4/3))\\,176\\,max(2\\,2*round(176*dar/(4/3)/2))):"
           "h=if(gt(dar\\,(4/3))\\,max(2\\,2*round(144*(4/3)/dar/2))\\,144),"
           "pad=w=176:h=144:x=(ow-iw)/2:y=(oh-ih)/2,setdar=dar=4/3 -sn -dn /o/a.3gp";
    // A GIF's players ignore the pixels' aspect: the size is a box the
    // picture fits in, its shape kept in square pixels.
    QTest::newRow("GIF within a chosen size")
        << "-i /v/a.avi -f gif -r 10 -s 320x240 -vcodec gif /o/a.gif"
        << "-n " + noCover + "-i /v/a.avi -f gif -r 10 -c:v gif -vf "
           "scale=w=if(gt(dar\\,(320/240))\\,320\\,max(2\\,2*round(240*dar/2))):"
           "h=if(gt(dar\\,(320/240))\\,max(2\\,2*round(320/dar/2))\\,240),setsar=1 -sn -dn /o/a.gif";
    // A song's cover: kept as a cover where the format holds one, never
    // taken for the picture (see the -discard pair in every row above).
    QTest::newRow("cover kept in M4A")
        << "-i /v/a.mp3 -y -f ipod -vn -ab 160k -acodec aac /o/a.m4a"
        << "-y -discard:V all -i /v/a.mp3 -f ipod -b:a 160k -c:a aac -c:v copy -sn -dn /o/a.m4a";
    // No -f is given, so the .flac extension alone decides that the cover can be kept, and -vn is
    // dropped as in the other cover rows.
    QTest::newRow("cover kept in FLAC, found by the extension")
        << "-i /v/a.mp3 -vn -acodec flac /o/a.flac" << "-n -discard:V all -i /v/a.mp3 -c:a flac -c:v copy -sn -dn -flush_packets 1 /o/a.flac";
    // Here -vn stays and no cover is copied. With no picture going into the output, the -discard
    // switches are not needed either.
    QTest::newRow("no cover in Ogg") << "-i /v/a.mp3 -f ogg -vn -acodec libvorbis /o/a.ogg"
                                     << "-n -i /v/a.mp3 -f ogg -vn -c:a libvorbis -sn -dn /o/a.ogg";
    // MP3 would otherwise keep a cover, but an explicit map turns that off: -vn stays as typed,
    // and neither -discard nor -c:v copy is added.
    QTest::newRow("chosen streams are taken as chosen")
        << "-i /v/a.mp4 -f mp3 -vn -map 0.1 /o/a.mp3" << "-n -i /v/a.mp4 -f mp3 -vn -map 0:1 -flush_packets 1 /o/a.mp3";
    // Vorbis at a bit rate, with the rate left to the source.
    QTest::newRow("Vorbis picks a sample rate it takes")
        << "-i /v/a.wav -f ogg -vn -ab 160k -ac 2 -acodec vorbis /o/a.ogg"
        << "-n -i /v/a.wav -f ogg -vn -b:a 160k -ac 2 -c:a libvorbis -af aformat=sample_rates=48000|44100 -sn -dn /o/a.ogg";
    // A rate given by the user takes the place of the aformat filter, even one outside the two
    // rates that filter offers.
    QTest::newRow("Vorbis at a chosen sample rate")
        << "-i /v/a.wav -f ogg -vn -ab 160k -ar 22050 -acodec vorbis /o/a.ogg"
        << "-n -i /v/a.wav -f ogg -vn -b:a 160k -ar 22050 -c:a libvorbis -sn -dn /o/a.ogg";
    // Changing the container only: the streams and their codecs are added
    // once the source's streams are listed (tst_libm9s_streamcopy).
    QTest::newRow("container only: streams chosen later")
        << "-i /v/a.mkv -y -f mp4 -ss 00:00:00 -vcodec copy -acodec copy /o/a.mp4" << "-y -i /v/a.mkv -f mp4 /o/a.mp4";
    // Unlike the MP4 row above, the codecs and the -discard pair are settled at once, because
    // nothing is left for a later choice of streams.
    QTest::newRow("copy into a container without a plan")
        << "-i /v/a.mkv -f avi -vcodec copy -acodec copy /o/a.avi"
        << "-n " + noCover + "-i /v/a.mkv -f avi -c:v copy -c:a copy -sn -dn -flush_packets 1 /o/a.avi";
    // Jobs side by side share the cores: filters, decoder and encoder alike.
    QTest::newRow("threads for a job among several")
        << "-i /v/a.wav -y -threads 1 -f mp3 -vn -acodec mp3 /o/a.mp3"
        << "-y -filter_threads 1 -threads 1 -discard:V all -i /v/a.wav -f mp3 -c:a libmp3lame -c:v copy -sn -dn "
           "-threads 1 -flush_packets 1 /o/a.mp3";
    // Without the prefix FFmpeg would take concat: and pipe: as protocols, joining two files or
    // writing to standard output. With file: in front, both are names of files.
    QTest::newRow("relative paths stay local files")
        << "-i concat:a.avi|b.avi -y pipe:1" << "-y " + noCover + "-i file:concat:a.avi|b.avi -sn -dn file:pipe:1";
}

// The parser's error is checked first, so that a refused command shows its own message and not
// just a difference between two texts.
void TestEngineCommandLine::mapping()
{
    QFETCH(QString, engine);
    QFETCH(QString, ffmpeg);
    const ParsedCommand parsed = ParseEngineCommandLine(Std(Split(engine)));
    QVERIFY2(parsed.ok(), parsed.error.c_str());
    QCOMPARE(Q(parsed.command.ffmpegArguments()).join(u' '), ffmpeg);
}

// The arguments are lists rather than one text, because some rows need an empty argument or a path
// broken in two. The message is a part of the expected error, long enough to tell one refusal from
// another.
void TestEngineCommandLine::refusals_data()
{
    QTest::addColumn<QStringList>("engine");
    QTest::addColumn<QString>("message");

    // The target comes last here, so the switch a row adds stands after the path. That is allowed,
    // and the row therefore tests the switch and not its position.
    const QStringList base{QStringLiteral("-i"), QStringLiteral("/v/a.avi"), QStringLiteral("/o/a.avi")};
    QTest::newRow("unknown switch") << base + QStringList{"-nosuch"} << "unknown switch -nosuch";
    QTest::newRow("value missing at the end") << base + QStringList{"-vtag"} << "the switch -vtag needs a value";
    // A switch's name is not swallowed as the value of the one before it. If it were, -b would
    // take -y and the mistake would surface elsewhere or not at all.
    QTest::newRow("value missing before a switch")
        << QStringList{"-i", "/v/a.avi", "-b", "-y", "/o/a.avi"} << "the switch -b needs a value";
    QTest::newRow("no source") << QStringList{"-y", "/o/a.avi"} << "no source file";
    QTest::newRow("source without value") << QStringList{"-i"} << "the switch -i needs a value";
    QTest::newRow("no target") << QStringList{"-i", "/v/a.avi", "-y"} << "no output file";
    // This is what arrives when a path with a blank was not quoted: two arguments that are not
    // switches, of which one must not quietly win.
    QTest::newRow("path split at a blank")
        << QStringList{"-i", "/v/a.avi", "/o/My", "Videos/a.avi"} << "more than one output path";
    // An empty argument has its own message, so it is not mistaken for a target that was left out.
    QTest::newRow("empty target") << QStringList{"-i", "/v/a.avi", ""} << "empty argument";
    QTest::newRow("time with letters") << base + QStringList{"-t", "00:0x:10"} << "the switch -t needs a time";
    // The -5 is accepted as the switch's value and then fails as a time. Only a shift such as
    // -itsoffset may be negative, which is what the second argument of TimeTextToSecondsText()
    // decides.
    QTest::newRow("negative start") << base + QStringList{"-ss", "-5"} << "the switch -ss needs a time";
    QTest::newRow("four time parts") << base + QStringList{"-ss", "1:2:3:4"} << "the switch -ss needs a time";
    // Crop values are written into the filter text, where a comma begins another filter and a
    // colon another option, so nothing but a number may pass. The colour and size rows below hold
    // the same rule for their forms.
    QTest::newRow("filter text in a crop") << base + QStringList{"-croptop", "8,drawtext=text=x"}
                                           << "the switch -croptop needs a number";
    QTest::newRow("filter text in a colour") << base + QStringList{"-padcolor", "000000:x=9"}
                                             << "the switch -padcolor needs a colour";
    // The padding matters in this row: with it the size becomes part of the chain, as
    // scale=s=320x240, instead of an argument of its own.
    QTest::newRow("filter text in a size with padding")
        << base + QStringList{"-padtop", "2", "-s", "320x240,hflip"} << "the switch -s needs a frame size";
    QTest::newRow("video hook") << base + QStringList{"-vhook", "/usr/lib/vhook/drawtext.so"}
                                << "the switch -vhook is not supported";
    QTest::newRow("capture device") << base + QStringList{"-vd", "/dev/video0"} << "the switch -vd is not supported";
    QTest::newRow("capture flag") << base + QStringList{"-dv1394"} << "the switch -dv1394 is not supported";
    // The text stops at "takes" because the list of accepted values follows it; this row stays
    // true when that list changes.
    QTest::newRow("motion estimation gone") << base + QStringList{"-me", "full"} << "the switch -me takes";
    QTest::newRow("error level out of range") << base + QStringList{"-er", "9"} << "the switch -er takes";
    // A missing count gives the same message as a wrong one, unlike other switches, which report a
    // missing value. The rows below refuse 0, 65 and a word in the same way.
    QTest::newRow("no thread count") << base + QStringList{"-threads"} << "the switch -threads needs a count";
    QTest::newRow("thread count 0") << base + QStringList{"-threads", "0"} << "the switch -threads needs a count";
    QTest::newRow("thread count beyond the bound") << base + QStringList{"-threads", "65"}
                                                   << "the switch -threads needs a count";
    QTest::newRow("thread count as a word") << base + QStringList{"-threads", "auto"}
                                            << "the switch -threads needs a count";
    // The command has a single source, numbered 0, so a map that starts with 1 points at nothing.
    QTest::newRow("second source in a map") << base + QStringList{"-map", "1.0"} << "the switch -map needs";
}

void TestEngineCommandLine::refusals()
{
    QFETCH(QStringList, engine);
    QFETCH(QString, message);
    const ParsedCommand parsed = ParseEngineCommandLine(Std(engine));
    QVERIFY(!parsed.ok());
    QVERIFY2(Q(parsed.error).contains(message), parsed.error.c_str());
}

// All 84 switches the command line can hold, each with a value where it takes
// one: every one is recognised, and only capture devices and video hooks are
// turned away.
void TestEngineCommandLine::everySwitchOfTheTableIsKnown()
{
    // Together the lists hold 61 switches with a value and 21 without; -i and the output path make
    // 84. Moving a switch to the wrong list makes the parser miss its value or meet a stray one.
    const QStringList valued = Split(
        "-f -t -ss -title -author -copyright -comment -target -itsoffset -b -r -s -aspect -croptop -cropbottom "
        "-padtop -padbottom -padleft -padright -padcolor -bt -maxrate -minrate -bufsize -vcodec -pass -passlogfile "
        "-g -qscale -qmin -qmax -qdiff -qblur -qcomp -rc_init_cplx -b_qfactor -i_qfactor -b_qoffset -i_qoffset "
        "-rc_eq -me -dct_algo -idct_algo -er -ec -bf -mdb -bug -strict -vhook -vtag -ab -ar -ac -acodec -vd -vc "
        "-tvstd -av -map -ps");
    const QStringList flags = Split("-y -hq -sameq -intra -4mv -part -aic -umv -deinterlace -interlace -psnr "
                                    "-vstats -vn -an -dv1394 -debug -benchmark -hex -bitexact -re -loop");
    QCOMPARE(valued.size() + flags.size() + 2, 84); // with -i and the output path
    // The -dv1394 among these takes no value while the others do, so both ways of reading a switch
    // are tried for refusal.
    const QStringList refused = Split("-vhook -vd -vc -tvstd -av -dv1394");
    // Gives a value of the form the parser checks for: a time, a size, a colour, a method's name
    // or a map. The rest accept 2, so a new switch needs a branch here only if 2 is not valid for
    // it.
    auto valueFor = [](const QString &name) {
        if (name == u"-t" || name == u"-ss" || name == u"-itsoffset")
            return QStringLiteral("00:00:01");
        if (name == u"-s")
            return QStringLiteral("320x240");
        if (name == u"-padcolor")
            return QStringLiteral("00ff00");
        if (name == u"-me")
            return QStringLiteral("epzs");
        if (name == u"-map")
            return QStringLiteral("0.0");
        return QStringLiteral("2");
    };
    // Each switch is tried alone between a source and a target, so a failure names the one at
    // fault. For the refused ones the text of the error is checked too, as an unknown switch would
    // also fail.
    for (const QString &name : valued + flags) {
        QStringList args{QStringLiteral("-i"), QStringLiteral("/v/a.avi"), name};
        if (valued.contains(name))
            args << valueFor(name);
        args << QStringLiteral("/o/a.avi");
        const ParsedCommand parsed = ParseEngineCommandLine(Std(args));
        if (refused.contains(name))
            QVERIFY2(Q(parsed.error).contains(QStringLiteral("not supported")), qPrintable(name));
        else
            QVERIFY2(parsed.ok(), qPrintable(name + QStringLiteral(": ") + Q(parsed.error)));
    }
}

// An empty text in the last column means the time is refused; zero is the text 0, so the two
// cannot be confused.
void TestEngineCommandLine::timeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("negativeAllowed");
    QTest::addColumn<QString>("seconds");

    QTest::newRow("hh:mm:ss") << "01:02:03" << false << "3723";
    QTest::newRow("blank for the first hour digit") << " 1:00:00" << false << "3600";
    // 99 * 3600 + 99 * 60 + 99 = 362439: minutes and seconds above 59 are simply added up.
    QTest::newRow("no range check") << "99:99:99" << false << "362439";
    QTest::newRow("mm:ss") << "02:30" << false << "150";
    QTest::newRow("seconds") << "42" << false << "42";
    // The fraction stays text, so its last zero survives and no rounding of a floating-point
    // number can creep in. A point with no digits after it is dropped, as the next row shows.
    QTest::newRow("fraction kept exactly") << "00:00:01.040" << false << "1.040";
    QTest::newRow("trailing point") << "00:01:02." << false << "62";
    QTest::newRow("zero") << "00:00:00" << false << "0";
    // The sign stands before the whole time and applies to the sum, not just to the hours.
    QTest::newRow("negative offset") << "-00:00:01.5" << true << "-1.5";
    QTest::newRow("negative refused") << "-1" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("empty part") << "00::10" << false << "";
    QTest::newRow("letters") << "1h" << false << "";
    QTest::newRow("two points") << "1.2.3" << false << "";
    // These two characters are digits to Unicode but not to FFmpeg. A check that accepted them
    // would let a text through that is no number further on.
    QTest::newRow("unicode digits") << QString::fromUtf8("\u0661\u0662") << false << "";
    QTest::newRow("too many digits") << "1234567890" << false << "";
}

void TestEngineCommandLine::timeTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, negativeAllowed);
    QFETCH(QString, seconds);
    QCOMPARE(Q(TimeTextToSecondsText(text.toStdString(), negativeAllowed)), seconds);
}

// A path that starts with a slash is unambiguous and stays as it is, even with a colon in it. The
// others get file: in front, since FFmpeg would read http: as a protocol and a lone dash as
// standard output.
void TestEngineCommandLine::localFileArguments_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("argument");
    QTest::newRow("absolute") << "/home/a/clip:1.avi" << "/home/a/clip:1.avi";
    QTest::newRow("protocol-like") << "http:x.avi" << "file:http:x.avi";
    QTest::newRow("standard output") << "-" << "file:-";
    QTest::newRow("relative") << "out/a.avi" << "file:out/a.avi";
}

void TestEngineCommandLine::localFileArguments()
{
    QFETCH(QString, path);
    QFETCH(QString, argument);
    QCOMPARE(Q(LocalFileArgument(path.toStdString())), argument);
}

void TestEngineCommandLine::progressReader()
{
    ProgressReader reader;
    // A value that is not a number leaves the time at its starting 0.
    reader.feed("frame=0\nout_time_us=N/A\nprogress=continue\n");
    QCOMPARE(reader.outTimeMicroseconds(), 0);
    // The text ends inside a key. The frame count of 12 already counts because its line is
    // complete, while "out_time_" must wait and be joined with "us=1480000" from the next piece.
    reader.feed("frame=3\nout_time_us=-23219\nprogress=continue\nframe=12\nout_time_");
    QCOMPARE(reader.outTimeMicroseconds(), 0); // negative start of an audio stream
    QCOMPARE(reader.frames(), 12);
    reader.feed("us=1480000\nprogress=continue\n");
    QCOMPARE(reader.outTimeMicroseconds(), 1480000);
    QVERIFY(!reader.ended());
    // 1200000 is less than the 1480000 already reached, so it is passed over; the end is still
    // noted from the same piece.
    reader.feed("out_time_us=1200000\nprogress=end\n");
    QCOMPARE(reader.outTimeMicroseconds(), 1480000); // never goes back
    QVERIFY(reader.ended());
}

// The test adds a line of seven seconds after each row's chunks, and the expected values build on
// it. 700 means the row's own line was passed over and the search went on; -1 means the search was
// already closed, so even that line did not count.
void TestEngineCommandLine::durationFromLog_data()
{
    QTest::addColumn<QString>("source"); // as FFmpeg was given it
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<qint64>("centiseconds"); // -1: none

    const QByteArray heading = "Input #0, avi, from 'a.avi':\n";
    // Three minutes and 25.40 seconds are 205.40 seconds, or 20540 hundredths.
    QTest::newRow("plain") << "a.avi" << QByteArrayList{heading + "  Duration: 00:03:25.40, start: 0.000000, bitrate: 1 kb/s\n"}
                           << qint64(20540);
    // The heading and the duration are both broken across pieces, so lines must be put together
    // before they are judged. One hour and 0.05 seconds make 360005.
    QTest::newRow("cut between chunks") << "a.avi" << QByteArrayList{"Input #0, avi, fr", "om 'a.avi':\n  Dura", "tion: 01:00:00.05, start", ": 0\n"}
                                        << qint64(360005);
    QTest::newRow("last line without its end")
        << "a.avi" << QByteArrayList{heading + "  Duration: 00:00:03.00, start: 0.0", "00000\r"} << qint64(300);
    QTest::newRow("a tag named DURATION is not the duration")
        << "a.avi"
        << QByteArrayList{heading + "    Metadata:\n      DURATION        : 00:00:09.000000000\n  Duration: 00:00:05.00, start: 0\n"}
        << qint64(500);
    // The input's own line has been seen, even though it gives no time, so a later duration must
    // not stand in for it.
    QTest::newRow("unknown duration") << "a.avi" << QByteArrayList{heading + "  Duration: N/A, bitrate: N/A\nStream mapping:\n"}
                                      << qint64(-1);
    // The stream mapping comes after the input's details and ends the search: neither the five
    // seconds here nor the seven added by the test count.
    QTest::newRow("output side ignored")
        << "a.avi" << QByteArrayList{"Stream mapping:\n  Stream #0:0 -> #0:0\nOutput #0\n  Duration: 00:00:05.00,\n"} << qint64(-1);
    QTest::newRow("before the input's heading") << "a.avi"
                                                << QByteArrayList{"  Duration: 00:00:01.00, start: 0\n" + heading
                                                                  + "  Duration: 00:00:05.00, start: 0\n"}
                                                << qint64(500);
    // FFmpeg prints the name as it stands; its lines are not FFmpeg's.
    const QString forgedName = QStringLiteral("a\n  Duration: 11:00:00.00, start: 0\r\nb.avi");
    // The scanner is given the name so that it can step over it in the heading, line breaks
    // included. Otherwise the second line of the name would look like a duration of eleven hours,
    // 3960000 hundredths.
    QTest::newRow("line breaks in the source's name")
        << forgedName
        << QByteArrayList{"Input #0, avi, from '" + forgedName.toUtf8() + "':\n  Metadata:\n    title           : x\n"
                          "  Duration: 00:00:05.00, start: 0\n"}
        << qint64(500);
    // 999999999 * (3600 + 60 + 1) seconds and 99 hundredths make 366099999633999. That is far
    // beyond 32 bits, so the sum has to be made in 64.
    QTest::newRow("fields of nine digits")
        << "a.avi" << QByteArrayList{heading + "  Duration: 999999999:999999999:999999999.99, start: 0\n"}
        << qint64(366099999633999);
    // A line that no FFmpeg writes is passed over; the next one may count.
    QTest::newRow("seconds of 18 digits")
        << "a.avi" << QByteArrayList{heading + "  Duration: 00:03:222222222222222225.40\n"} << qint64(700);
    // One digit more than the row with nine, and the line is passed over rather than cut short or
    // allowed to overflow. The sign and the broken fraction below are treated the same way.
    QTest::newRow("hours of ten digits")
        << "a.avi" << QByteArrayList{heading + "  Duration: 1000000000:00:00.00, start: 0\n"} << qint64(700);
    QTest::newRow("sign") << "a.avi" << QByteArrayList{heading + "  Duration: -1:00:00.00, start: 0\n"} << qint64(700);
    QTest::newRow("fraction not a number")
        << "a.avi" << QByteArrayList{heading + "  Duration: 00:00:01.x0, start: 0\n"} << qint64(700);
}

void TestEngineCommandLine::durationFromLog()
{
    QFETCH(QString, source);
    QFETCH(QByteArrayList, chunks);
    QFETCH(qint64, centiseconds);
    const std::string sourceBytes = source.toStdString();
    LogDurationScanner scanner(sourceBytes);
    qint64 found = -1;
    int times = 0;
    // The extra line stands for a second input's duration: it shows whether the scanner is still
    // searching after the row's chunks.
    for (const QByteArray &chunk : chunks + QByteArrayList{"  Duration: 00:00:07.00, start: 0\n"}) {
        if (const auto value = scanner.feed(chunk.toStdString())) {
            found = *value;
            ++times;
        }
    }
    QCOMPARE(found, centiseconds);
    QVERIFY(times <= 1); // only the first input line counts
}

// The engine reports to its reader with markers that begin with ffmpeg_release_. Log text that
// holds the same letters has the second underscore turned into a dash, so that it cannot be taken
// for a marker; its length stays the same.
void TestEngineCommandLine::markerTextsInTheLog_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArray>("relayed");

    QTest::newRow("title tag")
        << QByteArrayList{"    title           : ffmpeg_release_time=oops=ffmpeg_release_time\n"}
        << QByteArray("    title           : ffmpeg_release-time=oops=ffmpeg_release-time\n");
    QTest::newRow("comment tag with a duration")
        << QByteArrayList{"    comment         : ffmpeg_release_duration=00:00:01.00=ffmpeg_release_duration\n"}
        << QByteArray("    comment         : ffmpeg_release-duration=00:00:01.00=ffmpeg_release-duration\n");
    QTest::newRow("cut between chunks")
        << QByteArrayList{"from 'ffmpeg_rel", "ease_time=5=ffmpeg_release_", "time.avi':\n"}
        << QByteArray("from 'ffmpeg_release-time=5=ffmpeg_release-time.avi':\n");
    // Each piece could be the start of a marker, so nothing may go out until the letters either
    // complete the stem or break it.
    QTest::newRow("cut letter by letter")
        << QByteArrayList{"f", "f", "m", "p", "e", "g", "_", "r", "e", "l", "e", "a", "s", "e", "_", "time"}
        << QByteArray("ffmpeg_release-time");
    // The text ends while it could still become a marker, so the rest comes out of flush(),
    // unchanged.
    QTest::newRow("kept back until the end") << QByteArrayList{"x ffmpeg_releas"} << QByteArray("x ffmpeg_releas");
    // "[ff" and "mpeg4" begin like a marker, but the 4 breaks it. The letters held back must then
    // go out in full and in order.
    QTest::newRow("a start that comes to nothing") << QByteArrayList{"[ff", "mpeg4 @ 0x1] ffmpeg_\n"}
                                                   << QByteArray("[ffmpeg4 @ 0x1] ffmpeg_\n");
    QTest::newRow("other spellings stay") << QByteArrayList{"FFMPEG_RELEASE_TIME ffmpeg release_time\n"}
                                          << QByteArray("FFMPEG_RELEASE_TIME ffmpeg release_time\n");
}

void TestEngineCommandLine::markerTextsInTheLog()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArray, relayed);
    MarkerNeutraliser neutraliser;
    QByteArray out;
    for (const QByteArray &chunk : chunks) {
        // Each piece is checked by itself, not just the sum, because the reader of the log acts on
        // what has arrived so far.
        const QByteArray part = B(neutraliser.feed(chunk.toStdString()));
        QVERIFY(!part.contains("ffmpeg_release_"));
        out += part;
    }
    // What feed() still holds would be lost without this call. The same object is fed again below,
    // so flush() must also leave it ready for more text.
    out += B(neutraliser.flush());
    QCOMPARE(out, relayed);
    // A line goes out whole at once: the log is not held back behind it.
    QCOMPARE(B(neutraliser.feed((relayed + '\n').toStdString())), relayed + '\n');
}

void TestEngineCommandLine::markers()
{
    // The reverse of the scanner's first row: 20540 hundredths are 205.40 seconds, written as
    // 00:03:25.40.
    QCOMPARE(B(DurationMarker(20540)), QByteArray("ffmpeg_release_duration=00:03:25.40=ffmpeg_release_duration\n"));
    // 36000000 hundredths are 100 hours. The hours grow to three digits and do not wrap into days.
    QCOMPARE(B(DurationMarker(36000000)), QByteArray("ffmpeg_release_duration=100:00:00.00=ffmpeg_release_duration\n"));
    // Microseconds are cut to hundredths, not rounded: 12.509999 becomes 12.50, so the time shown
    // does not run ahead of the real one.
    QCOMPARE(B(TimeMarker(12509999)), QByteArray("ffmpeg_release_time=12.50=ffmpeg_release_time\n"));
    // 40000 microseconds are four hundredths, which needs the leading zero: 0.04, not 0.4.
    QCOMPARE(B(TimeMarker(40000)), QByteArray("ffmpeg_release_time=0.04=ffmpeg_release_time\n"));
    // A stream may start slightly before zero; the marker then says 0.00, since its readers expect
    // no sign.
    QCOMPARE(B(TimeMarker(-5)), QByteArray("ffmpeg_release_time=0.00=ffmpeg_release_time\n"));
}

// The level tag that FFmpeg adds on request is taken out of the relayed text. The cause is the
// first error of the last unbroken run of errors, because later lines of a run mostly report what
// followed from the first. Lines of another level after that run do not clear it.
void TestEngineCommandLine::causeInTheLog_data()
{
    QTest::addColumn<QByteArrayList>("chunks");   // FFmpeg's log with -loglevel level+info
    QTest::addColumn<QByteArray>("relayed");      // FFmpeg's usual log
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("namesTrusted");

    // The two errors form one run, so the encoder's own complaint about the width wins over the
    // general line after it. The context in brackets stays in the relayed text but is not part of
    // the cause.
    QTest::newRow("odd width for x264")
        << QByteArrayList{"[info] Stream mapping:\n[info] Press [q] to stop, [?] for help\n"
                          "[libx264 @ 0x55e674887dc0] [error] width not divisible by 2 (321x241)\n"
                          "[error] Error initializing output stream 0:0 -- Error while opening encoder\n"
                          "[aac @ 0x55e674930400] [info] Qavg: 103.956\n[info] Conversion failed!\n"}
        << QByteArray("Stream mapping:\nPress [q] to stop, [?] for help\n"
                      "[libx264 @ 0x55e674887dc0] width not divisible by 2 (321x241)\n"
                      "Error initializing output stream 0:0 -- Error while opening encoder\n"
                      "[aac @ 0x55e674930400] Qavg: 103.956\nConversion failed!\n")
        << "width not divisible by 2 (321x241)" << true;
    // This library writes its lines in its own form, with the level after its name. They are
    // relayed untouched, yet count as errors, and so the first of them is the cause and not
    // FFmpeg's general line.
    QTest::newRow("x265's own lines")
        << QByteArrayList{"x265 [info]: HEVC encoder version 3.5\n"
                          "x265 [error]: Picture width must be an integer multiple of the specified chroma subsampling\n"
                          "x265 [error]: Picture height must be an integer multiple\n"
                          "[libx265 @ 0x1] [error] Cannot open libx265 encoder.\n[info] Conversion failed!\n"}
        << QByteArray("x265 [info]: HEVC encoder version 3.5\n"
                      "x265 [error]: Picture width must be an integer multiple of the specified chroma subsampling\n"
                      "x265 [error]: Picture height must be an integer multiple\n"
                      "[libx265 @ 0x1] Cannot open libx265 encoder.\nConversion failed!\n")
        << "Picture width must be an integer multiple of the specified chroma subsampling" << true;
    // Errors FFmpeg got over stand apart, before the run that ends it; the
    // tags may be cut anywhere between two reads.
    QTest::newRow("damaged frames earlier, then the end")
        << QByteArrayList{"[mp3float @ 0x2] [error] Header missing\n[info] Input #0, avi, from 'a.avi':\n",
                          "[h264 @ 0x3] [er", "ror] error while decoding MB 0 13\n[info] frame=   10 fps=0.0\r",
                          "[info] frame=   20 fps=0.0\r[error] av_interleaved_write_frame(): No space left on device\n"
                          "[info] frame=   21 fps=0.0\n[error] Error writing trailer of /o/a.mp4: No space left on device\n"
                          "[error] Error closing file /o/a.mp4: No space left on device\n"}
        << QByteArray("[mp3float @ 0x2] Header missing\nInput #0, avi, from 'a.avi':\n"
                      "[h264 @ 0x3] error while decoding MB 0 13\nframe=   10 fps=0.0\r"
                      "frame=   20 fps=0.0\rav_interleaved_write_frame(): No space left on device\n"
                      "frame=   21 fps=0.0\nError writing trailer of /o/a.mp4: No space left on device\n"
                      "Error closing file /o/a.mp4: No space left on device\n")
        << "Error writing trailer of /o/a.mp4: No space left on device" << true;
    // Two contexts may stand before the level, and only the level is removed. The line without a
    // tag belongs to the message above and must not end the run; if it did, the last error would
    // start a new run and become the cause.
    QTest::newRow("a part within a part, and a message's further line")
        << QByteArrayList{"[graph 0 @ 0x5] [Parsed_scale_0 @ 0x6] [error] Error when evaluating the expression\n"
                          "Consider increasing the value\n[error] Error reinitializing filters!\n"}
        << QByteArray("[graph 0 @ 0x5] [Parsed_scale_0 @ 0x6] Error when evaluating the expression\n"
                      "Consider increasing the value\nError reinitializing filters!\n")
        << "Error when evaluating the expression" << true;
    // A warning is not an error, and "Conversion failed!" arrives as information, so no cause is
    // reported.
    QTest::newRow("no error") << QByteArrayList{"[warning] Guessed Channel Layout\n[info] Conversion failed!\n"}
                              << QByteArray("Guessed Channel Layout\nConversion failed!\n") << QString() << true;
    // Only tags at a line's start count: a tag's value or a name's text
    // that reads like one is relayed as it stands.
    QTest::newRow("tag value") << QByteArrayList{"[info]     comment         : [error] forged\n"}
                               << QByteArray("    comment         : [error] forged\n") << QString() << true;
    // Brackets count as a level only if they hold one of FFmpeg's level names; other text in
    // brackets is kept.
    QTest::newRow("unknown level")
        << QByteArrayList{"[nonsense] text\n[x @ 0x1] [oops] text\n"}
        << QByteArray("[nonsense] text\n[x @ 0x1] [oops] text\n") << QString() << true;
    // A line break in a file's name puts part of the name at the start of a line, where it reads
    // like a message. With the flag false the reader therefore gives no cause, while the text is
    // still relayed with its tags removed.
    QTest::newRow("a name with a line break")
        << QByteArrayList{"[error] /v/a\n[error] forged.avi: No such file or directory\n"}
        << QByteArray("/v/a\nforged.avi: No such file or directory\n") << QString() << false;
    // A carriage return ends a line just as a line feed does. The error after it has no end at
    // all, so it is judged when flush() is called.
    QTest::newRow("last line without its end")
        << QByteArrayList{"[info] frame=1\r[error] Unknown encoder 'x'"}
        << QByteArray("frame=1\rUnknown encoder 'x'") << "Unknown encoder 'x'" << true;
}

void TestEngineCommandLine::causeInTheLog()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArray, relayed);
    QFETCH(QString, cause);
    QFETCH(bool, namesTrusted);
    FfmpegLogReader reader(namesTrusted);
    QByteArray out;
    for (const QByteArray &chunk : chunks)
        out += B(reader.feed(chunk.toStdString()));
    // This must come before cause() is asked, as the last line may still be waiting for its end.
    out += B(reader.flush());
    QCOMPARE(out, relayed);
    QCOMPARE(Q(reader.cause()), cause);
}

// The reason is shown as a single line of valid UTF-8, whatever FFmpeg printed. In the long row
// the two-byte letter after 999 others does not fit, so it goes as a whole and an ellipsis takes
// its place.
void TestEngineCommandLine::reasonLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << QByteArray("  Unknown encoder 'x'\n") << QByteArray("Unknown encoder 'x'");
    // The tab, the escape and the carriage return each become one blank; the visible rest of the
    // escape sequence stays as text.
    QTest::newRow("control characters") << QByteArray("a\tb\x1b[31mc\rd") << QByteArray("a b [31mc d");
    // Each byte that fits no character is replaced by itself. The cut-off letters give one
    // replacement each, and the encoded surrogate, three bytes long, gives three; the valid letter
    // between them is kept.
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9 \xc3\xa9t\xc3 \xed\xa0\x80!")
                               << QByteArray("caf\xef\xbf\xbd \xc3\xa9t\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd!");
    QTest::newRow("marker stems")
        << QByteArray("/v/ffmpeg_release_reason=x=ffmpeg_release_reason.avi: No such file or directory")
        << QByteArray("/v/ffmpeg_release-reason=x=ffmpeg_release-reason.avi: No such file or directory");
    // Cut within the limit, never within a character.
    QTest::newRow("long") << QByteArray(999, 'a') + QByteArray("\xc3\xa9zzz")
                          << QByteArray(999, 'a') + QByteArray("\xe2\x80\xa6");
}

void TestEngineCommandLine::reasonLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, line);
    QCOMPARE(B(ReasonLine(text.toStdString())), line);
    // The marker puts the text through the same cleaning. A stem left inside the reason would look
    // like the closing half and cut the reason short.
    QCOMPARE(B(ReasonMarker(text.toStdString())), "ffmpeg_release_reason=" + line + "=ffmpeg_release_reason\n");
}

// A stop is a whole line, q or quit in either case, with its line end removed first. Matching any
// line that contains a q would let "quiet" end a job.
void TestEngineCommandLine::stopLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("stops");
    QTest::newRow("q") << QByteArray("q\n") << true;
    QTest::newRow("quit with CR LF") << QByteArray("quit\r\n") << true;
    QTest::newRow("upper case") << QByteArray("QUIT\n") << true;
    QTest::newRow("other key") << QByteArray("+\n") << false;
    QTest::newRow("word containing q") << QByteArray("quiet\n") << false;
}

void TestEngineCommandLine::stopLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, stops);
    QCOMPARE(StdinWatcher::IsStopLine(line.toStdString()), stops);
}

// The input arrives in whatever pieces the pipe delivers; a stop counts when
// its line is complete.
void TestEngineCommandLine::stopLinesInPieces()
{
    StdinWatcher watcher;
    // The first line is complete and no stop; the q after it has no end yet and must wait.
    QVERIFY(!watcher.feed("+\nq"));
    QVERIFY(watcher.feed("\n"));
    // Judged too early, "qu" could go on to be quit; the next piece makes it "quite". The Q at
    // that piece's end is kept and completed by "UIT". The watcher also goes on working after it
    // has reported a stop.
    QVERIFY(!watcher.feed("qu"));
    QVERIFY(!watcher.feed("ite\r\nQ"));
    QVERIFY(watcher.feed("UIT\r\n"));
    // However the watcher limits what it keeps of a long line, the q at the end must not be taken
    // for a line of its own.
    QVERIFY(!watcher.feed(std::string(10000, 'x') + "q\n")); // one long line, no stop
}

// This main() sets up a core application without a display, which is enough for tests on text. The
// moc file has to be included below because the class with Q_OBJECT is declared in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestEngineCommandLine)
#include "tst_libm9s_commandline.moc"
