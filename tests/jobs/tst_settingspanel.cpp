/*
 * Tests the chain from a folder of profile files to the setting boxes and on to the settings
 * handed to a run. Tests that need the whole application call open(), which lays out a temporary
 * folder, starts the main window on it and returns both; they then compare the panel and its combo
 * boxes with the profile text they wrote. Other tests call FillSettingBox and ListProfileFiles
 * directly, without a window. Errors the application reports land in errors_ through a sink set
 * before each test, so a test can check how many messages were shown and what they said.
 */
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/inifile.h"
#include "engine/tvideoprofile.h"
#include "jobs/profilelibrary.h"
#include "jobs/settingbox.h"
#include "jobs/settingspanel.h"
#include "support/testsupport.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Qt Test runs the private slots in declaration order. A slot ending in _data supplies the rows
// for the slot of the same name, and init and cleanup run around each test function and each of
// its rows, so they are not tests themselves.
class TestSettingsPanel : public QObject
{
    Q_OBJECT
private slots:
    void fillSettingBox_data();
    void fillSettingBox();
    void refillReplacesWhatTheUserTyped();
    void profileFilesInNameOrder();

    void init();
    void cleanup();
    void shippedProfilesListedAndFirstSelected();
    void pickingAFormatRefillsTheBoxes();
    void panelAndProfileSettingsAgree();
    void brokenProfileReportedAndTheOthersKept();
    void brokenProfilesToldInOneMessage();
    void windowsCodePages_data();
    void windowsCodePages();
    void noProfileAtAll_data();
    void noProfileAtAll();
    void failedSelectionKeepsThePanel();
    void copyProfileShowsTheSourcesSettings();

private:
    // Keeps a started application together with its folder. Members are destroyed in reverse
    // order, so main goes first, then common, and the temporary folder last, after both windows
    // are gone; keep this order when adding members.
    struct Window {
        TempAppFolder app;
        std::unique_ptr<TfrmCommon> common;
        std::unique_ptr<TfrmMain> main;
        // Lets a test write w->AddJobFile(...) on a Window reference and reach the main window.
        TfrmMain *operator->() const { return main.get(); }
        SettingsPanel *panel() const { return FindControl<SettingsPanel>(main, "settingsPanel"); }
        QComboBox *box(const char *name) const { return FindControl<QComboBox>(main, name); }
    };
    // profiles: file name -> content; null keeps the shipped profiles. A name
    // ending in "/" is made a folder, one ending in "|" a FIFO.
    std::unique_ptr<Window> open(const QList<std::pair<QString, QByteArray>> *profiles = nullptr,
                                 const QByteArray &config = {});
    static QByteArray plainProfile(const QString &name, const QString &extension,
                                   const QStringList &groups);
    static QStringList items(QComboBox *box);
    // One entry per reported message, not per broken file: several files told in one message count
    // as 1.
    QStringList errors_;
};

void TestSettingsPanel::init()
{
    // The sink has to be in place before open(), because broken profiles are reported while the
    // window starts.
    errors_.clear();
    SetErrorSink([this](const QString &text) { errors_ << text; });
}

// The sink's lambda holds this test object, so it is replaced by an empty one once the test is
// over.
void TestSettingsPanel::cleanup() { SetErrorSink({}); }

std::unique_ptr<TestSettingsPanel::Window>
TestSettingsPanel::open(const QList<std::pair<QString, QByteArray>> *profiles,
                        const QByteArray &config)
{
    auto w = std::make_unique<Window>();
    // The caller's config is appended after the [setting] section, so it must begin with a section
    // header of its own; otherwise its keys would fall into [setting].
    w->app.writeConfig("[setting]\ndisplayHelpDialog=0\n" + config);
    if (profiles) {
        // A non-null but empty list still clears the folder, which is how a test gets an
        // application with no profiles at all. Only a null pointer leaves the shipped files alone.
        QDir(w->app.file("profile")).removeRecursively();
        QDir().mkpath(w->app.file("profile"));
        for (const auto &[name, content] : *profiles) {
            if (name.endsWith('/'))
                QDir().mkpath(w->app.file("profile/" + name));
            else if (name.endsWith('|'))
                ::mkfifo(QFile::encodeName(w->app.file("profile/" + name.chopped(1))).constData(), 0600);
            else
                WriteFileBytes(w->app.file("profile/" + name), content);
        }
    }
    // Config and profiles must be written by now: the tests check the format list right after the
    // start, without asking for another load.
    StartedMainWindow started = StartMainWindow(w->app);
    w->common = std::move(started.common);
    w->main = std::move(started.main);
    return w;
}

// groups: the eight option groups "default|choices|enabled" in file order.
QByteArray TestSettingsPanel::plainProfile(const QString &name, const QString &extension,
                                           const QStringList &groups)
{
    // Fourteen fields. Groups 0 to 3 are video codec, bitrate, frame rate and size; groups 4 to 7
    // are audio codec, bitrate, sample rate and channels. A fixed "1" stands between the two
    // halves and another ends the line. The groups keep their own "|" signs, since fields are
    // split only at the long separator. For extension "avi" the format name becomes "avifmt". The
    // list must hold at least eight groups.
    const QStringList fields = {name,      "",        extension, extension + "fmt",
                                groups[0], groups[1], groups[2], groups[3],
                                "1",       groups[4], groups[5], groups[6],
                                groups[7], "1"};
    return fields.join("[QUENSAR]").toUtf8() + "\n";
}

QStringList TestSettingsPanel::items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Loads each shipped file a second time, independently of the window, and uses the result as the
// expected value. The list must follow the order of ListProfileFiles, and each item must carry its
// file path as data, because a later selection finds the file through it.
void TestSettingsPanel::shippedProfilesListedAndFirstSelected()
{
    auto window = open();
    Window &w = *window;
    const QStringList files = ListProfileFiles(w.app.file("profile"));
    // Guards the comparisons below: with an empty folder the loop would check nothing.
    QVERIFY(files.size() >= 2);
    QCOMPARE(w.box("ComboBoxFormatSelect")->count(), files.size());
    QCOMPARE(w.box("ComboBoxFormatSelect")->currentIndex(), 0);
    for (int i = 0; i < files.size(); ++i) {
        TVideoProfile p;
        p.LoadFromFile(files.at(i), "tulp");
        QCOMPARE(w.box("ComboBoxFormatSelect")->itemText(i), ProfileItemText(p.ProfileName(), p.Extension()));
        QCOMPARE(w.box("ComboBoxFormatSelect")->itemData(i).toString(), files.at(i));
    }
    TVideoProfile first;
    first.LoadFromFile(files.first(), "tulp");
    QCOMPARE(w.panel()->videoProfile(), first);
    QCOMPARE(w.panel()->OutputFormatName(), first.FormatName());
    QCOMPARE(w.panel()->OutputExtension(), first.Extension());
    // A scratch box filled by the same function gives the expected items and text. It must be
    // editable exactly when the real box is, since a default missing from the choices shows in an
    // editable box and leaves a pick-only one blank.
    QComboBox probe;
    probe.setEditable(w.box("comboBoxVideoBitrate")->isEditable());
    ::FillSettingBox(&probe, first.VideoBitrates().Default, first.VideoBitrates().Choices,
                     first.VideoBitrates().Enabled);
    QCOMPARE(items(w.box("comboBoxVideoBitrate")), items(&probe));
    QCOMPARE(w.box("comboBoxVideoBitrate")->currentText(), probe.currentText());
    QVERIFY(FindControl<QAction>(w.main, "ActionConvertNow")->isEnabled());
    QCOMPARE(FindControl<QLabel>(w.main, "labelCurrentInfo")->text(), QStringLiteral("Ready"));
    QVERIFY(errors_.isEmpty());
}

// Switches from a video profile to an audio one and back. The profile's own boxes must be refilled
// each time, while the aspect box, which no profile field feeds, keeps the user's choice.
void TestSettingsPanel::pickingAFormatRefillsTheBoxes()
{
    const QList<std::pair<QString, QByteArray>> profiles = {
        {"1.pf", plainProfile("Video", "avi",
                              {"mpeg4|xvid;mpeg4;-1|1", "800|400;800|1", "25|25;30|1",
                               "-1|-1;640x480|1", "mp3|mp3;aac|1", "128|128;192|1",
                               "44100|44100|1", "2|1;2|1"})},
        {"2.pf", plainProfile("Audio", "mp3",
                              {"-1|-1|0", "|-1|0", "|-1|0", "|-1|0", "mp3|mp3|0", "192|128;192|1",
                               "|44100;48000|1", "3|1;2|1"})},
    };
    auto window = open(&profiles);
    Window &w = *window;
    QCOMPARE(items(w.box("ComboBoxFormatSelect")), (QStringList{"Video(*.avi)", "Audio(*.mp3)"}));
    QCOMPARE(w.box("ComboBoxVideoCodec")->currentText(), QStringLiteral("mpeg4"));
    QCOMPARE(items(w.box("comboBoxVideoSize")), (QStringList{"auto", "640x480"}));
    QCOMPARE(w.box("comboBoxVideoSize")->currentText(), QStringLiteral("auto"));

    // Two changes by the user with different fates: the typed bitrate must be lost on the next
    // pick, the aspect at index 2, "16:9", must survive it.
    w.box("comboBoxVideoBitrate")->setEditText("1234");
    w.box("ComboBoxAspect")->setCurrentIndex(2);
    w.box("ComboBoxFormatSelect")->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the user,
    // so the test emits it by hand to imitate a pick.
    emit w.box("ComboBoxFormatSelect")->activated(1);
    QCOMPARE(w.panel()->OutputExtension(), QStringLiteral("mp3"));
    QCOMPARE(w.panel()->OutputFormatName(), QStringLiteral("mp3fmt"));
    QVERIFY(!w.box("ComboBoxVideoCodec")->isEnabled());
    QCOMPARE(w.box("ComboBoxVideoCodec")->currentText(), QStringLiteral("auto"));
    QVERIFY(!w.box("ComboBoxAudioCodec")->isEnabled());
    QCOMPARE(w.box("ComboBoxAudioCodec")->currentText(), QStringLiteral("mp3"));
    // The group "|44100;48000|1" has an empty default that matches neither choice, so nothing is
    // selected and the text is empty although the box has two items.
    QCOMPARE(w.box("comboBoxSampleRate")->currentIndex(), -1);
    QCOMPARE(w.box("comboBoxSampleRate")->currentText(), QString());
    QCOMPARE(w.box("comboBoxChannel")->currentText(), QString()); // pick-only, 3 not offered
    QCOMPARE(w.box("ComboBoxAspect")->currentText(), QStringLiteral("16:9"));

    // Back to the first: its defaults again, the typed bitrate gone, the aspect kept.
    w.box("ComboBoxFormatSelect")->setCurrentIndex(0);
    emit w.box("ComboBoxFormatSelect")->activated(0);
    QVERIFY(w.box("ComboBoxVideoCodec")->isEnabled());
    QCOMPARE(w.box("comboBoxVideoBitrate")->currentText(), QStringLiteral("800"));
    QCOMPARE(w.box("ComboBoxAspect")->currentText(), QStringLiteral("16:9"));
    QCOMPARE(w.panel()->OutputExtension(), QStringLiteral("avi"));
    QVERIFY(errors_.isEmpty());
}

// A run without the window (the batch) takes a profile's settings from
// ProfileSettings: they must be what the panel hands out after a pick.
void TestSettingsPanel::panelAndProfileSettingsAgree()
{
    QList<std::pair<QString, QByteArray>> profiles;
    const QDir shipped(BuiltAppDir() + "/profile");
    for (const QString &name : shipped.entryList({"*.pf"}, QDir::Files))
        profiles.append({name, ReadFileBytes(shipped.filePath(name))});
    // Defaults that are not among the choices, in boxes that take typing and
    // in boxes that do not.
    profiles.append({"zz_odd.pf", plainProfile("Odd", "avi",
                                               {"xvid|mpeg4;-1|1", "777|400;800|1", "-1|25|1",
                                                "|640x480|0", "pcm|mp3;aac|1", "96|128|1",
                                                "22050|-1;44100|1", "6|1;2|1"})});
    auto window = open(&profiles);
    Window &w = *window;
    QComboBox *formats = w.box("ComboBoxFormatSelect");
    // Equal counts show that each file was loaded, so the loop below leaves no profile out.
    QCOMPARE(formats->count(), profiles.size());
    for (int i = 0; i < formats->count(); ++i) {
        formats->setCurrentIndex(i);
        // Changing the index alone loads nothing here, so the selection is carried out by a direct
        // call. The empty return value is checked so that a failed load cannot leave the previous
        // profile's settings to be compared.
        QVERIFY(w.panel()->ActionChangeProfileExecute().isEmpty());
        // A second route to the same file: the library reads the folder and config of this
        // application without going through the boxes.
        ProfileLibrary library{w.app.file("profile"), w.app.file("config.ini")};
        const ChosenSettings expected =
            ProfileSettings(LoadLibraryProfile(library, formats->itemData(i).toString()));
        const ChosenSettings chosen = w.panel()->chosenSettings();
        QVERIFY2(chosen == expected, qPrintable(formats->itemText(i)));
    }
}

// One of three profiles is damaged; the other two must still be listed and usable. The folder
// "d.pf" and the file "e.txt" are no profiles, so they must be skipped without adding to the error
// count.
void TestSettingsPanel::brokenProfileReportedAndTheOthersKept()
{
    const QStringList groups(8, "a|a;b|1");
    QByteArray broken = plainProfile("Broken", "bad", groups);
    // Only the end of the text matches this pattern, because the other "1" field is followed by a
    // separator and not by a line end. The last separator goes too, so field 14 is missing rather
    // than empty.
    broken.replace("[QUENSAR]1\n", "\n"); // 13 fields
    const QList<std::pair<QString, QByteArray>> profiles = {
        {"a.pf", plainProfile("First", "one", groups)},
        {"b.pf", broken},
        {"c.pf", plainProfile("Third", "three", groups)},
        {"d.pf/", {}},
        {"e.txt", plainProfile("Not a profile", "txt", groups)},
    };
    auto window = open(&profiles);
    Window &w = *window;
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(items(w.box("ComboBoxFormatSelect")), (QStringList{"First(*.one)", "Third(*.three)"}));
    QCOMPARE(w.panel()->OutputExtension(), QStringLiteral("one"));
    QVERIFY(FindControl<QAction>(w.main, "ActionConvertNow")->isEnabled());
}

// Eight files broken in different ways must give a single message, so that the user is not shown
// eight in a row at the start. The good profiles sit at both ends of the name order, which shows
// that loading goes on after each failure.
void TestSettingsPanel::brokenProfilesToldInOneMessage()
{
    const QStringList groups(8, "a|a;b|1");
    QByteArray thirteen = plainProfile("Broken", "bad", groups);
    thirteen.replace("[QUENSAR]1\n", "\n");
    // Each broken file with the fault its message keeps.
    const QList<std::pair<QString, QString>> broken = {
        {"b64.pf", "Invalid Base64 Character"},   {"binary.pf", "Invalid Base64 Character"},
        {"cut.pf", "Invalid file format"},        {"empty.pf", "Invalid file format"},
        {"short.pf", "field 14 (reserved flag) is missing"},
        {"fifo.pf", "Not a regular file"},        {"crlf.pf", "Invalid file format"},
        {"huge.pf", "Invalid file format"},
    };
    // "fifo.pf|" makes a FIFO named "fifo.pf". Opening a FIFO for reading normally waits for a
    // writer, so a loader that did not check the file type first could hang the start instead of
    // failing the test. The binary content gives its length, 10, because it contains zero bytes
    // that would otherwise end it early; its first escape is a separate literal because the "E"
    // after it would be read as another hex digit.
    const QList<std::pair<QString, QByteArray>> profiles = {
        {"a.pf", plainProfile("First", "one", groups)},
        {"b64.pf", "!!!!not base64!!!!"},
        {"binary.pf", QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0", 10)},
        {"cut.pf", "QUJDREVGR0g="},
        {"empty.pf", ""},
        {"short.pf", thirteen},
        {"fifo.pf|", {}},
        {"crlf.pf", "\r\nFirst[QUENSAR]"},
        {"huge.pf", QByteArray(2 * 1024 * 1024, 'A')},
        {"z.pf", plainProfile("Last", "two", groups)},
    };
    auto window = open(&profiles, "[profile]\npassphrase=tulp\n");
    Window &w = *window;
    QCOMPARE(errors_.size(), 1);
    const QString message = errors_.first();
    // One paragraph per broken file, each naming its file and keeping its fault.
    const QStringList paragraphs = message.split("\n\n");
    // The equal count rules out extra or merged paragraphs; the loop then looks for each file in
    // whatever order they come.
    QCOMPARE(paragraphs.size(), broken.size());
    for (const auto &[name, fault] : broken) {
        const QString path = QDir::toNativeSeparators(w.app.file("profile/" + name));
        const auto it = std::find_if(paragraphs.begin(), paragraphs.end(), [&](const QString &p) {
            return p.contains(name) && p.contains(fault);
        });
        QVERIFY2(it != paragraphs.end(), qPrintable(name + " / " + fault + " in:\n" + message));
        // The file may be named by its full native path or by its bare name in quotes. The bare
        // name alone was already found above, so this checks the form it takes.
        QVERIFY(it->contains(path) || it->contains('"' + name + '"'));
    }
    QCOMPARE(items(w.box("ComboBoxFormatSelect")), (QStringList{"First(*.one)", "Last(*.two)"}));
    QCOMPARE(w.panel()->OutputExtension(), QStringLiteral("one"));
}

// The same Chinese name comes once as GBK and once as UTF-8 bytes under the same interface
// language and must read the same, so the language alone cannot decide the decoding.
void TestSettingsPanel::windowsCodePages_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("English interface, Windows-1252") << 2 << QByteArray("Vid\xE9o") << u"Vidéo(*.x)"_qs;
    QTest::newRow("Chinese interface, GBK") << 1 << QByteArray("\xCA\xD3\xC6\xB5") << u"视频(*.x)"_qs;
    QTest::newRow("Chinese interface, UTF-8") << 1 << QByteArray("\xE8\xA7\x86\xE9\xA2\x91") << u"视频(*.x)"_qs;
}

void TestSettingsPanel::windowsCodePages()
{
    QFETCH(int, language);
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QByteArray profile = plainProfile("NAME", "x", QStringList(8, "a|a;b|1"));
    // The raw bytes are put in after the profile is built: plainProfile takes a QString and writes
    // UTF-8, so a Windows-1252 or GBK name passed to it could not keep its bytes. "NAME" occurs
    // nowhere else in the text.
    profile.replace("NAME", name);
    const QList<std::pair<QString, QByteArray>> profiles = {{"a.pf", profile}};
    auto window = open(&profiles, QStringLiteral("[common]\nlanguage=%1\n").arg(language).toUtf8());
    Window &w = *window;
    QVERIFY(errors_.isEmpty());
    QCOMPARE(items(w.box("ComboBoxFormatSelect")), QStringList{shown});
    // The selection reads the file again, in the same code page.
    QCOMPARE(w.panel()->videoProfile().ProfileName() + "(*.x)", shown);
}

// Content is empty for the row without any file. The second row has two fields where fourteen are
// needed, so it gives one error and the same empty list.
void TestSettingsPanel::noProfileAtAll_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("errors");
    QTest::newRow("empty folder") << QByteArray() << 0;
    QTest::newRow("only a broken profile") << QByteArray("not[QUENSAR]enough\n") << 1;
}

void TestSettingsPanel::noProfileAtAll()
{
    QFETCH(QByteArray, content);
    QFETCH(int, errors);
    QList<std::pair<QString, QByteArray>> profiles;
    if (!content.isEmpty())
        profiles.append({"x.pf", content});
    auto window = open(&profiles);
    Window &w = *window;
    QCOMPARE(errors_.size(), errors);
    QCOMPARE(w.box("ComboBoxFormatSelect")->count(), 0);
    QVERIFY(!w.panel()->HasProfiles());
    QVERIFY(!FindControl<QAction>(w.main, "ActionConvertNow")->isEnabled());
    QVERIFY(!FindControl<QPushButton>(w.main, "buttonConvert")->isEnabled());
    // The expected text comes from the language file in use, so the test does not depend on the
    // wording.
    QCOMPARE(FindControl<QLabel>(w.main, "labelCurrentInfo")->text(), IniFile(w.common->LanguageFile()).ReadString(u"frmMain", u"msgNoProfile", {}));
    // A missing key would make both sides of the comparison above empty and equal, so the label is
    // also checked to hold some text.
    QVERIFY(!FindControl<QLabel>(w.main, "labelCurrentInfo")->text().isEmpty());
    // Editing the list still works.
    w->AddJobFile("/v/a.avi");
}

// A selection has to load the whole profile before it touches the panel. Otherwise a failure
// halfway would leave the boxes of one profile beside the output format of another.
void TestSettingsPanel::failedSelectionKeepsThePanel()
{
    const QList<std::pair<QString, QByteArray>> profiles = {
        {"a.pf", plainProfile("First", "one", QStringList(8, "x|x;y|1"))},
        {"b.pf", plainProfile("Second", "two", QStringList(8, "y|x;y|0"))},
    };
    auto window = open(&profiles);
    Window &w = *window;
    // Damaged only after the start, so the profile is already in the list and the failure comes
    // from reading the file again on selection.
    WriteFileBytes(w.app.file("profile/b.pf"), "damaged");
    w.box("ComboBoxFormatSelect")->setCurrentIndex(1);
    emit w.box("ComboBoxFormatSelect")->activated(1);
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(w.panel()->OutputExtension(), QStringLiteral("one"));
    QCOMPARE(w.panel()->videoProfile().Extension(), QStringLiteral("one"));
    // The second profile would have chosen "y" and disabled the box, so "x" in an enabled box
    // shows that neither change came through.
    QCOMPARE(w.box("ComboBoxVideoCodec")->currentText(), QStringLiteral("x"));
    QVERIFY(w.box("ComboBoxVideoCodec")->isEnabled());
}

// Columns are the inputs of FillSettingBox, then the expected items, index and visible text.
// Choices are split at ";", empty parts are dropped and "-1" is shown as "auto". In the first row
// "xvid;mpeg4;-1" becomes three items, and the default "-1" matches the third, index 2.
void TestSettingsPanel::fillSettingBox_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("choices");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("shown");

    QTest::newRow("-1 default selects auto")
        << false << "-1" << "xvid;mpeg4;-1" << true << QStringList{"xvid", "mpeg4", "auto"} << 2
        << "auto";
    // The default equals items 0 and 2, and the later one wins. The index counts the items left
    // after the empty parts are dropped.
    QTest::newRow("empty choices dropped, last equal selected")
        << true << "128" << "128;192;;128;" << true << QStringList{"128", "192", "128"} << 2
        << "128";
    QTest::newRow("leading separator") << true << "a" << ";a;b" << true << QStringList{"a", "b"}
                                       << 0 << "a";
    QTest::newRow("editable shows a default not among its items")
        << true << "96" << "128;192" << true << QStringList{"128", "192"} << -1 << "96";
    QTest::newRow("pick-only shows nothing for it")
        << false << "mp3" << "aac;ac3" << true << QStringList{"aac", "ac3"} << -1 << "";
    QTest::newRow("comparison is case-sensitive")
        << false << "AAC" << "aac" << true << QStringList{"aac"} << -1 << "";
    QTest::newRow("choices are not trimmed")
        << true << "128" << " 128;128 " << true << QStringList{" 128", "128 "} << -1 << "128";
    // The default is compared with the raw choice, not with the text shown: "auto" is not equal to
    // "-1", so nothing is selected although the first item reads "auto".
    QTest::newRow("auto text is not the -1 choice")
        << false << "auto" << "-1;aac" << true << QStringList{"auto", "aac"} << -1 << "";
    QTest::newRow("disabled keeps its value")
        << false << "352x288" << "352x288;-1" << false << QStringList{"352x288", "auto"} << 0
        << "352x288";
    QTest::newRow("no choices, editable") << true << "25" << "" << true << QStringList{} << -1
                                          << "25";
    QTest::newRow("no choices, pick-only") << false << "2" << ";;" << false << QStringList{}
                                           << -1 << "";
}

// The box starts with foreign items, a selection and the opposite enabled state, so that a call
// which left one of them untouched would fail the comparison.
void TestSettingsPanel::fillSettingBox()
{
    QFETCH(bool, editable);
    QFETCH(QString, defaultValue);
    QFETCH(QString, choices);
    QFETCH(bool, enabled);
    QFETCH(QStringList, items);
    QFETCH(int, selected);
    QFETCH(QString, shown);

    QComboBox box;
    box.setEditable(editable);
    box.addItems({"old", "items"}); // what the previous profile left
    box.setCurrentIndex(1);
    box.setEnabled(!enabled);
    FillSettingBox(&box, defaultValue, choices, enabled);

    QStringList got;
    for (int i = 0; i < box.count(); ++i)
        got << box.itemText(i);
    QCOMPARE(got, items);
    QCOMPARE(box.currentIndex(), selected);
    // What the run reads is what the box shows.
    QCOMPARE(box.currentText(), shown);
    QCOMPARE(box.isEnabled(), enabled);
}

// Typing changes the edit text but not the current index, which stays 0 here. An empty default
// must therefore clear the text itself, not just the selection, or "abc" would remain and be read
// as the setting.
void TestSettingsPanel::refillReplacesWhatTheUserTyped()
{
    QComboBox box;
    box.setEditable(true);
    FillSettingBox(&box, "25", "25;30", true);
    box.lineEdit()->setText("abc");
    QCOMPARE(box.currentText(), QStringLiteral("abc"));
    FillSettingBox(&box, "", "25;30", true);
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(box.currentText(), QString());
}

// The ending counts in either case, so "x.PF" is taken, and so are hidden files; "pf" and
// "c.pf.bak" do not end in ".pf". A folder is left out even with a matching name, and so is a link
// to one. A folder that does not exist gives an empty list.
void TestSettingsPanel::profileFilesInNameOrder()
{
    QTemporaryDir dir;
    for (const char *name : {"b.pf", "A.pf", "x.PF", ".hidden.pf", "notes.txt", "pf", "c.pf.bak"})
        WriteFileBytes(dir.filePath(name), "x");
    QDir(dir.path()).mkdir("folder.pf");
    QVERIFY(QFile::link(dir.filePath("folder.pf"), dir.filePath("link.pf")));
    QVERIFY(QFile::link(dir.filePath("missing"), dir.filePath("broken.pf")));
    QStringList names;
    for (const QString &path : ListProfileFiles(dir.path()))
        names << QDir(dir.path()).relativeFilePath(path);
    // A broken link is listed: loading it fails with the profile's own error.
    QCOMPARE(names, (QStringList{".hidden.pf", "A.pf", "b.pf", "broken.pf", "x.PF"}));
    QCOMPARE(ListProfileFiles(dir.filePath("none")), QStringList{});
    QCOMPARE(ProfileItemText("AVI", "avi"), QStringLiteral("AVI(*.avi)"));
}

// A profile that copies the streams offers no setting: every box, the
// aspect's too, shows the word for "same as source", greyed, also after a
// run; the engine still gets "copy" and "auto". The next profile frees them.
void TestSettingsPanel::copyProfileShowsTheSourcesSettings()
{
    const QStringList copy = {"copy|copy|0", "-1|-1|0", "-1|-1|0", "-1|-1|0",
                              "copy|copy|0", "-1|-1|0", "-1|-1|0", "-1|-1|0"};
    const QStringList plain(8, "a|a;b|1");
    const QList<std::pair<QString, QByteArray>> profiles = {
        {"a.pf", plainProfile("Copy", "mkv", copy)},
        {"b.pf", plainProfile("Plain", "avi", plain)},
    };
    auto window = open(&profiles);
    Window &w = *window;
    SettingsPanel *panel = w.panel();
    // Words unlike the defaults, so that the checks cannot pass on text the boxes had before.
    panel->setAutoText("AUTO");
    panel->setSameAsSourceText("SAME");
    // The order is that of SettingBoxTexts as compared below: the codecs, places 1 and 6, give
    // "copy" and the other seven give "auto".
    const char *const names[] = {"ComboBoxVideoCodec", "comboBoxVideoBitrate", "comboBoxFrameRate",
                                 "comboBoxVideoSize",  "ComboBoxAspect",       "ComboBoxAudioCodec",
                                 "comboBoxAudioBitrate", "comboBoxSampleRate", "comboBoxChannel"};
    // A failed QVERIFY2 is recorded but returns only from this lambda, so the test goes on after
    // it; the name passed along tells which box failed.
    const auto check = [&](bool copying) {
        for (const char *name : names) {
            QComboBox *box = w.box(name);
            QVERIFY2(box->isEnabled() != copying, name);
            if (copying)
                QVERIFY2(box->currentText() == "SAME", name);
        }
    };
    QVERIFY(panel->videoProfile().CopiesStreams());
    check(true);
    QCOMPARE(panel->chosenSettings().boxes,
             (SettingBoxTexts{"copy", "auto", "auto", "auto", "auto", "copy", "auto", "auto", "auto"}));
    // Locking and unlocking the panel as around a run. Unlocking must not enable boxes that the
    // profile itself keeps disabled.
    panel->SetEditingEnabled(false);
    panel->SetEditingEnabled(true);
    check(true);
    // A word changed afterwards (the other language) reaches them too.
    panel->setAutoText("AUTO2");
    check(true);

    w.box("ComboBoxFormatSelect")->setCurrentIndex(1);
    panel->ComboBoxFormatSelectChange();
    QVERIFY(!panel->videoProfile().CopiesStreams());
    check(false);
    // The aspect box gets its own choices back after the copying profile, with the changed word in
    // first place.
    QCOMPARE(items(w.box("ComboBoxAspect")), (QStringList{"AUTO2", "4:3", "16:9"}));
}

// Supplies main() with the application object that the widgets need. The .moc file is included
// after it because a class with Q_OBJECT declared in a source file needs its generated code
// compiled in the same unit.
QTEST_MAIN(TestSettingsPanel)
#include "tst_settingspanel.moc"
