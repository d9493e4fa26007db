/*
 * Checks how the start-up splash gets its picture and its shape, and how it fades. SplashMask() is
 * tried on pictures built in memory, while LoadPicture() is tried on files written into a
 * temporary application folder, whose path comes from TfrmCommon::SplashFile(). Damaged files go
 * through BitmapIsComplete() directly and through LoadPicture(), which must throw and leave
 * neither picture nor mask. The last test drives real fades with the event loop running and
 * measures them against kFadeMs. Reported errors reach the tests through a sink that is set before
 * each test and cleared after it.
 */
#include "app/tfrmcommon.h"
#include "app/tfrmsplash.h"
#include "base/errorhandler.h"
#include "base/errors.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>

class TestSplash : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void maskFromGreyKey_data();
    void maskFromGreyKey();
    void smallerPictureFillsTopLeft();
    void unloadablePicture_data();
    void unloadablePicture();
    void bitmapCompleteness_data();
    void bitmapCompleteness();
    void shippedPictures_data();
    void shippedPictures();
    void fadesInThenLoadsThenFadesOut();

private:
    // Texts received by the error sink since init(); the fade test expects it to be empty first
    // and then to hold exactly one message.
    QStringList errors_;
};

void TestSplash::init()
{
    errors_.clear();
    // The sink captures this object, so cleanup() must take it away again before the object dies.
    SetErrorSink([this](const QString &text) { errors_ << text; });
}

void TestSplash::cleanup() { SetErrorSink({}); }

void TestSplash::maskFromGreyKey_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<bool>("visible");
    QTest::newRow("key grey") << QPoint(5, 5) << qRgb(128, 128, 128) << false;
    // The last pixel of a 420 x 300 picture, so an off-by-one in the row or column loops would
    // show here.
    QTest::newRow("last pixel key grey") << QPoint(419, 299) << qRgb(128, 128, 128) << false;
    // The key must match exactly: one step away in a single channel already makes the pixel solid.
    QTest::newRow("almost grey, blue off by one") << QPoint(200, 150) << qRgb(128, 128, 129) << true;
    QTest::newRow("almost grey, red off by one") << QPoint(30, 280) << qRgb(127, 128, 128) << true;
    QTest::newRow("white") << QPoint(100, 100) << qRgb(255, 255, 255) << true;
    QTest::newRow("black") << QPoint(0, 0) << qRgb(0, 0, 0) << true;
}

void TestSplash::maskFromGreyKey()
{
    QFETCH(QPoint, point);
    QFETCH(QRgb, colour);
    QFETCH(bool, visible);
    QImage picture(420, 300, QImage::Format_RGB32);
    // The fill is far from the key grey, so the pixel set next is the only one that can become
    // see-through.
    picture.fill(QColor(40, 60, 90));
    picture.setPixel(point, colour);
    const QRegion mask = SplashMask(picture, QSize(420, 300));
    QCOMPARE(mask.contains(point), visible);
    // Its neighbours keep their place.
    const QPoint neighbour = point.x() > 0 ? point - QPoint(1, 0) : point + QPoint(1, 0);
    QVERIFY(mask.contains(neighbour));

    // The same through a bitmap file on disk, as the splash loads it.
    TempAppFolder app;
    QVERIFY(picture.save(app.file("splash-en.bmp"), "BMP"));
    // The picture was saved under the English name, so this relies on the folder's configuration
    // not choosing language 1.
    TfrmCommon common(app.path());
    TfrmSplash splash(common);
    splash.LoadPicture(common.SplashFile());
    QCOMPARE(splash.mask().contains(point), visible);
    // The union equals the window rectangle only if the mask lies wholly inside it; a mask
    // reaching to x = 420 would widen the union to 421.
    QCOMPARE(splash.mask().boundingRect().united(QRect(0, 0, 420, 300)), QRect(0, 0, 420, 300));
}

void TestSplash::smallerPictureFillsTopLeft()
{
    // 400 x 200 with a grey band: drawn from the top-left corner, not
    // stretched; the rest of the window shows its background and is solid.
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    // The temporary painter ends with this statement, so the picture is finished before it is
    // saved.
    QPainter(&picture).fillRect(QRect(0, 0, 400, 20), QColor(128, 128, 128));
    TempAppFolder app;
    // Language 1 makes SplashFile() return splash-gb.bmp, the name the picture is saved under
    // next.
    app.writeConfig("[common]\nlanguage=1\n");
    QVERIFY(picture.save(app.file("splash-gb.bmp"), "BMP"));
    TfrmCommon common(app.path());
    TfrmSplash splash(common);
    QCOMPARE(splash.size(), QSize(420, 300));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    splash.LoadPicture(common.SplashFile());
    const QImage shown = splash.grab().toImage();
    QCOMPARE(shown.size(), QSize(420, 300));
    QCOMPARE(QColor(shown.pixel(10, 100)), QColor(200, 30, 30));
    // The last pixel of the 400 x 200 picture keeps its own place, while (410, 100) and (10, 250)
    // lie beyond its right and lower edges and show the palette's button colour.
    QCOMPARE(QColor(shown.pixel(399, 199)), QColor(200, 30, 30));
    const QColor background = splash.palette().color(QPalette::Button);
    QCOMPARE(QColor(shown.pixel(410, 100)), background);
    QCOMPARE(QColor(shown.pixel(10, 250)), background);
    const QRegion mask = splash.mask();
    QVERIFY(!mask.contains(QPoint(10, 10)));
    QVERIFY(mask.contains(QPoint(10, 100)));
    // This point is level with the grey band but right of the picture, so it must be solid: only
    // key pixels of the picture itself cut holes.
    QVERIFY(mask.contains(QPoint(410, 10)));
    QVERIFY(mask.contains(QPoint(10, 250)));
}

void TestSplash::unloadablePicture_data()
{
    // Three values are markers for unloadablePicture() rather than file contents: empty writes no
    // file, "/" makes a folder and "|" makes a FIFO.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a picture") << QByteArray("BM this is not a bitmap at all");
    QTest::newRow("folder in its place") << QByteArray("/");
    QTest::newRow("FIFO in its place") << QByteArray("|");
    // Cut-off copies of the shipped picture decode without a word from the
    // image reader, the missing rows left black.
    const QByteArray shipped = ReadFileBytes(BuiltAppDir() + "/splash-en.bmp");
    // chopped(1) needs at least one byte, so a missing shipped picture has to stop the test here.
    QVERIFY(shipped.size() > 1000);
    QTest::newRow("shipped picture, last byte cut") << shipped.chopped(1);
    QTest::newRow("shipped picture, a third cut") << shipped.left(shipped.size() * 2 / 3);
    // 54 bytes are the 14-byte file header plus the 40-byte picture header, so not one pixel
    // follows.
    QTest::newRow("shipped picture, header only") << shipped.left(54);
    QTest::newRow("shipped picture, half a header") << shipped.left(20);
}

void TestSplash::bitmapCompleteness_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("complete");
    const QByteArray shipped = ReadFileBytes(BuiltAppDir() + "/splash-en.bmp");
    QTest::newRow("shipped") << shipped << true;
    // Surplus bytes at the end do no harm; only missing ones make a bitmap incomplete.
    QTest::newRow("shipped with a trailing byte") << shipped + '\0' << true;
    QTest::newRow("shipped, last byte cut") << shipped.chopped(1) << false;

    // A 3 x 2 picture of 24 bits, rows padded to 12 bytes: 24 bytes of pixels.
    const auto header = [](qint32 height, quint32 compression, quint32 imageSize, quint32 fileSize) {
        // Fields that are not set below stay zero. The pixels start at offset 54, so an
        // uncompressed whole file has 54 + 24 = 78 bytes. A row of 3 pixels takes 9 bytes and is
        // padded to 12.
        QByteArray h(54, '\0');
        h[0] = 'B';
        h[1] = 'M';
        qToLittleEndian<quint32>(fileSize, h.data() + 2);
        qToLittleEndian<quint32>(54, h.data() + 10);
        qToLittleEndian<quint32>(40, h.data() + 14);
        qToLittleEndian<qint32>(3, h.data() + 18);
        qToLittleEndian<qint32>(height, h.data() + 22);
        qToLittleEndian<quint16>(1, h.data() + 26);
        // Run-length coding (compression 1) works on 8-bit pixels, the uncompressed rows here on
        // 24-bit ones.
        qToLittleEndian<quint16>(compression == 1 ? 8 : 24, h.data() + 28);
        qToLittleEndian<quint32>(compression, h.data() + 30);
        qToLittleEndian<quint32>(imageSize, h.data() + 34);
        return h;
    };
    QTest::newRow("bottom-up, whole") << header(2, 0, 0, 78) + QByteArray(24, 'x') << true;
    // 21 bytes are one full row of 12 and the 9 colour bytes of the other; only 3 padding bytes
    // are missing, yet the file counts as cut.
    QTest::newRow("bottom-up, padding of the last row cut")
        << header(2, 0, 0, 78) + QByteArray(21, 'x') << false;
    // A negative height means that the rows run from top to bottom; the size must be worked out
    // from its absolute value, 2 rows here.
    QTest::newRow("top-down, whole") << header(-2, 0, 0, 78) + QByteArray(24, 'x') << true;
    QTest::newRow("top-down, cut") << header(-2, 0, 0, 78) + QByteArray(23, 'x') << false;
    QTest::newRow("declared file size beyond the end")
        << header(2, 0, 0, 200) + QByteArray(24, 'x') << false;
    // The length of run-length data does not follow from width and height, so the image size field
    // counts: 54 + 10 = 64 bytes.
    QTest::newRow("run-length coded, whole") << header(2, 1, 10, 64) + QByteArray(10, 'x') << true;
    // The file size field is 0 and tells nothing, so the cut shows only in the image size: 64
    // bytes needed, 63 present.
    QTest::newRow("run-length coded, cut") << header(2, 1, 10, 0) + QByteArray(9, 'x') << false;
    // 12 bytes times 0x7FFFFFFF rows is 25769803764. In 32 bits this would wrap to -12 and the
    // file would seem long enough, so the product needs a wider type.
    QTest::newRow("absurd height") << header(0x7FFFFFFF, 0, 0, 78) + QByteArray(24, 'x') << false;
    // Data without the bitmap signature is not judged and passes as complete.
    QTest::newRow("not a bitmap") << QByteArray("\x89PNG\r\n\x1a\n") << true;
}

void TestSplash::bitmapCompleteness()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, complete);
    QCOMPARE(BitmapIsComplete(file), complete);
}

void TestSplash::unloadablePicture()
{
    QFETCH(QByteArray, bytes);
    TempAppFolder app;
    TfrmCommon common(app.path());
    if (bytes == "/")
        QDir().mkpath(common.SplashFile());
    else if (bytes == "|")
        QCOMPARE(::mkfifo(QFile::encodeName(common.SplashFile()).constData(), 0600), 0);
    else if (!bytes.isEmpty())
        WriteFileBytes(common.SplashFile(), bytes);
    TfrmSplash splash(common);
    try {
        splash.LoadPicture(common.SplashFile());
        QFAIL("no error");
    } catch (const TaviroError &e) {
        QCOMPARE(e.text(), "Unable to read " + common.SplashFile());
    }
    // A failed load must leave no half-set state: neither a picture in the label nor a mask on the
    // window.
    QVERIFY(splash.imageSplash->pixmap().isNull());
    QVERIFY(splash.mask().isEmpty());
}

void TestSplash::shippedPictures_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << "splash-en.bmp";
    QTest::newRow("Chinese") << "splash-gb.bmp";
}

void TestSplash::shippedPictures()
{
    QFETCH(QString, file);
    const QImage picture(BuiltAppDir() + QLatin1Char('/') + file, "BMP");
    QCOMPARE(picture.size(), QSize(420, 300));
    const QRegion mask = SplashMask(picture, picture.size());
    // A shaped outline: the corners are see-through, the middle is solid,
    // and the shape is neither a rectangle nor nearly empty.
    for (const QPoint corner : {QPoint(0, 0), QPoint(419, 299), QPoint(0, 299), QPoint(419, 0)})
        QVERIFY(!mask.contains(corner));
    QVERIFY(mask.contains(QPoint(210, 200)));
    qint64 solid = 0;
    // The rectangles of a QRegion do not overlap, so their areas add up to the number of solid
    // pixels.
    for (const QRect &r : mask)
        solid += qint64(r.width()) * r.height();
    // Of 126000 pixels, more than 75600 and fewer than 119700 must be solid.
    QVERIFY2(solid > 420 * 300 * 6 / 10 && solid < 420 * 300 * 95 / 100, qPrintable(QString::number(solid)));
    // No grey fringe: the pixels that border the see-through part are
    // clearly not grey, so the outline reads as drawn, not as a halo.
    const auto isKey = [&](int x, int y) {
        // Points outside the picture count as see-through, so a solid pixel on the picture's
        // border is checked as an edge pixel too. The alpha byte is left out of the comparison.
        return x < 0 || y < 0 || x >= picture.width() || y >= picture.height()
               || (picture.pixel(x, y) & 0xffffff) == (kSplashKeyColour & 0xffffff);
    };
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Skips see-through pixels and solid ones whose four direct neighbours are all solid;
            // diagonal neighbours do not count.
            if (isKey(x, y) || !(isKey(x - 1, y) || isKey(x + 1, y) || isKey(x, y - 1) || isKey(x, y + 1)))
                continue;
            const QRgb p = picture.pixel(x, y);
            // Sum of the three channel differences from the key grey: (138, 138, 138) gives 30 and
            // fails, (139, 138, 138) gives 31 and passes.
            const int distance = qAbs(qRed(p) - 128) + qAbs(qGreen(p) - 128) + qAbs(qBlue(p) - 128);
            QVERIFY2(distance > 30, qPrintable(QStringLiteral("edge pixel %1,%2").arg(x).arg(y)));
        }
    }
    // The two languages carry different names.
    const QImage other(BuiltAppDir() + (file == "splash-en.bmp" ? "/splash-gb.bmp" : "/splash-en.bmp"), "BMP");
    QVERIFY(picture != other);
}

void TestSplash::fadesInThenLoadsThenFadesOut()
{
    TempAppFolder app;
    app.copyFromBuild("splash-en.bmp");
    TfrmCommon common(app.path());
    TfrmSplash splash(common);
    // The spies have to be connected before FormShow(), or a signal sent early would be missed.
    QSignalSpy fadedIn(&splash, &TfrmSplash::fadedIn);
    QSignalSpy fadedOut(&splash, &TfrmSplash::fadedOut);
    // Halfway through the fade-in the window is up, partly faded, and has
    // no picture yet; the event loop keeps running meanwhile.
    bool sawFadeIn = false;
    QTimer::singleShot(TfrmSplash::kFadeMs / 2, &splash, [&] {
        sawFadeIn = splash.isVisible() && splash.windowOpacity() > 0.05
                    && splash.windowOpacity() < 0.95 && splash.imageSplash->pixmap().isNull();
    });
    QElapsedTimer clock;
    clock.start();
    Guarded([&] { splash.FormShow(); });
    // The wait runs the event loop, which the fade and the halfway timer above both need.
    QTRY_COMPARE_WITH_TIMEOUT(fadedIn.size(), 1, 3 * TfrmSplash::kFadeMs);
    const qint64 shown = clock.elapsed();
    QVERIFY(sawFadeIn);
    // The lower bound proves that the fade really took its time; 20 ms are allowed for timer
    // inaccuracy.
    QVERIFY2(shown >= TfrmSplash::kFadeMs - 20, qPrintable(QString::number(shown)));
    QVERIFY(splash.isVisible());
    QCOMPARE(splash.windowOpacity(), 1.0);
    QVERIFY(!splash.imageSplash->pixmap().isNull());
    QVERIFY(!splash.mask().isEmpty());
    splash.repaint();
    // Closing starts the fade-out; the window is gone only once fadedOut arrives.
    splash.close();
    QTRY_COMPARE_WITH_TIMEOUT(fadedOut.size(), 1, 3 * TfrmSplash::kFadeMs);
    // The clock has run since before FormShow(), so it covers both fades, with 20 ms of tolerance
    // for each.
    QVERIFY(clock.elapsed() >= 2 * TfrmSplash::kFadeMs - 40);
    QVERIFY(!splash.isVisible());
    QVERIFY(errors_.isEmpty());

    // Without its picture the splash reports it after the fade-in and still
    // fades out: the start goes on.
    QFile::remove(common.SplashFile());
    TfrmSplash bare(common);
    QSignalSpy bareIn(&bare, &TfrmSplash::fadedIn);
    QSignalSpy bareOut(&bare, &TfrmSplash::fadedOut);
    // Restarted so that the final check measures the two fades of the second splash alone.
    clock.restart();
    Guarded([&] { bare.FormShow(); });
    QTRY_COMPARE_WITH_TIMEOUT(bareIn.size(), 1, 3 * TfrmSplash::kFadeMs);
    QCOMPARE(errors_, QStringList{"Unable to read " + common.SplashFile()});
    QVERIFY(bare.isVisible());
    bare.close();
    QTRY_COMPARE_WITH_TIMEOUT(bareOut.size(), 1, 3 * TfrmSplash::kFadeMs);
    QVERIFY(!bare.isVisible());
    QVERIFY(clock.elapsed() >= 2 * TfrmSplash::kFadeMs - 40);
}

int main(int argc, char **argv)
{
    // The application object must exist before any widget is made and must outlive the tests. The
    // exit code is the result of qExec(), which is 0 when all tests pass.
    QApplication app(argc, argv);
    TestSplash test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_splash.moc"
