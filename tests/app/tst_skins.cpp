/*
 * Checks the program's skins from two sides: how a chosen skin reaches the running program, and
 * whether the skin files themselves are complete and legible. The first group starts the main
 * window in a temporary program folder, picks skins through settings, menu or a queued call, and
 * compares the engine's file and the application's style sheet. The second group reads the source
 * skins through a small style sheet parser and tests selectors, pictures, contrast and
 * distinctness. The application's style sheet and the error sink are shared by the whole process,
 * so they are reset around each test, and choices made from the menu take effect only when the
 * event loop runs.
 */
#include "app/skintable.h"
#include "app/suiskinengine.h"
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

// The skin files as they lie in the sources.
QString SkinFolder() { return SourceDir() + QStringLiteral("/data/skins"); }

// One style sheet, read as a list of rules: each selector of a selector list
// maps to its declarations; a later rule wins over an earlier one.
class StyleSheet
{
public:
    // Comments go first, because a brace, colon or comma inside one would upset the simple
    // splitting that follows.
    explicit StyleSheet(QString text)
    {
        text.remove(QRegularExpression(QStringLiteral(R"(/\*.*?\*/)"),
                                       QRegularExpression::DotMatchesEverythingOption));
        // Matches text without braces, then one flat block; nested blocks are not understood.
        static const QRegularExpression rule(QStringLiteral(R"(([^{}]+)\{([^{}]*)\})"));
        for (auto it = rule.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            QHash<QString, QString> declarations;
            for (const QString &d : m.captured(2).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                // Splits at the first colon, so a value that itself holds colons, such as
                // url(:/r/x.png), stays whole. Blank pieces between semicolons have no colon and
                // are dropped.
                const qsizetype colon = d.indexOf(QLatin1Char(':'));
                if (colon > 0)
                    declarations.insert(d.left(colon).trimmed(), d.mid(colon + 1).trimmed());
            }
            for (const QString &selector : m.captured(1).split(QLatin1Char(','))) {
                // simplified() turns line breaks and runs of blanks into single blanks, so
                // selectors can be looked up as they are written in the tests.
                auto &into = rules_[selector.simplified()];
                // Merges property by property. After "QMenu, QToolTip { color: #000; margin: 1px
                // }" and "QMenu { color: #fff }", QMenu has the white colour and still the margin.
                for (auto d = declarations.cbegin(); d != declarations.cend(); ++d)
                    into.insert(d.key(), d.value());
            }
        }
    }

    // Looks up the exact selector, with none of Qt's inheritance: "QPushButton:hover" does not
    // fall back to "QPushButton" here, so callers that want that name a fallback themselves.
    std::optional<QString> value(const QString &selector, const QString &property) const
    {
        const auto rule = rules_.constFind(selector);
        if (rule == rules_.cend() || !rule->contains(property))
            return std::nullopt;
        return rule->value(property);
    }
    bool has(const QString &selector) const { return rules_.contains(selector); }
    QStringList urls() const
    {
        QStringList out;
        // Finds only addresses in double quotes; bare or single-quoted ones are not collected.
        static const QRegularExpression url(QStringLiteral("url\\(\"([^\"]+)\"\\)"));
        for (const auto &rule : rules_)
            for (const QString &v : rule)
                for (auto it = url.globalMatch(v); it.hasNext();)
                    out << it.next().captured(1);
        return out;
    }

private:
    // Selector to property to value. The hash keeps no order, so the later-rule-wins merging has
    // to happen while parsing.
    QHash<QString, QHash<QString, QString>> rules_;
};

// Every colour a fill is made of: a plain colour or each stop of a gradient.
QList<QColor> Colours(const QString &value)
{
    QList<QColor> out;
    // The word boundary keeps longer codes from being cut short: "#11223344" matches neither form
    // and yields nothing, rather than a wrong colour.
    static const QRegularExpression hex(QStringLiteral("#[0-9a-fA-F]{6}\\b|#[0-9a-fA-F]{3}\\b"));
    for (auto it = hex.globalMatch(value); it.hasNext();)
        out << QColor(it.next().captured());
    // Names count only when they are the whole value. Other notations, such as rgb() or
    // "transparent", give an empty list, which callers treat as no colour found.
    for (const char *name : {"white", "black"})
        if (value == QLatin1String(name))
            out << QColor(QLatin1String(name));
    return out;
}

// Relative luminance as WCAG defines it: each channel is made linear, then weighted by how bright
// it looks. The weights add up to 1, so black gives 0 and white 1.
double Luminance(const QColor &c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    // The order of the two colours does not matter. White on black gives 1.05 / 0.05 = 21, equal
    // colours give 1, and #777777 on white about 4.48, just short of the 4.5 asked for below. The
    // added 0.05 also keeps the divisor above zero.
    const double la = Luminance(a), lb = Luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QString ReadText(const QString &path)
{
    return QString::fromUtf8(ReadFileBytes(path));
}

} // namespace

// Each test function runs between init() and cleanup(), once per data row, so no row depends on
// the errors or the look left by another.
class TestSkins : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void skinTable_data();
    void skinTable();
    void storedIndexAppliedAtStart_data();
    void storedIndexAppliedAtStart();
    void menuChoiceStoredAtOnceAppliedLater();
    void everyMenuEntryChoosesItsSkin();
    void choiceWithUnwritableSettingsStillApplies();
    void queuedIndexOutOfRangeAppliesDefaultWithoutStoring_data();
    void queuedIndexOutOfRangeAppliesDefaultWithoutStoring();
    void missingSkinChangesNothing();
    void unreadableSkinRaisesErrorAndStartGoesOn();
    void skinUrlsResolved_data();
    void skinUrlsResolved();
    void skinPicturesFoundInAnyFolder_data();
    void skinPicturesFoundInAnyFolder();

    void everySkinStylesEveryControl_data();
    void everySkinStylesEveryControl();
    void textContrast_data();
    void textContrast();
    void looksAreDistinct();

private:
    using Started = StartedMainWindow;
    static void copySkins(const TempAppFolder &app);
    Started start(const TempAppFolder &app);
    // Messages the program reported, in order, since init() or the last clear() in a test.
    QStringList errors_;
};

void TestSkins::init()
{
    errors_.clear();
    // Collects errors instead of failing at once, as several tests expect one and compare its
    // exact text.
    SetErrorSink([this](const QString &text) { errors_ << text; });
    qApp->setStyleSheet(QString());
}

void TestSkins::cleanup()
{
    // The sink captures this object, so it is taken out before the object can go.
    SetErrorSink({});
    qApp->setStyleSheet(QString());
}

void TestSkins::copySkins(const TempAppFolder &app)
{
    // Tests delete and replace skin files, so they work on a copy and leave the sources alone.
    CopyTree(SkinFolder(), app.file("skins"));
}

TestSkins::Started TestSkins::start(const TempAppFolder &app)
{
    return StartMainWindow(app);
}

void TestSkins::skinTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    QTest::newRow("1") << 1 << "Calmness.ssk";
    QTest::newRow("7") << 7 << "MP10.ssk";
    QTest::newRow("10") << 10 << "Silver.ssk";
    QTest::newRow("18") << 18 << "XPSilver.ssk";
    // Indexes outside 1 to 18 fall back to the default skin, the same file as index 10.
    QTest::newRow("0") << 0 << "Silver.ssk";
    QTest::newRow("19") << 19 << "Silver.ssk";
    QTest::newRow("-1") << -1 << "Silver.ssk";
}

void TestSkins::skinTable()
{
    QFETCH(int, index);
    QFETCH(QString, file);
    QCOMPARE(SkinFileName(index), file);
    // No skins are copied here: the path is built from the index whether or not the file exists.
    TempAppFolder app;
    TfrmCommon common(app.path());
    QCOMPARE(common.SkinPath(index), common.AppPath() + "skins" + QDir::separator() + file);
}

void TestSkins::storedIndexAppliedAtStart_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("shown");
    QTest::newRow("7") << QByteArray("[skin]\nskin=7\n") << "MP10.ssk";
    // Settings accept hexadecimal: 0x12 is 16 + 2 = 18, the last skin.
    QTest::newRow("hex 0x12") << QByteArray("[skin]\nskin=0x12\n") << "XPSilver.ssk";
    QTest::newRow("0") << QByteArray("[skin]\nskin=0\n") << "Silver.ssk";
    QTest::newRow("19") << QByteArray("[skin]\nskin=19\n") << "Silver.ssk";
    QTest::newRow("word") << QByteArray("[skin]\nskin=blue\n") << "Silver.ssk";
    QTest::newRow("no key") << QByteArray() << "Silver.ssk";
    // "-" is a marker for the test below, which then removes config.ini instead of writing it.
    QTest::newRow("no settings file") << QByteArray("-") << "Silver.ssk";
}

void TestSkins::storedIndexAppliedAtStart()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, shown);
    TempAppFolder app;
    copySkins(app);
    if (config == "-")
        QFile::remove(app.file("config.ini"));
    else
        app.writeConfig(config + "[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    QCOMPARE(QFileInfo(s.main->skinEngine()->SkinFile()).fileName(), shown);
    const QString sheet = ReadText(app.file("skins/" + shown));
    // The sheet in use must be the file's text with its picture addresses made absolute, and
    // nothing added or left out.
    QCOMPARE(qApp->styleSheet(), ResolveSkinUrls(sheet, app.file("skins")));
    QVERIFY(errors_.isEmpty());
    // The start reads the index; it does not write it.
    if (config == "-")
        QVERIFY(IniFile(app.file("config.ini")).ReadString(u"skin", u"skin", "none") == "none");
    // The client area keeps its size below whatever menu bar the skin draws.
    QCOMPARE(s.main->centralWidget()->size(), QSize(472, 495));
}

void TestSkins::menuChoiceStoredAtOnceAppliedLater()
{
    TempAppFolder app;
    copySkins(app);
    // No skin is stored, so the start shows the default, and the later change to MP10 can be seen.
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    QCOMPARE(QFileInfo(s.main->skinEngine()->SkinFile()).fileName(), QStringLiteral("Silver.ssk"));
    FindControl<QAction>(s.main, "N_Skin7")->trigger();
    // Stored before the handler returns; applied only once the event loop
    // gets to it (the menu has closed by then).
    QCOMPARE(s.common->settings().value(kSkinIndex), 7);
    // Still the old skin: no events have run since the trigger. The next line runs the event loop
    // until the queued change arrives.
    QCOMPARE(QFileInfo(s.main->skinEngine()->SkinFile()).fileName(), QStringLiteral("Silver.ssk"));
    QTRY_COMPARE(QFileInfo(s.main->skinEngine()->SkinFile()).fileName(), QStringLiteral("MP10.ssk"));
    QVERIFY(qApp->styleSheet().contains("MP10"));
    QCOMPARE(s.main->centralWidget()->size(), QSize(472, 495));
    // The next start shows the stored skin.
    s.main.reset();
    // Cleared so that the skin seen after the second start comes from the stored index, not from
    // what the first window left behind.
    qApp->setStyleSheet(QString());
    auto again = start(app);
    QCOMPARE(QFileInfo(again.main->skinEngine()->SkinFile()).fileName(), QStringLiteral("MP10.ssk"));
    QVERIFY(errors_.isEmpty());
}

void TestSkins::everyMenuEntryChoosesItsSkin()
{
    TempAppFolder app;
    copySkins(app);
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    // The count covers separators too, so the menu must hold exactly one action per skin.
    QCOMPARE(FindControl<QMenu>(s.main, "N_Skin")->actions().size(), kSkinCount);
    for (int index = 1; index <= kSkinCount; ++index) {
        FindControl<QAction>(s.main, QStringLiteral("N_Skin%1").arg(index))->trigger();
        QCOMPARE(s.common->settings().value(kSkinIndex), index);
        // Waits for each skin before choosing the next, so an earlier queued change cannot be
        // mistaken for this one. The loop ends on kSkinCount, the entry expected to be ticked
        // below.
        QTRY_COMPARE(QFileInfo(s.main->skinEngine()->SkinFile()).fileName(), SkinFileName(index));
    }
    // The Skin menu ticks the skin in use, and only that one.
    for (QAction *item : FindControl<QMenu>(s.main, "N_Skin")->actions())
        QCOMPARE(item->isChecked(), item->objectName() == QStringLiteral("N_Skin%1").arg(kSkinCount));
    QVERIFY(errors_.isEmpty());
}

void TestSkins::choiceWithUnwritableSettingsStillApplies()
{
    TempAppFolder app;
    copySkins(app);
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    // A folder in the place of config.ini cannot be replaced.
    QFile::remove(app.file("config.ini"));
    QDir().mkpath(app.file("config.ini"));
    // Dropped here, so that the comparison sees just what the menu choice reports.
    errors_.clear();
    FindControl<QAction>(s.main, "N_Skin3")->trigger();
    QCOMPARE(errors_, QStringList{"Unable to write to " + s.common->ConfigFile()});
    // The apply was queued before the write failed: the look follows the choice.
    QTRY_COMPARE(QFileInfo(s.main->skinEngine()->SkinFile()).fileName(), QStringLiteral("DiamondGreen.ssk"));
}

void TestSkins::queuedIndexOutOfRangeAppliesDefaultWithoutStoring_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("0") << 0;
    QTest::newRow("19") << 19;
    QTest::newRow("-3") << -3;
}

void TestSkins::queuedIndexOutOfRangeAppliesDefaultWithoutStoring()
{
    // The menu has no entry for such an index, so the test posts it directly to the main window.
    QFETCH(int, index);
    TempAppFolder app;
    copySkins(app);
    // Skin 4 is not the default, so falling back to Silver shows up as a change.
    const QByteArray config("[skin]\nskin=4\n[setting]\ndisplayHelpDialog=0\n");
    app.writeConfig(config);
    auto s = start(app);
    QCOMPARE(QFileInfo(s.main->skinEngine()->SkinFile()).fileName(), QStringLiteral("GlassGreen.ssk"));
    // Taken after the start rather than from the text written above, so anything the start itself
    // writes does not count as a difference.
    const QByteArray stored = app.config();
    QVERIFY(stored.contains("skin=4"));
    s.main->PostApplySkin(index);
    QCOMPARE(QFileInfo(s.main->skinEngine()->SkinFile()).fileName(), QStringLiteral("GlassGreen.ssk"));
    QTRY_COMPARE(QFileInfo(s.main->skinEngine()->SkinFile()).fileName(), QStringLiteral("Silver.ssk"));
    // Compares the whole file: the fallback changes the look, but the user's stored 4 stays.
    QCOMPARE(app.config(), stored);
}

void TestSkins::missingSkinChangesNothing()
{
    TempAppFolder app;
    copySkins(app);
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    // Only this one file goes; the default skin is still there and gives the sheet that must
    // survive.
    QFile::remove(app.file("skins/MP10.ssk"));
    auto s = start(app);
    const QString before = qApp->styleSheet();
    QVERIFY(!before.isEmpty());
    FindControl<QAction>(s.main, "N_Skin7")->trigger();
    QCOMPARE(s.common->settings().value(kSkinIndex), 7); // stored all the same
    // Success here means that nothing changes, so there is no new look to wait for. This is
    // requested after the trigger, so that waiting on it lets the queued change have its turn
    // first.
    const auto applied = AfterQueuedCalls();
    QTRY_VERIFY(*applied);
    QCOMPARE(qApp->styleSheet(), before);
    QCOMPARE(QFileInfo(s.main->skinEngine()->SkinFile()).fileName(), QStringLiteral("Silver.ssk"));
    QVERIFY(errors_.isEmpty());

    // No skin at all at the start: the plain look, silently.
    TempAppFolder bare;
    bare.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    // The first window's skin is still set on the application and would make the plain look seem
    // styled.
    qApp->setStyleSheet(QString());
    auto plain = start(bare);
    QVERIFY(qApp->styleSheet().isEmpty());
    QVERIFY(plain.main->skinEngine()->SkinFile().isEmpty());
    QVERIFY(errors_.isEmpty());
}

void TestSkins::unreadableSkinRaisesErrorAndStartGoesOn()
{
    TempAppFolder app;
    copySkins(app);
    app.writeConfig("[skin]\nskin=7\n[setting]\ndisplayHelpDialog=0\noutputFolder=/data/out\n");
    // A folder in the place of the file: found, but it cannot be read.
    QFile::remove(app.file("skins/MP10.ssk"));
    // Unlike a missing file, which is passed over in silence, this one exists and so has to raise
    // an error.
    QDir().mkpath(app.file("skins/MP10.ssk"));
    auto s = start(app);
    QCOMPARE(errors_, QStringList{"Unable to read " + QDir::toNativeSeparators(app.file("skins/MP10.ssk"))});
    // A failed read at the start does not fall back to the default skin; the look stays plain.
    QVERIFY(qApp->styleSheet().isEmpty());
    // The rest of the first show still ran.
    QCOMPARE(FindControl<QLineEdit>(s.main, "editOutputFolder")->text(), QStringLiteral("/data/out"));

    // Chosen from the menu: the error is shown, the index stored, the look kept.
    errors_.clear();
    // A readable skin first, so that "kept" can be told apart from the plain look.
    FindControl<QAction>(s.main, "N_Skin1")->trigger();
    QTRY_COMPARE(QFileInfo(s.main->skinEngine()->SkinFile()).fileName(), QStringLiteral("Calmness.ssk"));
    FindControl<QAction>(s.main, "N_Skin7")->trigger();
    QCOMPARE(s.common->settings().value(kSkinIndex), 7);
    // Waits for the error itself, since the file name compared next is the same before and after
    // the failed change.
    QTRY_COMPARE(errors_.size(), 1);
    QCOMPARE(QFileInfo(s.main->skinEngine()->SkinFile()).fileName(), QStringLiteral("Calmness.ssk"));
    QVERIFY(s.main->isVisible());

    // Too large to be a style sheet is unreadable too.
    WriteFileBytes(app.file("huge.ssk"), QByteArray(kSkinMaxFileSize + 1, ' '));
    // One byte over the limit is enough. The two outcomes differ on purpose: unreadable throws,
    // while missing returns no value, which lets the caller go on quietly.
    QVERIFY_THROWS_EXCEPTION(TaviroError, ReadSkinFile(app.file("huge.ssk")));
    QVERIFY(!ReadSkinFile(app.file("none.ssk")).has_value());
}

void TestSkins::skinUrlsResolved_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("resolved");
    const QString dir = QStringLiteral("/app/skins");
    // A relative address gets the skin folder in front and comes out in double quotes, however it
    // was written.
    QTest::newRow("quoted") << R"(a { image: url("Silver/check.png"); })"
                            << R"(a { image: url("/app/skins/Silver/check.png"); })";
    QTest::newRow("bare and single-quoted")
        << "a { image: url(x.png) } b { image: url( 'y z.png' ) }"
        << R"(a { image: url("/app/skins/x.png") } b { image: url("/app/skins/y z.png") })";
    // Resource paths and absolute paths must pass through unchanged, quotes or lack of them
    // included.
    QTest::newRow("resource and absolute stay")
        << R"(a { image: url(:/r/x.png); border-image: url("/abs/y.png") })"
        << R"(a { image: url(:/r/x.png); border-image: url("/abs/y.png") })";
    QTest::newRow("no url") << "QWidget { color: #000; }" << "QWidget { color: #000; }";
}

void TestSkins::skinUrlsResolved()
{
    QFETCH(QString, sheet);
    QFETCH(QString, resolved);
    // Works on text alone; the folder named here need not exist.
    QCOMPARE(ResolveSkinUrls(sheet, QStringLiteral("/app/skins")), resolved);
}

void TestSkins::skinPicturesFoundInAnyFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "app";
    // Blanks, brackets and quotes all have a meaning inside url(...), so a program folder with
    // such a name could break the picture addresses.
    QTest::newRow("blanks and brackets") << "my apps (x86)";
    QTest::newRow("quotes") << "it's \"here\"";
}

void TestSkins::skinPicturesFoundInAnyFolder()
{
    QFETCH(QString, folder);
    QTemporaryDir root;
    const QString skins = root.filePath(folder + "/skins");
    CopyTree(SkinFolder(), skins);
    // Used directly, without a main window, so the sheet is in place when SetSkinFile() returns
    // and nothing has to be waited for.
    TsuiSkinEngine engine;
    engine.SetSkinFile(skins + "/Silver.ssk");
    QCOMPARE(engine.SkinFile(), skins + "/Silver.ssk");
    // A ticked box shows the skin's tick picture: dark pixels inside the
    // white indicator.
    QDialog window;
    window.resize(80, 30);
    QCheckBox box(QStringLiteral("x"), &window);
    box.setChecked(true);
    // A fixed place puts the indicator at the left edge, inside the 18 by 20 pixels counted below.
    box.setGeometry(0, 0, 60, 20);
    const QImage image = window.grab().toImage();
    // Counts pixels with a grey value under 90 of 255; each comparison adds 0 or 1.
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 18 && x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 90;
    QVERIFY2(dark >= 8, qPrintable(QString::number(dark)));
    // The same area without the tick must hold no dark pixel. This shows that the ones counted
    // before came from the picture, not from the border or the caption.
    box.setChecked(false);
    const QImage clear = window.grab().toImage();
    int darkClear = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 18 && x < clear.width(); ++x)
            darkClear += qGray(clear.pixel(x, y)) < 90;
    QCOMPARE(darkClear, 0);
}

void TestSkins::everySkinStylesEveryControl_data()
{
    // One row per skin, named after its file; textContrast() uses the same rows.
    QTest::addColumn<int>("index");
    for (int i = 1; i <= kSkinCount; ++i)
        QTest::newRow(qPrintable(SkinFileName(i))) << i;
}

void TestSkins::everySkinStylesEveryControl()
{
    QFETCH(int, index);
    const QString path = SkinFolder() + QLatin1Char('/') + SkinFileName(index);
    const StyleSheet sheet(ReadText(path));
    // Spelled exactly as the parser stores them, with single blanks and the states attached. A
    // skin that styles a control only through another selector fails here.
    const QStringList selectors = {
        "QWidget", "QMainWindow", "QDialog", "QMenuBar", "QMenuBar::item:selected", "QMenu",
        "QMenu::item:selected", "QGroupBox", "QGroupBox::title", "QGroupBox#GroupBoxEditItem",
        "QPushButton", "QPushButton:hover", "QPushButton:pressed", "QPushButton:disabled",
        "QComboBox", "QComboBox::drop-down", "QComboBox::down-arrow", "QComboBox QAbstractItemView",
        "QLineEdit", "QLineEdit:read-only", "QPlainTextEdit", "QAbstractItemView",
        "QHeaderView::section", "QProgressBar", "QProgressBar::chunk", "QScrollBar:vertical",
        "QScrollBar::handle:vertical", "QScrollBar:horizontal", "QCheckBox::indicator",
        "QCheckBox::indicator:checked", "QToolTip",
    };
    for (const QString &selector : selectors)
        QVERIFY2(sheet.has(selector), qPrintable(selector));
    // Every picture the skin names lies in its folder.
    const QStringList urls = sheet.urls();
    // Without this, a skin that names no picture in double quotes would pass the loop below
    // unchecked.
    QVERIFY(!urls.isEmpty());
    for (const QString &url : urls)
        QVERIFY2(QFile::exists(SkinFolder() + QLatin1Char('/') + url), qPrintable(url));
    // Applied, the sheet parses: Qt drops a sheet it cannot parse and warns.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // A separate widget takes the sheet, so the application's own stays empty. The warning check
    // is set up beforehand, and polishing makes Qt process the sheet now, without showing the
    // widget.
    QWidget probe;
    probe.setStyleSheet(ResolveSkinUrls(ReadText(path), SkinFolder()));
    probe.ensurePolished();
}

void TestSkins::textContrast_data()
{
    everySkinStylesEveryControl_data();
}

void TestSkins::textContrast()
{
    QFETCH(int, index);
    const StyleSheet sheet(ReadText(SkinFolder() + QLatin1Char('/') + SkinFileName(index)));
    // Falls back when the property is missing or holds no colour that can be read. A hover rule
    // without "color" is thus judged with the button's own text colour.
    const auto colour = [&](const QString &selector, const QString &property,
                            const QString &fallback = {}) -> QList<QColor> {
        auto v = sheet.value(selector, property);
        if ((!v || Colours(*v).isEmpty()) && !fallback.isEmpty())
            v = sheet.value(fallback, property);
        return v ? Colours(*v) : QList<QColor>{};
    };
    // Takes "background" first and "background-color" only if that yields nothing, so a background
    // that is just a picture does not hide the plain colour.
    const auto background = [&](const QString &selector) {
        QList<QColor> c = colour(selector, "background");
        return c.isEmpty() ? colour(selector, "background-color") : c;
    };
    struct Pair {
        const char *what;
        QList<QColor> text;
        QList<QColor> ground;
        double need;
    };
    const QList<QColor> windows = background("QMainWindow") + background("QDialog");
    // Often empty: a title without its own background is drawn over the window and the group box,
    // so those colours become its ground.
    const QList<QColor> title = background("QGroupBox::title");
    // The last number is the contrast needed: 4.5 for normal text and 3.0 for disabled text, which
    // is meant to look fainter. Text that can lie on several grounds lists them all.
    QList<Pair> pairs = {
        {"body text", colour("QWidget", "color"),
         windows + background("QGroupBox") + background("QGroupBox#GroupBoxEditItem"), 4.5},
        {"group title", colour("QGroupBox::title", "color", "QWidget"),
         title.isEmpty() ? windows + background("QGroupBox") : title, 4.5},
        {"tooltip", colour("QToolTip", "color"), background("QToolTip"), 4.5},
        {"menu bar", colour("QMenuBar", "color"), background("QMenuBar"), 4.5},
        {"menu bar item", colour("QMenuBar::item:selected", "color"),
         background("QMenuBar::item:selected"), 4.5},
        {"menu", colour("QMenu", "color"), background("QMenu"), 4.5},
        {"menu item", colour("QMenu::item:selected", "color"), background("QMenu::item:selected"), 4.5},
        {"menu item disabled", colour("QMenu::item:disabled", "color"), background("QMenu"), 3.0},
        {"button", colour("QPushButton", "color"), background("QPushButton"), 4.5},
        {"button hover", colour("QPushButton:hover", "color", "QPushButton"),
         background("QPushButton:hover"), 4.5},
        {"button pressed", colour("QPushButton:pressed", "color", "QPushButton"),
         background("QPushButton:pressed"), 4.5},
        {"button disabled", colour("QPushButton:disabled", "color"), background("QPushButton:disabled"), 3.0},
        {"combo box", colour("QComboBox", "color"), background("QComboBox"), 4.5},
        {"line edit", colour("QLineEdit", "color"), background("QLineEdit"), 4.5},
        {"read-only field", colour("QLineEdit:read-only", "color", "QLineEdit"),
         background("QLineEdit:read-only"), 4.5},
        {"text box", colour("QPlainTextEdit", "color"), background("QPlainTextEdit"), 4.5},
        {"field selection", colour("QLineEdit", "selection-color"),
         colour("QLineEdit", "selection-background-color"), 4.5},
        {"drop-down list", colour("QComboBox QAbstractItemView", "color"),
         background("QComboBox QAbstractItemView"), 4.5},
        {"drop-down selection", colour("QComboBox QAbstractItemView", "selection-color"),
         colour("QComboBox QAbstractItemView", "selection-background-color"), 4.5},
        {"list", colour("QAbstractItemView", "color"),
         background("QAbstractItemView") + colour("QAbstractItemView", "alternate-background-color")
             + background("QTreeView::item:hover"),
         4.5},
        {"list selection", colour("QTreeView::item:selected", "color"),
         background("QTreeView::item:selected"), 4.5},
        {"header", colour("QHeaderView::section", "color"), background("QHeaderView::section"), 4.5},
        {"progress text", colour("QProgressBar", "color"), background("QProgressBar"), 4.5},
        {"disabled field", colour("QComboBox:disabled", "color"), background("QComboBox:disabled"), 3.0},
        {"disabled check box", colour("QCheckBox:disabled", "color"), windows + background("QGroupBox"), 3.0},
    };
    for (const Pair &pair : pairs) {
        // An empty list on either side would make the loops below pass without comparing anything.
        QVERIFY2(!pair.text.isEmpty() && !pair.ground.isEmpty(), pair.what);
        // Every text colour meets every gradient stop, so the worst spot decides: one text colour
        // on a three-stop gradient gives three checks.
        for (const QColor &text : pair.text) {
            for (const QColor &ground : pair.ground) {
                const double ratio = Contrast(text, ground);
                QVERIFY2(ratio >= pair.need,
                         qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                        .arg(QLatin1String(pair.what), text.name(), ground.name())
                                        .arg(ratio, 0, 'f', 2)));
            }
        }
    }
}

void TestSkins::looksAreDistinct()
{
    // Two skins with the same window, button, menu bar and selection colours
    // would look alike however their names differ.
    QHash<QString, QString> seen;
    for (int i = 1; i <= kSkinCount; ++i) {
        const StyleSheet sheet(ReadText(SkinFolder() + QLatin1Char('/') + SkinFileName(i)));
        // A missing property adds an empty part, so the four values keep their places. They are
        // compared as written: "#fff" and "#ffffff" count as different.
        QStringList key;
        for (const auto &[selector, property] :
             {std::pair{"QMainWindow", "background"}, std::pair{"QPushButton", "background"},
              std::pair{"QMenuBar", "background"}, std::pair{"QAbstractItemView", "selection-background-color"}})
            key << sheet.value(selector, property).value_or(QString());
        // The separator keeps neighbouring values from running together into the same text.
        const QString signature = key.join(QLatin1Char('|'));
        QVERIFY2(!seen.contains(signature),
                 qPrintable(SkinFileName(i) + " looks like " + seen.value(signature)));
        // Stores the file name, so that a clash can name the earlier skin as well.
        seen.insert(signature, SkinFileName(i));
    }
}

// The application object comes first, because widgets and the style sheet need it throughout the
// tests.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestSkins test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_skins.moc"
