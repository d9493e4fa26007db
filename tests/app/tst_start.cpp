/*
 * Runs the whole start once per configuration and checks the order of what the user sees: the
 * splash with its picture, the splash gone, then the main window. Handlers on the signals of
 * TfrmSplash and StartSequence note each event and take a snapshot of the state at that moment,
 * and the checks follow once all three events are in. The main window must already be prepared,
 * with title and skin, while the splash is still up. Errors met during preparation must be held
 * back until the splash has gone.
 */
#include "app/startsequence.h"
#include "app/suiskinengine.h"
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "app/tfrmsplash.h"
#include "base/errorhandler.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

class TestStart : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void splashThenPreparedMainWindow_data();
    void splashThenPreparedMainWindow();

private:
    QStringList errors_;
};

void TestStart::init()
{
    errors_.clear();
    SetErrorSink([this](const QString &text) { errors_ << text; });
}

void TestStart::cleanup()
{
    SetErrorSink({});
    // The style sheet belongs to the whole application, so a skin from one row would otherwise
    // colour the next row's splash.
    qApp->setStyleSheet(QString());
}

void TestStart::splashThenPreparedMainWindow_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("skinFile");    // empty: no skin could be applied
    QTest::addColumn<QString>("unreadable"); // a skin file that cannot be read
    QTest::addColumn<bool>("welcome");
    QTest::newRow("English, skin and welcome by default")
        << QByteArray("[setting]\noutputFolder=/video/out\n") << "Taviro Video Converter" << "Silver.ssk"
        << "" << true;
    QTest::newRow("Chinese, skin 4, no welcome")
        << QByteArray("[common]\nlanguage=1\n[skin]\nskin=4\n[setting]\ndisplayHelpDialog=0\noutputFolder=/video/out\n")
        << "Taviro 视频转换器" << "GlassGreen.ssk" << "" << false;
    QTest::newRow("unreadable skin, told once the main window shows")
        << QByteArray("[setting]\ndisplayHelpDialog=0\noutputFolder=/video/out\n") << "Taviro Video Converter"
        << "" << "skins/Silver.ssk" << false;
}

void TestStart::splashThenPreparedMainWindow()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, title);
    QFETCH(QString, skinFile);
    QFETCH(QString, unreadable);
    QFETCH(bool, welcome);
    TempAppFolder app;
    app.writeConfig(config);
    app.copyFromBuild("skins");
    if (!unreadable.isEmpty()) {
        QVERIFY(QFile::remove(app.file(unreadable)));
        // A folder under the skin's name exists but cannot be read as a file, which differs from a
        // skin that is simply missing.
        QVERIFY(QDir().mkpath(app.file(unreadable)));
    }
    // A picture smaller than the window, so the splash's background shows.
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    for (const char *name : {"splash-en.bmp", "splash-gb.bmp"})
        QVERIFY(picture.save(app.file(name), "BMP"));

    TfrmCommon common(app.path());
    TfrmSplash splash(common);
    // The skin comes while the splash is up: it changes neither the
    // splash's background nor where its picture lies.
    const QPoint bare(410, 250), corner(399, 199);
    // Reference colour of a spot outside the 400 x 200 picture, taken before the start can apply a
    // skin.
    const QColor face = splash.grab().toImage().pixelColor(bare);
    QStringList seen;
    QStringList errorsWhenSplashGone;
    // Heard before the start hears it.
    connect(&splash, &TfrmSplash::fadedOut, this, [&] {
        seen << "splash gone";
        errorsWhenSplashGone = errors_;
    });
    // Built after the connection above because Qt calls slots in the order they were connected.
    // The handler thus copies errors_ before the sequence reacts to fadedOut and may report
    // something.
    StartSequence start(common, splash);

    bool preparedBehindTheSplash = false;
    QImage atPicture;
    connect(&splash, &TfrmSplash::fadedIn, this, [&] {
        seen << "splash picture";
        const TfrmMain *main = start.MainWindow();
        // Worked out inside the handler, as the main window is shown soon after. Without a skin
        // the path is empty, and so is its file name, which matches the empty skinFile of the
        // unreadable row.
        preparedBehindTheSplash =
            main && !main->isVisible() && main->windowTitle() == title
            && QFileInfo(main->findChild<TsuiSkinEngine *>()->SkinFile()).fileName() == skinFile;
        atPicture = splash.grab().toImage();
    });
    QString folderAtShow;
    connect(&start, &StartSequence::mainWindowShown, this, [&] {
        seen << "main window";
        folderAtShow = start.MainWindow()->findChild<QLineEdit *>(QStringLiteral("editOutputFolder"))->text();
        // The signal comes before the window has painted itself, so the folder read above was
        // filled in ahead of the first paint. A failure here leaves only the handler but still
        // fails the test.
        QVERIFY(!start.MainWindow()->FirstPaintDone());
    });
    // Never both on screen.
    bool together = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        // Once true it stays true, so a single sampled overlap is enough to fail the test.
        together = together || (splash.isVisible() && start.MainWindow() && start.MainWindow()->isVisible());
    });
    watch.start(5);

    start.Start();
    QVERIFY(splash.isVisible());
    // The two fades alone take 2 * kFadeMs; the limit leaves the same again for preparing and
    // showing the window.
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 3, 4 * TfrmSplash::kFadeMs);
    QCOMPARE(seen, (QStringList{"splash picture", "splash gone", "main window"}));
    QVERIFY(preparedBehindTheSplash);
    // Taken with the skin already applied: the background has its old colour and the picture's
    // last pixel is still at (399, 199).
    QCOMPARE(atPicture.pixelColor(bare), face);
    QCOMPARE(atPicture.pixelColor(corner), QColor(200, 30, 30));
    QVERIFY(!together);
    TfrmMain *main = start.MainWindow();
    QVERIFY(main->isVisible());
    QVERIFY(!splash.isVisible());
    QCOMPARE(folderAtShow, QStringLiteral("/video/out"));
    QTRY_VERIFY(main->FirstPaintDone());
    QCOMPARE(main->findChild<QDialog *>(QStringLiteral("frmHelpDialog"))->isVisible(), welcome);
    // Nothing may be reported up to the end of the splash, so the message expected below must have
    // come afterwards.
    QCOMPARE(errorsWhenSplashGone, QStringList());
    QCOMPARE(errors_, unreadable.isEmpty()
                          ? QStringList()
                          : QStringList{"Unable to read " + QDir::toNativeSeparators(app.file(unreadable))});
}

QTEST_MAIN(TestStart)
#include "tst_start.moc"
