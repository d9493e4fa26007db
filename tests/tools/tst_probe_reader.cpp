// The media reader taviro-probe, as the job list drives it, on the kinds of
// file users bring: its answers are ffprobe's, its thumbnails ffmpeg's; a file
// of random bytes and one whose name holds a newline are read like any other.
#include "enginesupport.h"
#include "jobs/mediainfo.h"
#include "jobs/probehelper.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

QStringList Lavfi(const QString &graph)
{
    // The graph stays one argument whatever it contains, unlike text that goes through Args().
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), graph};
}

QStringList Args(const QString &text)
{
    // Splits at every space without regard to quotes, so it suits only arguments that hold none.
    return text.split(u' ', Qt::SkipEmptyParts);
}

QString ReaderPath()
{
    return BuiltAppDir() + QStringLiteral("/taviro-probe");
}

// What ffprobe says, read as the list reads it.
MediaInfo FfprobeInfo(const QString &path)
{
    QProcess ffprobe;
    // The "file:" in front keeps ffprobe from taking a name with a colon in it for a protocol.
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                   QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
                   QStringLiteral("-i"), QStringLiteral("file:") + path});
    // A failure is an answer here, not an error of the test: for the random bytes Unreadable is
    // the state that the reader has to agree with.
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0) {
        MediaInfo info;
        info.state = MediaInfo::State::Unreadable;
        return info;
    }
    return ParseProbeOutput(ffprobe.readAllStandardOutput());
}

// The thumbnail as ffmpeg makes it: a frame at a tenth of the length, turned
// upright, 160 pixels wide.
QImage FfmpegThumbnail(const QString &path, qint64 durationMs, const QString &png)
{
    // 1000 ms give 1000 / 10 / 1000.0, so "0.100". The capital V in "0:V:0" passes over cover
    // pictures. "-2" keeps the proportions and rounds the height to an even number: 180x320
    // upright becomes 160 x 284.4, hence 160x284.
    const QString error = MakeClip({QStringLiteral("-ss"), QString::number(durationMs / 10 / 1000.0, 'f', 3),
                                    QStringLiteral("-i"), QStringLiteral("file:") + path, QStringLiteral("-map"),
                                    QStringLiteral("0:V:0"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                                    QStringLiteral("-vf"), QStringLiteral("scale=160:-2"), QStringLiteral("-update"),
                                    QStringLiteral("1")},
                                   png);
    // A null image has the size 0x0, so a failure shows up in the caller's size comparison.
    return error.isEmpty() ? QImage(png) : QImage();
}

// The mean difference of two pictures of one size, per colour and pixel.
double MeanDifference(const QImage &a, const QImage &b)
{
    // The sizes are not checked here: both pictures are read with the width and height of the
    // first. RGB888 gives exactly three bytes per pixel, without alpha.
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        // Fetched row by row because QImage may pad the end of a scan line.
        const uchar *p = x.constScanLine(row), *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += qAbs(int(p[i]) - int(q[i]));
    }
    // The result lies between 0 for equal pictures and 255 for black against white.
    return sum / (x.width() * x.height() * 3.0);
}

} // namespace

// Each row makes a file, asks the reader about it through ask(), and holds the answer against
// ffprobe and ffmpeg run on that same file.
class TestProbeReader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void answersAsFfprobe_data();
    void answersAsFfprobe();

private:
    // Asks the reader and waits for its answer.
    std::optional<ProbeAnswer> ask(const QString &path, const QString &thumbnail = {});

    QTemporaryDir dir_;
    // One helper serves all rows. It is a child of the test object, which deletes it.
    ProbeHelper *reader_ = nullptr;
};

void TestProbeReader::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Checked first, so that a reader that was not built is reported with its path, not as a
    // missing answer in each row.
    QVERIFY2(QFileInfo(ReaderPath()).isExecutable(), qPrintable(ReaderPath()));
    reader_ = new ProbeHelper(ReaderPath(), 30000, this);
}

std::optional<ProbeAnswer> TestProbeReader::ask(const QString &path, const QString &thumbnail)
{
    ProbeRequest request;
    // encodeName() gives the bytes of the name as the file system has them; a newline in it stays
    // as it is.
    request.path = QFile::encodeName(path).toStdString();
    request.thumbnail = !thumbnail.isEmpty();
    request.thumbnailFile = QFile::encodeName(thumbnail).toStdString();
    bool done = false;
    std::optional<ProbeAnswer> answer;
    // done is set on every outcome, so a failed request ends the wait at once, with answer still
    // empty.
    reader_->ask(request, [&](ProbeHelper::Outcome outcome, const ProbeAnswer &given) {
        done = true;
        if (outcome == ProbeHelper::Outcome::Answered)
            answer = given;
    });
    // qWaitFor() keeps the event loop running while it waits; a plain sleep would hold up the very
    // events that bring the answer.
    if (!QTest::qWaitFor([&] { return done; }, 60000))
        return std::nullopt;
    return answer;
}

void TestProbeReader::answersAsFfprobe_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("make"); // ffmpeg's arguments; empty: random bytes
    QTest::addColumn<QSize>("thumbnail");  // empty: none
    QTest::addColumn<bool>("turned");      // a quarter turn set afterwards, as a phone does
    const QString picture = QStringLiteral("testsrc2=size=%1:rate=25:duration=1");
    const QString sound = QStringLiteral("sine=frequency=440:sample_rate=%1:duration=1");
    // 160 * 241 / 321 is 120.1, so the height becomes 120. setsar=1 keeps the pixels square after
    // the uneven scaling, which would otherwise adjust their shape.
    QTest::newRow("odd 321x241")
        << "odd.avi"
        << Lavfi(picture.arg(QStringLiteral("320x240")) + QStringLiteral(",scale=321:241,setsar=1"))
               + Lavfi(sound.arg(44100)) + Args(QStringLiteral("-c:v mpeg4 -q:v 4 -c:a libmp3lame"))
        << QSize(160, 120) << false;
    // Stored landscape, shown upright by its rotation.
    QTest::newRow("portrait phone")
        << "portrait.mp4"
        << Lavfi(picture.arg(QStringLiteral("320x180"))) + Lavfi(sound.arg(48000))
               + Args(QStringLiteral("-c:v libx264 -preset ultrafast -c:a aac"))
        << QSize(160, 284) << true;
    // The cover is stored as a video stream marked attached_pic. It must not be used for a
    // thumbnail, hence the empty size.
    QTest::newRow("song with cover")
        << "song.mp3"
        << Lavfi(sound.arg(44100)) + Lavfi(QStringLiteral("testsrc2=size=300x300:rate=1:duration=1"))
               + Args(QStringLiteral("-map 0 -map 1 -c:a libmp3lame -c:v mjpeg -disposition:v attached_pic "
                                     "-id3v2_version 3"))
        << QSize() << false;
    QTest::newRow("5.1 sound")
        << "surround.mkv"
        << Lavfi(picture.arg(QStringLiteral("320x240"))) + Lavfi(sound.arg(48000))
               + Args(QStringLiteral("-ac 6 -c:v libx264 -preset ultrafast -c:a ac3"))
        << QSize(160, 120) << false;
    QTest::newRow("8 kHz mono") << "phone.wav" << Lavfi(sound.arg(8000)) + Args(QStringLiteral("-ac 1"))
                                << QSize() << false;
    // At 64x48 this picture is smaller than the thumbnail, so the row also shows that small
    // pictures are enlarged to 160 wide.
    QTest::newRow("newline in the name")
        << "two\nlines.mkv"
        << Lavfi(picture.arg(QStringLiteral("64x48"))) + Args(QStringLiteral("-c:v ffv1")) << QSize(160, 120)
        << false;
    QTest::newRow("random bytes") << "noise.mp4" << QStringList() << QSize() << false;
}

void TestProbeReader::answersAsFfprobe()
{
    QFETCH(QString, file);
    QFETCH(QStringList, make);
    QFETCH(QSize, thumbnail);
    QFETCH(bool, turned);
    const QString path = dir_.filePath(file);
    if (make.isEmpty()) {
        QByteArray noise(64 * 1024, '\0');
        // A fixed start value makes the same bytes in each run, so a failure can be repeated. The
        // multiplication wraps at 32 bits as intended, and the top byte is used because the low
        // bits of such a generator repeat quickly.
        quint32 x = 12345;
        for (char &c : noise) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        WriteFileBytes(path, noise);
    } else {
        // The turn takes a second pass: the clip is encoded as landscape first, then copied with
        // only the rotation added, so the stored picture stays landscape.
        const QString stored = turned ? path + QStringLiteral(".stored.mp4") : path;
        QString error = MakeClip(make, stored);
        if (turned && error.isEmpty())
            error = MakeClip(Args(QStringLiteral("-i %1 -c copy -metadata:s:v:0 rotate=90").arg(stored)), path);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // "two\nlines.mkv" becomes "two_lines.png". The base names of the rows all differ, so a
    // thumbnail found later can only come from this row.
    const QString png = dir_.filePath(QFileInfo(file).completeBaseName().replace(u'\n', u'_') + ".png");
    const std::optional<ProbeAnswer> answer = ask(path, png);
    // An unreadable file has to be answered too, with ok false; no answer at all means that the
    // helper failed or took too long.
    QVERIFY(answer);

    const MediaInfo expected = FfprobeInfo(path);
    QCOMPARE(answer->ok, expected.state == MediaInfo::State::Ok);
    if (!answer->ok) {
        // A refusal needs a text for the user and must not leave a picture behind.
        QVERIFY(!answer->error.empty());
        QVERIFY(!QFile::exists(png));
        return;
    }
    // One millisecond is allowed for rounding the length.
    QVERIFY2(qAbs(answer->durationMs - expected.durationMs) <= 1,
             qPrintable(QStringLiteral("%1 against %2").arg(answer->durationMs).arg(expected.durationMs)));
    QCOMPARE(QSize(answer->width, answer->height), QSize(expected.width, expected.height));
    QCOMPARE(answer->hasVideo, expected.hasVideo);
    QCOMPARE(answer->hasAudio, expected.hasAudio);

    // A default QSize is invalid, which is how the rows say that no thumbnail is expected.
    QCOMPARE(answer->thumbnailMade, thumbnail.isValid());
    QCOMPARE(QFile::exists(png), thumbnail.isValid());
    // No partly written file may be left beside the finished one, nor where no thumbnail was made.
    QCOMPARE(QFile::exists(png + ".part"), false);
    if (!thumbnail.isValid())
        return;
    const QImage made(png);
    QCOMPARE(made.size(), thumbnail);
    // Uses the reader's own length, so that both pictures are taken at the same moment even if the
    // lengths differ by that millisecond.
    const QImage ffmpeg = FfmpegThumbnail(path, answer->durationMs, dir_.filePath("ffmpeg.png"));
    // Together with the size check above this meets the condition of MeanDifference(), that both
    // pictures have one size.
    QCOMPARE(ffmpeg.size(), thumbnail);
    const double difference = MeanDifference(made, ffmpeg);
    // 12 of 255 is just under 5 percent: room for another scaler's rounding, while the pictures
    // still have to match.
    QVERIFY2(difference < 12, qPrintable(QString::number(difference)));
}

QTEST_GUILESS_MAIN(TestProbeReader)
#include "tst_probe_reader.moc"
