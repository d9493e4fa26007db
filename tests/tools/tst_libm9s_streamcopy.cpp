// The profiles that change the container only ("-vcodec copy -acodec copy"),
// through the real engine and FFmpeg: what the container takes is copied
// packet for packet, the sound it cannot hold is converted to AAC, text
// subtitles become its text kind, and a picture it cannot hold fails the job
// with the reason. Plus the planning rules on their own.

#include "enginesupport.h"
#include "streamcopy.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Per stream of a file: "type:codec:packets", in the file's order.
QStringList StreamPackets(const QString &file)
{
    // With -count_packets ffprobe reads the file to its end and counts what is really there,
    // instead of trusting a frame count in the header. JSON is asked for so that the fields are
    // found by name.
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                              QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                                              QStringLiteral("stream=codec_type,codec_name,nb_read_packets"),
                                              QStringLiteral("-of"), QStringLiteral("json"), file});
    // An empty list stands for a failed or hanging ffprobe. As no row of remux_data() expects zero
    // streams, the size check in remux() then fails for the output.
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {};
    QStringList streams;
    const QJsonArray list = QJsonDocument::fromJson(ffprobe.readAllStandardOutput())
                                .object().value(QStringLiteral("streams")).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject s = value.toObject();
        // ffprobe writes nb_read_packets as a JSON string, so toString() gives the digits. Three
        // seconds of picture at 25 frames a second come out as "video:h264:75".
        streams << s.value(QStringLiteral("codec_type")).toString() + u':'
                       + s.value(QStringLiteral("codec_name")).toString() + u':'
                       + s.value(QStringLiteral("nb_read_packets")).toString();
    }
    return streams;
}

QStringList Args(const QString &text)
{
    // There is no quoting: each space ends an argument, so no single argument may hold one, the
    // path of en.srt in the recipe below included. Doubled and trailing spaces vanish.
    return text.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

// plan() checks the decisions on written stream lists and needs no media; remux() runs whole jobs
// on the clips that initTestCase() makes, and compares the packets before and after.
class TestEngineStreamCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plan_data();
    void plan();
    void remux_data();
    void remux();

private:
    // Holds the source clips, which all rows of remux() share, and the output of each row. It is
    // removed together with the test object.
    QTemporaryDir dir_;
};

void TestEngineStreamCopy::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Written before the clips, because the recipe for subs.mkv takes it as its third input.
    WriteFileBytes(dir_.filePath(QStringLiteral("en.srt")), "1\n00:00:00,000 --> 00:00:01,500\nHello\n");
    const QString picture = QStringLiteral("-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 ");
    const QString sound = QStringLiteral("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 ");
    // Each name is used as a source in remux_data(), so the codecs here decide what is expected
    // there. "-g 25" at 25 frames a second puts a keyframe on each full second, which the row
    // "start and duration" needs for a clean cut. The -map options of subs.mkv fix the order
    // picture, sound, subtitle.
    const QList<std::pair<QString, QString>> sources = {
        {QStringLiteral("avc.mp4"), picture + sound + QStringLiteral("-c:v libx264 -preset ultrafast -g 25 -c:a aac")},
        {QStringLiteral("subs.mkv"), picture + sound + QStringLiteral("-i ") + dir_.filePath(QStringLiteral("en.srt"))
                                         + QStringLiteral(" -map 0 -map 1 -map 2 -c:v libx264 -preset ultrafast "
                                                          "-c:a libvorbis -c:s srt")},
        {QStringLiteral("pcm.avi"), picture + sound + QStringLiteral("-c:v mpeg4 -c:a pcm_s16le")},
        {QStringLiteral("wmv.wmv"), picture + sound + QStringLiteral("-c:v wmv2 -c:a wmav2")},
    };
    for (const auto &[name, recipe] : sources) {
        // MakeClip() answers with the error text, and an empty one means success. A clip that
        // cannot be made stops here, before any row runs.
        const QString error = MakeClip(Args(recipe), dir_.filePath(name));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

void TestEngineStreamCopy::plan_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("streams"); // ffprobe's compact lines, ";" between them
    QTest::addColumn<QString>("options"); // the plan's arguments, or "refused: ..." part of the reason
    const QString avc = QStringLiteral("index=0|codec_name=h264|codec_type=video|disposition:attached_pic=0");
    // In "-map 0:N" N is the stream's number in the source, in "-c:N" its number in the output.
    // The streams left out in these rows stand last, so both numbers agree throughout.
    QTest::newRow("cover and data left out")
        << "mp4"
        << avc + QStringLiteral(";index=1|codec_name=mp3|codec_type=audio;index=2|codec_name=mjpeg|codec_type=video|"
                                "disposition:attached_pic=1;index=3|codec_name=bin_data|codec_type=data")
        << "-map 0:0 -c:0 copy -map 0:1 -c:1 copy";
    // One track that must be converted does not drag the other along: Opus becomes AAC while the
    // PCM track beside it is still copied.
    QTest::newRow("sound tracks each their own way")
        << "mov" << avc + QStringLiteral(";index=1|codec_name=opus|codec_type=audio;index=2|codec_name=pcm_s24le|"
                                         "codec_type=audio")
        << "-map 0:0 -c:0 copy -map 0:1 -c:1 aac -map 0:2 -c:2 copy";
    // ASS is text and becomes mov_text, and what is mov_text already is copied. The PGS track
    // consists of pictures and cannot become text, so it is left out without refusing the job.
    QTest::newRow("subtitles into MP4")
        << "mp4" << avc + QStringLiteral(";index=1|codec_name=ass|codec_type=subtitle;index=2|codec_name=mov_text|"
                                         "codec_type=subtitle;index=3|codec_name=hdmv_pgs_subtitle|codec_type=subtitle")
        << "-map 0:0 -c:0 copy -map 0:1 -c:1 mov_text -map 0:2 -c:2 copy";
    // The other way round mov_text has to become srt, while the picture subtitles of a DVD fit
    // into Matroska and are copied.
    QTest::newRow("subtitles into MKV")
        << "matroska" << avc + QStringLiteral(";index=1|codec_name=mov_text|codec_type=subtitle;index=2|"
                                              "codec_name=dvd_subtitle|codec_type=subtitle")
        << "-map 0:0 -c:0 copy -map 0:1 -c:1 srt -map 0:2 -c:2 copy";
    // ffprobe lists the streams of a program first and then all streams again. The doubled ";"
    // becomes an empty line between the two lists. Each index may be mapped only once, or the
    // output would hold every stream twice.
    QTest::newRow("streams of a program listed twice")
        << "mov"
        << QStringLiteral("index=0|codec_name=mpeg2video|codec_type=video|;index=1|codec_name=mp2|codec_type=audio;;"
                          "index=0|codec_name=mpeg2video|codec_type=video|disposition:attached_pic=0|;"
                          "index=1|codec_name=mp2|codec_type=audio|disposition:attached_pic=0")
        << "-map 0:0 -c:0 copy -map 0:1 -c:1 copy";
    // A list without any video is no reason to refuse; the sound is planned as usual and becomes
    // output stream 0.
    QTest::newRow("sound alone")
        << "mp4" << QStringLiteral("index=0|codec_name=pcm_s16le|codec_type=audio") << "-map 0:0 -c:0 aac";
    QTest::newRow("VP8 not into MP4")
        << "mp4" << QStringLiteral("index=0|codec_name=vp8|codec_type=video") << "refused: the video (vp8)";
    // The format is called "mkv" here and "matroska" in the subtitle row, so the rules have to
    // know both names.
    QTest::newRow("turned picture not into MKV")
        << "mkv" << avc + QStringLiteral("|rotation=-90") << "refused: stored turned by -90 degrees";
    // The counterpart to the row above: MOV can store the turn itself, so the same H.264 stream is
    // copied.
    QTest::newRow("turned picture into MOV")
        << "mov" << avc + QStringLiteral("|rotation=90") << "-map 0:0 -c:0 copy";
}

void TestEngineStreamCopy::plan()
{
    QFETCH(QString, format);
    QFETCH(QString, streams);
    QFETCH(QString, options);
    // The rows use ";" to stay on one line; ffprobe prints one stream per line, and that is the
    // form ParseStreamList() gets.
    const StreamCopyPlan plan =
        PlanStreamCopy(format.toStdString(), ParseStreamList(streams.replace(u';', u'\n').toStdString()));
    if (options.startsWith(u"refused: ")) {
        // mid(9) drops the nine characters of "refused: ". The rest only has to occur somewhere in
        // the reason, so its full wording may change.
        QVERIFY2(QString::fromStdString(plan.refusal).contains(options.mid(9)), plan.refusal.c_str());
        return;
    }
    // Checked before the options, so that an unexpected refusal shows its reason and not just a
    // differing list.
    QVERIFY2(plan.refusal.empty(), plan.refusal.c_str());
    QStringList got;
    for (const std::string &arg : plan.outputOptions)
        got << QString::fromStdString(arg);
    // Comparing the joined text checks the order too: each -map has to be followed by the codec of
    // its own stream.
    QCOMPARE(got.join(u' '), options);
}

void TestEngineStreamCopy::remux_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("times");     // -ss and -t, or nothing
    // Per stream of the output: "type:codec:packets", "=" for the source's
    // stream of that place; or "fails: " and a part of the reason.
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("H.264/AAC MP4 to MKV") << "avc.mp4" << "matroska" << "" << QStringList{"=", "="};
    QTest::newRow("H.264/AAC MP4 to MOV") << "avc.mp4" << "mov" << "" << QStringList{"=", "="};
    // Only the picture is copied here. Vorbis and srt are converted, and the colon at the end of
    // their entries leaves the packet count open.
    QTest::newRow("MKV with subtitles to MP4")
        << "subs.mkv" << "mp4" << ""
        << QStringList{"=", QStringLiteral("audio:aac:"), QStringLiteral("subtitle:mov_text:")};
    QTest::newRow("MKV with subtitles to MKV") << "subs.mkv" << "matroska" << "" << QStringList{"=", "=", "="};
    QTest::newRow("PCM sound to MP4") << "pcm.avi" << "mp4" << "" << QStringList{"=", QStringLiteral("audio:aac:")};
    // The same source as in the row before, but MOV holds PCM, so now the sound must keep its
    // packet count as well.
    QTest::newRow("PCM sound to MOV") << "pcm.avi" << "mov" << "" << QStringList{"=", "="};
    QTest::newRow("WMV to MP4") << "wmv.wmv" << "mp4" << ""
                                << QStringList{QStringLiteral("fails: the video (wmv2) cannot be copied into MP4")};
    QTest::newRow("WMV to MKV") << "wmv.wmv" << "matroska" << "" << QStringList{"=", "="};
    // Cut at the keyframes (one a second): the second second.
    QTest::newRow("start and duration") << "avc.mp4" << "matroska" << "-ss 00:00:01 -t 00:00:01"
                                        << QStringList{QStringLiteral("video:h264:25"), QStringLiteral("audio:aac:")};
}

void TestEngineStreamCopy::remux()
{
    QFETCH(QString, source);
    QFETCH(QString, format);
    QFETCH(QString, times);
    QFETCH(QStringList, expected);
    const QString input = dir_.filePath(source);
    // "matroska" is FFmpeg's name for the format, not a file extension; "mp4" and "mov" serve as
    // both.
    const QString extension = format == u"matroska" ? QStringLiteral("mkv") : format;
    QString tag = QString::fromLatin1(QTest::currentDataTag());
    // The slash in a tag such as "H.264/AAC MP4 to MKV" would otherwise name a directory. That tag
    // becomes "H_264_AAC_MP4_to_MKV", and each row gets an output file of its own.
    tag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    const QString target = dir_.filePath(QStringLiteral("out-") + tag + u'.' + extension);
    const EngineResult run = RunEngine(EngineArguments(
        QStringLiteral("-i %SRC% -y -f ") + format + u' ' + times + QStringLiteral(" -vcodec copy -acodec copy %OUT%"),
        input, target));
    // The exit code below only means something once the engine has ended by itself.
    QVERIFY(run.finished);
    const QString log = QString::fromUtf8(run.err.right(1500));
    if (expected.first().startsWith(u"fails: ")) {
        QVERIFY2(run.exitCode != 0, qPrintable(log));
        const QStringList reasons = ReasonMarkerValues(run.out);
        // A failed job has to give exactly one reason; mid(7) in the next check drops "fails: "
        // from the expected text.
        QCOMPARE(reasons.size(), 1);
        QVERIFY2(reasons.first().contains(expected.first().mid(7)), qPrintable(reasons.first()));
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(log));
    // Nothing re-encoded where it is copied: no encoder was started for it.
    const QStringList before = StreamPackets(input), after = StreamPackets(target);
    // Must come before the loop, which reads after.at(i) for each expected entry. It also catches
    // a stream that was lost or added.
    QCOMPARE(after.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // "=" takes the source's entry at the same place, so type, codec and packet count must all
        // match, and the stream order must be kept.
        const QString want = expected.at(i) == u"=" ? before.at(i) : expected.at(i);
        if (want.endsWith(u':'))
            QVERIFY2(after.at(i).startsWith(want), qPrintable(after.at(i))); // converted: any count
        else
            QCOMPARE(after.at(i), want);
    }
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the class with Q_OBJECT stands in a .cpp file.
QTEST_GUILESS_MAIN(TestEngineStreamCopy)
#include "tst_libm9s_streamcopy.moc"
