// The output format and settings the person chose, kept across starts of the
// program, and the settings boxes' state after a run.
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/inifile.h"
#include "base/messagebox.h"
#include "conversion/consolerunner.h"
#include "conversion/conversionsession.h"
#include "jobs/profilelibrary.h"
#include "jobs/settingspanel.h"
#include "protocol/enginefiles.h"
#include "support/testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <memory>

// Runs the real main window against a temporary application folder and checks that the chosen
// profile, box values and output names come back after a restart, and that the settings boxes are
// enabled correctly around a run. init() makes a fresh folder, start() writes config.ini there and
// opens the window, and restart() opens a second window on the same folder. What passes from one
// window to the next is therefore what the first one wrote to disk. Tests act on the controls and
// read the result through chosenSettings(), the session or config.ini.
class TestKeptChoice : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void choiceSurvivesARestart();
    void goneProfileFallsBackToTheFirst();
    void keptValueTheProfileNoLongerOffers_data();
    void keptValueTheProfileNoLongerOffers();
    void videoBoxesStayDisabledAfterAnAudioRun();
    void autoIsTranslatedButHandedOnAsAuto();
    void outputNamesAreKept();

private:
    // The text goes after the [setting] lines, so it must open its own section, or its keys count
    // as part of [setting].
    void start(const QByteArray &config = {});
    void restart();
    SettingsPanel *panel() const { return FindControl<SettingsPanel>(main_, "settingsPanel"); }
    QComboBox *box(const char *name) const { return FindControl<QComboBox>(main_, name); }
    // Picks a format as the person does: the item, then the box's activation.
    void pickFormat(const QString &fileName);
    // For texts already in the box's list; a value the list lacks has to be typed into the line
    // edit instead.
    void pick(QComboBox *box, const QString &text);

    // Members are destroyed in reverse order, so the window goes before common_ and the folder
    // last, the same order cleanup() uses.
    std::unique_ptr<TempAppFolder> app_;
    std::unique_ptr<TfrmCommon> common_;
    std::unique_ptr<TfrmMain> main_;
    QStringList errors_;
};

void TestKeptChoice::init()
{
    errors_.clear();
    // The sink captures this, which is why cleanup() clears it again. Tests end by checking that
    // errors_ stayed empty.
    SetErrorSink([this](const QString &text) { errors_ << text; });
    SetMessageBoxResponder([](const QString &, QMessageBox::StandardButtons) { return QMessageBox::No; });
    app_ = std::make_unique<TempAppFolder>();
    QDir().mkpath(app_->file("out"));
}

// The window goes first, while the folder and the error sink it may still use exist; only then are
// the global hooks cleared.
void TestKeptChoice::cleanup()
{
    main_.reset();
    common_.reset();
    app_.reset();
    SetErrorSink({});
    SetMessageBoxResponder({});
}

void TestKeptChoice::start(const QByteArray &config)
{
    app_->writeConfig("[setting]\ndisplayHelpDialog=0\noutputFolder=" + app_->file("out").toUtf8() + "\n"
                      + config);
    StartedMainWindow started = StartMainWindow(*app_);
    common_ = std::move(started.common);
    main_ = std::move(started.main);
    // A failed QVERIFY in a helper returns from the helper only; the calling test runs on,
    // although it is marked as failed.
    QVERIFY(main_->FirstPaintDone());
}

// Unlike start(), this leaves config.ini as it is, so the new window reads what the old one kept.
void TestKeptChoice::restart()
{
    // Destroying a window sends it no close event, so it is closed first, as a person would, and
    // then released before the next one opens on the same folder.
    main_->close();
    main_.reset();
    common_.reset();
    StartedMainWindow started = StartMainWindow(*app_);
    common_ = std::move(started.common);
    main_ = std::move(started.main);
}

void TestKeptChoice::pickFormat(const QString &fileName)
{
    QComboBox *formats = box("ComboBoxFormatSelect");
    for (int i = 0; i < formats->count(); ++i) {
        // The item data holds a path, so only its file name is compared, whatever text the item
        // shows.
        if (QFileInfo(formats->itemData(i).toString()).fileName() == fileName) {
            formats->setCurrentIndex(i);
            // setCurrentIndex() does not emit activated(), which Qt keeps for a person's choice,
            // so the signal is sent by hand.
            emit formats->activated(i);
            return;
        }
    }
    QFAIL(qPrintable("no profile " + fileName));
}

void TestKeptChoice::pick(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void TestKeptChoice::choiceSurvivesARestart()
{
    start();
    pickFormat("03_mkv_h264_aac.pf");
    pick(box("ComboBoxVideoCodec"), "mpeg4");
    pick(box("ComboBoxAspect"), "16:9");
    pick(box("comboBoxChannel"), "1");
    // Typed, and a value the profile does not list.
    QLineEdit *bitrate = box("comboBoxVideoBitrate")->lineEdit();
    bitrate->setFocus();
    // Typed keys replace the selection; without it 3000 would be added to the text already there.
    bitrate->selectAll();
    QTest::keyClicks(bitrate, "3000");
    QTest::keyClick(bitrate, Qt::Key_Return);
    // Taken before the frame rate is touched, to show later that nothing else changed.
    const ChosenSettings chosen = panel()->chosenSettings();
    QCOMPARE(chosen.boxes.videoCodec, QStringLiteral("mpeg4"));
    QCOMPARE(chosen.boxes.videoBitrate, QStringLiteral("3000"));
    // Read while the window is still open: the profile is written when it is picked, not just on
    // closing.
    QCOMPARE(IniFile(app_->file("config.ini")).ReadString(u"output", u"profile", {}),
             QStringLiteral("03_mkv_h264_aac.pf"));

    // Typed, and the program closed while the box still has the keyboard.
    QLineEdit *rate = box("comboBoxFrameRate")->lineEdit();
    rate->setFocus();
    rate->selectAll();
    QTest::keyClicks(rate, "12.5");
    // No Return was pressed, yet chosenSettings() already reports 12.5; restart() must bring back
    // this same state.
    ChosenSettings typed = panel()->chosenSettings();
    QCOMPARE(typed.boxes.frameRate, QStringLiteral("12.5"));

    restart();
    QCOMPARE(panel()->chosenSettings(), typed);
    // With the frame rate put back to its earlier value the two must be equal, so 12.5 was the
    // only difference.
    typed.boxes.frameRate = chosen.boxes.frameRate;
    QCOMPARE(typed, chosen);
    QCOMPARE(QFileInfo(box("ComboBoxFormatSelect")->currentData().toString()).fileName(),
             QStringLiteral("03_mkv_h264_aac.pf"));
    QCOMPARE(box("comboBoxVideoBitrate")->currentText(), QStringLiteral("3000"));
    QVERIFY(errors_.isEmpty());
}

void TestKeptChoice::goneProfileFallsBackToTheFirst()
{
    // The bitrate and channel differ from what is expected afterwards, so taking over either one
    // would fail the comparison below.
    start("[output]\nprofile=99_gone.pf\nvideoBitrate=1500\nchannel=1\n");
    QCOMPARE(box("ComboBoxFormatSelect")->currentIndex(), 0);
    QCOMPARE(QFileInfo(box("ComboBoxFormatSelect")->currentData().toString()).fileName(),
             QStringLiteral("01_mp4_h264_aac.pf"));
    // The kept settings were the gone profile's: the first one's defaults stand.
    QCOMPARE(panel()->chosenSettings(), ProfileSettings(panel()->videoProfile()));
    QVERIFY(errors_.isEmpty());
}

// A kept value missing from a pick-only box gives way to the default: channel=6 becomes 2. A box
// that takes typing keeps it: 3333 stays 3333.
void TestKeptChoice::keptValueTheProfileNoLongerOffers_data()
{
    QTest::addColumn<QByteArray>("kept");     // the [output] lines
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("expected");    // what the engine is handed
    // The first profile: video codec libx264;mpeg4 (pick only), bitrates
    // auto..12000 (typed too), channels auto;1;2 (pick only), default 2.
    QTest::newRow("offered pick") << QByteArray("videoCodec=mpeg4") << "ComboBoxVideoCodec" << "mpeg4";
    QTest::newRow("pick no longer offered") << QByteArray("videoCodec=xvid") << "ComboBoxVideoCodec" << "libx264";
    QTest::newRow("typed value kept") << QByteArray("videoBitrate=3333") << "comboBoxVideoBitrate" << "3333";
    // A key present with no value counts as a choice, so the bitrate stays empty and does not
    // return to the default.
    QTest::newRow("empty typed value kept") << QByteArray("videoBitrate=") << "comboBoxVideoBitrate" << "";
    QTest::newRow("auto kept") << QByteArray("channel=auto") << "comboBoxChannel" << "auto";
    QTest::newRow("channel no longer offered") << QByteArray("channel=6") << "comboBoxChannel" << "2";
    QTest::newRow("aspect") << QByteArray("aspect=4:3") << "ComboBoxAspect" << "4:3";
    QTest::newRow("aspect unknown") << QByteArray("aspect=21:9") << "ComboBoxAspect" << "auto";
}

void TestKeptChoice::keptValueTheProfileNoLongerOffers()
{
    QFETCH(QByteArray, kept);
    // This local hides the box() method for the rest of the function.
    QFETCH(QString, box);
    QFETCH(QString, expected);
    start("[output]\nprofile=01_mp4_h264_aac.pf\n" + kept + "\n");
    const ChosenSettings chosen = panel()->chosenSettings();
    // Links a row's box name to the field it sets. A row for another box needs an entry here,
    // since value() returns an empty string for an unknown name.
    const QMap<QString, QString> values{
        {"ComboBoxVideoCodec", chosen.boxes.videoCodec}, {"comboBoxVideoBitrate", chosen.boxes.videoBitrate},
        {"comboBoxChannel", chosen.boxes.channel},       {"ComboBoxAspect", chosen.boxes.aspect}};
    QCOMPARE(values.value(box), expected);
    QVERIFY(errors_.isEmpty());
}

void TestKeptChoice::videoBoxesStayDisabledAfterAnAudioRun()
{
    // This test really converts, so the fake engine has to be in the folder.
    QFile::copy(QStringLiteral(FAKE_ENGINE), app_->file(kEngineFileName));
    start("[output]\nprofile=17_mp3_audio.pf\n");
    QCOMPARE(panel()->OutputExtension(), QStringLiteral("mp3"));
    const QStringList video{"ComboBoxVideoCodec", "comboBoxVideoBitrate", "comboBoxFrameRate",
                            "comboBoxVideoSize"};
    const QStringList audio{"ComboBoxAudioCodec", "comboBoxAudioBitrate", "comboBoxSampleRate",
                            "comboBoxChannel", "ComboBoxFormatSelect", "ComboBoxAspect"};
    // Names come out in the order of video + audio, so comparing with the audio list checks both
    // that those boxes are on and that the video ones are off.
    const auto enabledBoxes = [&] {
        QStringList enabled;
        for (const QString &name : video + audio) {
            if (box(qPrintable(name))->isEnabled())
                enabled << name;
        }
        return enabled;
    };
    QCOMPARE(enabledBoxes(), audio);
    const QString clip = app_->file("a.avi");
    // The clip is a script for the fake engine: it waits until the test sends a line, which leaves
    // time to look at the boxes during the run, then writes "done" as the output.
    WriteFileBytes(clip, "wait\ntarget done");
    main_->AddJobFile(clip);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY(main_->session()->IsRunActive());
    QCOMPARE(enabledBoxes(), QStringList());
    main_->session()->ConsoleIO()->WriteLine("q");
    QTRY_VERIFY_WITH_TIMEOUT(!main_->session()->IsRunActive(), 15000);
    // The end of the run is not enough to judge the boxes by; calls still queued at that point are
    // let through first.
    const auto shown = AfterQueuedCalls();
    QTRY_VERIFY(*shown);
    QCOMPARE(ReadFileBytes(app_->file("out/a.mp3")), QByteArray("done"));
    // The end of a run must restore the state the profile calls for, not simply enable every box.
    QCOMPARE(enabledBoxes(), audio);
}

void TestKeptChoice::autoIsTranslatedButHandedOnAsAuto()
{
    start("[common]\nlanguage=1\n");
    // The first profile's video bitrate and frame rate default to automatic.
    for (const char *name : {"comboBoxVideoBitrate", "comboBoxFrameRate", "ComboBoxAspect"})
        QCOMPARE(box(name)->currentText(), QStringLiteral("自动"));
    const ChosenSettings chosen = panel()->chosenSettings();
    QCOMPARE(chosen.boxes.videoBitrate, QStringLiteral("auto"));
    QCOMPARE(chosen.boxes.frameRate, QStringLiteral("auto"));
    QCOMPARE(chosen.boxes.aspect, QStringLiteral("auto"));
    // Equal to the profile's own settings, so the translated word has not leaked into any field.
    QCOMPARE(chosen, ProfileSettings(panel()->videoProfile()));
    // The word typed into a box that takes typing is the automatic choice too.
    QLineEdit *bitrate = box("comboBoxVideoBitrate")->lineEdit();
    // No Return or activation follows: chosenSettings() reads the text as it stands in the edit.
    bitrate->setText(QStringLiteral("1200"));
    QCOMPARE(panel()->chosenSettings().boxes.videoBitrate, QStringLiteral("1200"));
    bitrate->setText(QStringLiteral("自动"));
    QCOMPARE(panel()->chosenSettings().boxes.videoBitrate, QStringLiteral("auto"));
    // A profile loaded after the language comes in its words too.
    pickFormat("02_mp4_h265_aac.pf");
    QCOMPARE(box("comboBoxFrameRate")->currentText(), QStringLiteral("自动"));
    QCOMPARE(panel()->chosenSettings().boxes.frameRate, QStringLiteral("auto"));
    QVERIFY(errors_.isEmpty());
}

void TestKeptChoice::outputNamesAreKept()
{
    start();
    // Nothing chosen: the plain names, said on the button.
    QCOMPARE(main_->session()->targetNaming(), TargetNaming{});
    auto *button = FindControl<QPushButton>(main_, "BitBtnOutputNames");
    QVERIFY(button->toolTip().contains("{name}"));
    // click() returns with the dialog still open, so the test can go on to work its controls.
    button->click();
    auto *dialog = FindControl<QDialog>(main_, "frmOutputNames");
    QTRY_VERIFY(dialog->isVisible());
    auto *edit = FindControl<QLineEdit>(dialog, "editTemplate");
    auto *keepTree = FindControl<QCheckBox>(dialog, "checkBoxKeepTree");
    auto *example = FindControl<QLabel>(dialog, "labelExample");
    auto *ok = FindControl<QPushButton>(dialog, "ButtonOK");
    // A template leaving the output folder is refused, by name.
    QTest::keyClicks(edit, "../{name}");
    QVERIFY(!ok->isEnabled());
    QVERIFY2(example->text().contains("\"../{name}\""), qPrintable(example->text()));
    // keyClicks() inserts at the cursor, so the refused template has to be cleared first.
    edit->clear();
    QTest::keyClicks(edit, "{date}/{name}");
    keepTree->click();
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Keeping the tree puts the source folder 2023/a first, then the template adds the date folder
    // and the name, and the profile gives mp4.
    QVERIFY2(example->text().endsWith("2023/a/clip.avi → 2023/a/" + today + "/clip.mp4"),
             qPrintable(example->text()));
    QVERIFY(ok->isEnabled());
    ok->click();
    QTRY_VERIFY(!dialog->isVisible());
    const TargetNaming chosen{"{date}/{name}", true};
    QCOMPARE(main_->session()->targetNaming(), chosen);
    QVERIFY2(button->toolTip().contains("{date}/{name}"), qPrintable(button->toolTip()));
    const IniFile config(app_->file("config.ini"));
    QCOMPARE(config.ReadString(u"setting", u"outputNames", {}), QStringLiteral("{date}/{name}"));
    QCOMPARE(config.ReadString(u"setting", u"keepFolderTree", {}), QStringLiteral("1"));
    // Kept across a restart; Cancel changes nothing.
    restart();
    QCOMPARE(main_->session()->targetNaming(), chosen);
    FindControl<QPushButton>(main_, "BitBtnOutputNames")->click();
    // Looked up again because the earlier dialog belonged to the window that restart() destroyed.
    dialog = FindControl<QDialog>(main_, "frmOutputNames");
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(FindControl<QLineEdit>(dialog, "editTemplate")->text(), QStringLiteral("{date}/{name}"));
    // Differs from the kept template, so the last comparison would fail if Cancel applied it.
    FindControl<QLineEdit>(dialog, "editTemplate")->setText("{n}");
    FindControl<QPushButton>(dialog, "ButtonCancel")->click();
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(main_->session()->targetNaming(), chosen);
    QVERIFY(errors_.isEmpty());
}

// Supplies main() with the application object that widgets need; the moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestKeptChoice)
#include "tst_keptchoice.moc"
