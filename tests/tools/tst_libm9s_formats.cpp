// Conversions into the common containers and codecs, with command lines as
// the command assembly writes them; ffprobe checks what came out.

#include "enginesupport.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

// Makes a one-second clip once, then feeds it through the engine for each data row and compares
// what the probe reports with the row's expectations. Qt Test calls initTestCase first, and each
// _data slot fills the table that the slot of the same base name fetches from by column name. Both
// tests share the temporary folder and the clip, so a failed setup leaves them nothing to convert.
// The cover test builds a second source from that clip, and sorts streams into pictures and covers
// before and after the conversion.
class TestEngineFormats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void converts_data();
    void converts();
    void videoWithCover_data();
    void videoWithCover();

private:
    // Holds the sources and all outputs; it is deleted with the test object, so nothing is left
    // behind after a run.
    QTemporaryDir dir_;
    // Set by initTestCase and only read afterwards: a row that changed this file would change the
    // input of the rows after it.
    QString source_;
};

void TestEngineFormats::initTestCase()
{
    QVERIFY(dir_.isValid());
    source_ = dir_.filePath(QStringLiteral("source.avi"));
    // The length matters beyond this line: converts() accepts only outputs of about one second. An
    // empty return means success; otherwise it is the text shown on failure.
    const QString error = MakeAvClip(source_, 1.0);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestEngineFormats::converts_data()
{
    QTest::addColumn<QString>("switches"); // between the start and the output path
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("container"); // one of ffprobe's format names
    QTest::addColumn<QString>("video");     // codec, empty: no video stream
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("videoTag");  // empty: not checked

    QTest::newRow("mp4 h264 aac") << "-f mp4 -b 800k -vcodec h264 -ab 128k -acodec aac" << "mp4" << "mp4" << "h264"
                                  << "aac" << "";
    QTest::newRow("mov h264 aac") << "-f mov -vcodec h264 -acodec aac" << "mov" << "mov" << "h264" << "aac" << "";
    QTest::newRow("mkv h264 ac3") << "-f matroska -vcodec h264 -acodec ac3" << "mkv" << "matroska" << "h264" << "ac3"
                                  << "";
    QTest::newRow("avi mpeg4 mp3") << "-f avi -b 800k -r 25 -s 320x240 -vcodec mpeg4 -ab 128k -ar 44100 -ac 2 -acodec mp3"
                                   << "avi" << "avi" << "mpeg4" << "mp3" << "";
    // The probe names Xvid video mpeg4, the same as in the plain mpeg4 row, so only the stream's
    // tag can tell that the xvid switch had an effect.
    QTest::newRow("avi xvid") << "-f avi -vcodec xvid -acodec mp3" << "avi" << "avi" << "mpeg4" << "mp3" << "xvid";
    // The switch and the probe use different names here: msmpeg4 goes in and msmpeg4v3 is
    // reported. The expected columns hold the probe's spelling.
    QTest::newRow("avi msmpeg4") << "-f avi -vcodec msmpeg4 -acodec mp2" << "avi" << "avi" << "msmpeg4v3" << "mp2" << "";
    QTest::newRow("webm vp8 vorbis") << "-f webm -vcodec vp8 -acodec vorbis" << "webm" << "webm" << "vp8" << "vorbis" << "";
    QTest::newRow("webm vp9 opus") << "-f webm -vcodec vp9 -acodec opus" << "webm" << "webm" << "vp9" << "opus" << "";
    // The command assembly appends the tag after the output path for asf.
    QTest::newRow("asf mpeg4 tagged") << "-f asf -vcodec mpeg4 -acodec wmav2 %OUT% -vtag MP4S" << "asf" << "asf"
                                      << "mpeg4" << "wmav2" << "MP4S";
    // The extension and the container differ: a .wmv file is an ASF file, and the probe says asf.
    QTest::newRow("wmv") << "-f asf -vcodec wmv2 -acodec wmav2" << "wmv" << "asf" << "wmv2" << "wmav2" << "";
    // FLV takes MP3 only at 44100, 22050 or 11025 Hz, so the row names a rate that the container
    // allows.
    QTest::newRow("flv") << "-f flv -vcodec flv -acodec mp3 -ar 22050" << "flv" << "flv" << "flv1" << "mp3" << "";
    QTest::newRow("mpeg1") << "-f mpeg -vcodec mpeg1video -acodec mp2" << "mpg" << "mpeg" << "mpeg1video" << "mp2" << "";
    QTest::newRow("mpeg2 vob") << "-f vob -vcodec mpeg2video -acodec ac3" << "vob" << "mpeg" << "mpeg2video" << "ac3" << "";
    QTest::newRow("mpeg2 ts") << "-f mpegts -vcodec mpeg2video -acodec mp2" << "ts" << "mpegts" << "mpeg2video" << "mp2"
                              << "";
    // Plain H.263 has a short list of fixed picture sizes; 176x144 is one of them, while the
    // clip's own 160x120 is not.
    QTest::newRow("3gp h263") << "-f 3gp -s 176x144 -vcodec h263 -ar 22050 -ac 1 -acodec aac" << "3gp" << "3gp" << "h263"
                              << "aac" << "";
    QTest::newRow("ogv theora") << "-f ogg -vcodec theora -acodec vorbis" << "ogv" << "ogg" << "theora" << "vorbis" << "";
    // There is no -vn counterpart for sound in this row: the source has sound, and the empty audio
    // column demands that none reaches the GIF.
    QTest::newRow("gif") << "-f gif -r 10 -s 80x60 -vcodec gif" << "gif" << "gif" << "gif" << "" << "";
    QTest::newRow("mjpeg in avi") << "-f avi -vcodec mjpeg -acodec pcm_s16le" << "avi" << "avi" << "mjpeg" << "pcm_s16le"
                                  << "";
    // With no codec switches the engine has to choose, and the row pins that choice to h264 and
    // aac for MP4.
    QTest::newRow("container's own codecs") << "-f mp4" << "mp4" << "mp4" << "h264" << "aac" << "";
    // Audio only: the command carries -vn instead of the video switches.
    QTest::newRow("mp3") << "-f mp3 -vn -ab 128k -ar 44100 -ac 2 -acodec mp3" << "mp3" << "mp3" << "" << "mp3" << "";
    QTest::newRow("m4a") << "-f ipod -vn -ab 128k -acodec aac" << "m4a" << "m4a" << "" << "aac" << "";
    QTest::newRow("aac") << "-f adts -vn -acodec aac" << "aac" << "aac" << "" << "aac" << "";
    QTest::newRow("ogg") << "-f ogg -vn -acodec vorbis" << "ogg" << "ogg" << "" << "vorbis" << "";
    QTest::newRow("opus") << "-f opus -vn -ab 64k -acodec opus" << "opus" << "ogg" << "" << "opus" << "";
    QTest::newRow("flac") << "-f flac -vn -acodec flac" << "flac" << "flac" << "" << "flac" << "";
    QTest::newRow("wav") << "-f wav -vn -ar 22050 -ac 1 -acodec pcm_s16le" << "wav" << "wav" << "" << "pcm_s16le" << "";
    QTest::newRow("ac3") << "-f ac3 -vn -ab 192k -acodec ac3" << "ac3" << "ac3" << "" << "ac3" << "";
    // The probe reads raw MPEG audio of either layer with its mp3 demuxer, so the container is mp3
    // although the codec is mp2.
    QTest::newRow("mp2") << "-f mp2 -vn -acodec mp2" << "mp2" << "mp3" << "" << "mp2" << "";
    QTest::newRow("aiff") << "-f aiff -vn -acodec pcm_s16be" << "aiff" << "aiff" << "" << "pcm_s16be" << "";
    QTest::newRow("wma") << "-f asf -vn -acodec wmav2" << "wma" << "asf" << "" << "wmav2" << "";
}

void TestEngineFormats::converts()
{
    QFETCH(QString, switches);
    QFETCH(QString, extension);
    QFETCH(QString, container);
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QFETCH(QString, videoTag);

    // Rows with the same extension share this path. Opening it with WriteOnly cuts an earlier
    // row's output down to the six placeholder bytes, so a stale file cannot pass the checks
    // below.
    const QString target = dir_.filePath(QStringLiteral("out.") + extension);
    // The run driver leaves a placeholder at the target before the engine runs.
    QFile placeholder(target);
    QVERIFY(placeholder.open(QIODevice::WriteOnly));
    placeholder.write("temp\r\n");
    placeholder.close();

    // The -y is needed because the target already exists: without it FFmpeg's rule is to ask
    // before overwriting.
    QString pattern = QStringLiteral("-i %SRC%  -y  ") + switches;
    // Rows that need switches after the output place %OUT% themselves, as the tagged asf row does
    // before -vtag; appending a second one would name the output twice.
    if (!switches.contains(QStringLiteral("%OUT%")))
        pattern += QStringLiteral(" %OUT%");
    const EngineResult run = RunEngine(EngineArguments(pattern, source_, target));
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.err.right(1500).constData());

    const QJsonObject probe = Probe(target);
    QVERIFY2(!probe.isEmpty(), "ffprobe cannot read the output");
    const QStringList formats = probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("format_name"))
                                    .toString().split(u',');
    // The probe gives all names of a demuxer in one comma-separated list, such as
    // mov,mp4,m4a,3gp,3g2,mj2, so one matching member is enough. It also means that the mp4, mov,
    // 3gp and m4a rows differ in their codecs here, not in the container found.
    QVERIFY2(formats.contains(container), qPrintable(formats.join(u',')));
    const QJsonObject videoStream = FirstStream(probe, QStringLiteral("video"));
    const QJsonObject audioStream = FirstStream(probe, QStringLiteral("audio"));
    // A missing stream yields an empty codec name, so an empty expectation is a check too: for the
    // mp3 row, any video stream in the output fails the comparison.
    QCOMPARE(videoStream.value(QStringLiteral("codec_name")).toString(), video);
    QCOMPARE(audioStream.value(QStringLiteral("codec_name")).toString(), audio);
    if (!videoTag.isEmpty())
        QCOMPARE(videoStream.value(QStringLiteral("codec_tag_string")).toString(), videoTag);
    if (video == u"h264" || video == u"vp9")
        QCOMPARE(videoStream.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
    // The whole second arrived, not a stump.
    const double duration = Seconds(probe.value(QStringLiteral("format")).toObject(), QStringLiteral("duration"));
    // The margins around 1.0 s leave room for encoder padding and rounding to whole frames or
    // packets.
    QVERIFY2(duration > 0.8 && duration < 1.3, qPrintable(QString::number(duration)));
}

void TestEngineFormats::videoWithCover_data()
{
    QTest::addColumn<QString>("switches");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("picture"); // the video's own, 160x120
    QTest::addColumn<bool>("cover");   // the 400x400 PNG, copied as a cover

    QTest::newRow("mp4") << "-f mp4 -vcodec h264 -acodec aac" << "mp4" << true << false;
    QTest::newRow("mkv") << "-f matroska -vcodec mpeg4 -acodec mp3" << "mkv" << true << false;
    // Here -vn must drop the moving picture and yet let the attached one through, hence false for
    // picture and true for cover.
    QTest::newRow("flac keeps the cover") << "-f flac -vn -acodec flac" << "flac" << false << true;
    QTest::newRow("m4a keeps the cover") << "-f ipod -vn -acodec aac" << "m4a" << false << true;
}

// A video that carries a cover larger than its picture: the cover never
// becomes the picture, and a sound format that holds a cover keeps it.
void TestEngineFormats::videoWithCover()
{
    QFETCH(QString, switches);
    QFETCH(QString, extension);
    QFETCH(bool, picture);
    QFETCH(bool, cover);

    // Made by whichever row runs first and reused by the rest, so the rows can also be run singly
    // or in another order.
    const QString source = dir_.filePath(QStringLiteral("covered.mp4"));
    if (!QFile::exists(source)) {
        // Input 0 is the plain clip and input 1 a test pattern lasting 0.04 s, one frame at 25
        // frames a second. The order of the two -map switches makes the pattern video stream 1,
        // which the :v:1 switches then encode as PNG and mark as attached.
        const QString error = MakeClip(
            {QStringLiteral("-i"), source_, QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc2=size=400x400:duration=0.04"), QStringLiteral("-map"), QStringLiteral("0"),
             QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-c:v:0"), QStringLiteral("libx264"),
             QStringLiteral("-c:v:1"), QStringLiteral("png"), QStringLiteral("-disposition:v:1"),
             QStringLiteral("attached_pic"), QStringLiteral("-c:a"), QStringLiteral("aac")},
            source);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // The probe lists a cover as a video stream like any other; only its attached_pic disposition
    // sets it apart. The lists are appended to, not replaced.
    const auto videoStreams = [](const QString &file, QList<QJsonObject> *pictures, QList<QJsonObject> *covers) {
        for (const QJsonValue &value : Probe(file).value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = value.toObject();
            if (stream.value(QStringLiteral("codec_type")).toString() != u"video")
                continue;
            const bool attached =
                stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() == 1;
            (attached ? covers : pictures)->append(stream);
        }
    };
    QList<QJsonObject> pictures, covers;
    videoStreams(source, &pictures, &covers);
    // Proves that the source has one of each first; otherwise an output without a cover would say
    // nothing about the engine.
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(covers.size(), 1);

    const QString target = dir_.filePath(QStringLiteral("uncovered.") + extension);
    const EngineResult run = RunEngine(EngineArguments(QStringLiteral("-i %SRC% -y ") + switches + QStringLiteral(" %OUT%"),
                                                       source, target));
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, run.err.right(1500).constData());

    // Without clearing, the source's own entries would be counted again: an mp4 output would show
    // two pictures instead of one.
    pictures.clear();
    covers.clear();
    videoStreams(target, &pictures, &covers);
    QCOMPARE(pictures.size(), picture ? 1 : 0);
    QCOMPARE(covers.size(), cover ? 1 : 0);
    // A width of 400 here would mean that the cover had been taken for the picture.
    if (picture)
        QCOMPARE(pictures.first().value(QStringLiteral("width")).toInt(), 160);
    if (cover) {
        // Codec and size both match the source's cover, as they should when it is copied and not
        // encoded anew.
        QCOMPARE(covers.first().value(QStringLiteral("codec_name")).toString(), QStringLiteral("png"));
        QCOMPARE(covers.first().value(QStringLiteral("width")).toInt(), 400);
    }
}

QTEST_GUILESS_MAIN(TestEngineFormats)
#include "tst_libm9s_formats.moc"
