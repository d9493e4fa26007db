// The end of a run with failures: each failed file with its reason, the
// counts and the output folder; the file-exists question naming its file; the
// status line while several files convert at once.
#include "enginesupport.h"
#include "realrunwindow.h"
#include "base/formattext.h"
#include "base/inifile.h"
#include "base/language.h"
#include "conversion/conversionsession.h"
#include "conversion/tfrmoverwrite.h"
#include "conversion/tfrmunsupportformat.h"
#include "jobs/joblistmodel.h"
#include "support/testsupport.h"
#include "support/urlrecorder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTableWidget>

namespace {
// A text of a language file of the sources.
QString languageText(const QString &language, const QString &section, const QString &key)
{
    // A key that is absent gives "(missing)" rather than an empty text, so a comparison fails with
    // a visible cause.
    return IniFile(SourceDir() + QStringLiteral("/data/language/") + language + QStringLiteral(".ini"))
        .ReadString(section, key, QStringLiteral("(missing)"));
}

// Gives a dialog its texts without a language file: the lines are wrapped into a one-section INI
// document in memory and applied through the dialog's own bindings. The section must be the one
// those bindings read.
void loadTexts(LanguageTarget &dialog, const QByteArray &section, const QByteArray &lines)
{
    ApplyLanguageBindings(IniDocument::fromBytes("[" + section + "]\n" + lines), dialog.languageBindings());
}

// The list's rows as "name | reason".
QStringList listedRows(const TfrmUnSupportFormat &dialog)
{
    // Reads the cells as the user sees them, column 0 for the name and column 1 for the reason, so
    // a test can compare the whole list, order included, in one step.
    const auto *list = FindControl<QTableWidget>(&dialog, "ListFailedFiles");
    QStringList rows;
    for (int i = 0; i < list->rowCount(); ++i)
        rows << list->item(i, 0)->text() + QStringLiteral(" | ") + list->item(i, 1)->text();
    return rows;
}
} // namespace

// The first test drives the real main window through a whole conversion; the others build a dialog
// or call a function directly with made-up data.
class TestFailureDialog : public RealRunWindowTest
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each data row, not once per function, so no row sees
    // the messages or the window of the one before.
    void init() { recordMessages(); }
    void cleanup() { closeWindow(); }

    void randomBytesBesideAClip();
    void failedRunShown_data();
    void failedRunShown();
    void overwriteNamesTarget_data();
    void overwriteNamesTarget();
    void runManyStatus_data();
    void runManyStatus();
};

void TestFailureDialog::randomBytesBesideAClip()
{
    QTemporaryDir sources;
    const QString clip = sources.filePath("clip.avi");
    // MakeAvClip returns an empty text on success; otherwise the comparison prints what it
    // returned.
    QCOMPARE(MakeAvClip(clip, 1.0), QString());
    // Bytes that no format reads, under a video's extension.
    const QString noise = sources.filePath("noise.avi");
    QByteArray bytes(16 * 1024, '\0');
    // A fixed seed gives the same bytes on each run, so FFmpeg's verdict does not vary from run to
    // run. The size is a multiple of four: 16384 bytes are filled as 4096 whole 32-bit words with
    // none left over.
    QRandomGenerator(20).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    WriteFileBytes(noise, bytes);

    start("[setting]\nlogfile=1\n");
    selectProfile("24_mp2_audio.pf");
    // The noise goes in first, which makes it row 0 of the job list; the checks on the failed row
    // below count on that.
    main_->AddJobFile(noise);
    main_->AddJobFile(clip);
    // An earlier output stands at the clip's target: the question names it.
    const QString folder = QDir::toNativeSeparators(app_->file("out put"));
    // Has to be there before the run starts, or no question would come up. Its text is also the
    // mark by which the last check tells that the file was really replaced.
    WriteFileBytes(app_->file("out put/clip.mp2"), "an earlier output");
    // Must exist before the folder button is clicked, so that the address is recorded.
    UrlRecorder recorder;
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    auto *question = FindControl<TfrmOverWrite>(main_, "frmOverWrite");
    // The question comes up in the middle of the run, after the trigger has returned, so the test
    // waits for it with the event loop running.
    QTRY_VERIFY_WITH_TIMEOUT(question->isVisible(), 60000);
    QCOMPARE(question->target(), app_->file("out put/clip.mp2"));
    QCOMPARE(FindControl<QLabel>(question, "labelTargetName")->text(), QStringLiteral("clip.mp2"));
    QCOMPARE(FindControl<QLabel>(question, "labelTargetFolder")->text(), "Folder: " + folder);
    // The clip's job needs this answer to replace the earlier output; left open, the question
    // would keep the run from settling.
    FindControl<QPushButton>(question, "buttonOverWrite")->click();

    QTRY_VERIFY_WITH_TIMEOUT(main_->session()->IsSettled(), 120000);
    auto *dialog = FindControl<TfrmUnSupportFormat>(main_, "frmUnSupportFormat");
    // Waited for on its own, since the session may settle a moment before the window shows the
    // list.
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(errors_, QStringList());
    QCOMPARE(boxes_, QStringList()); // the dialog offers the folder; no second question

    // The reason is the row's: FFmpeg's line about these bytes (which line
    // depends on what FFmpeg takes them for), naming no decoder.
    const JobListModel *jobs = main_->jobList();
    QCOMPARE(jobs->row(0).state.status, JobStatus::Failed);
    // Taken from the job list instead of being spelled out, because the wording is FFmpeg's. The
    // list in the dialog must then show exactly this text.
    const QString reason = jobs->row(0).state.reason;
    QVERIFY(!reason.isEmpty());
    QVERIFY2(!reason.contains("decoder", Qt::CaseInsensitive), qPrintable(reason));
    QCOMPARE(listedRows(*dialog), QStringList{"noise.avi | " + jobs->row(0).state.reason});
    auto *list = FindControl<QTableWidget>(dialog, "ListFailedFiles");
    // The cell shows the bare file name; the tooltip carries the full path, which tells apart
    // files of the same name from different folders.
    QCOMPARE(list->item(0, 0)->toolTip(), QDir::toNativeSeparators(noise));

    // Random bytes are no missing decoder: the notice offers the codecs
    // without blaming one.
    const QString notice = FindControl<QLabel>(dialog, "LabelUnSupportFormat")->text();
    // The expected notice is built from the shipped English text, so rewording that text does not
    // break the test, while choosing the other message does.
    QCOMPARE(notice, FormatText(languageText("en", "frmUnSupportFormat", "msgCodecsOffer"), ".avi"));
    QVERIFY(!notice.contains("probably because"));
    QCOMPARE(FindControl<QLabel>(dialog, "LabelRunCounts")->text(),
             QStringLiteral("1 of 2 files converted. These could not be converted:"));
    const RunCounts counts = main_->session()->Counts();
    QCOMPARE(counts.converted, 1);
    QCOMPARE(counts.failed, 1);

    // The converted file is one click away.
    auto *openFolder = FindControl<QPushButton>(dialog, "ButtonOpenFolder");
    QVERIFY(openFolder->isVisible());
    openFolder->click();
    QCOMPARE(recorder.opened.size(), 1);
    // Both sides are cleaned so that a trailing or doubled slash makes no difference.
    QCOMPARE(QDir::cleanPath(recorder.opened.at(0).toLocalFile()), QDir::cleanPath(app_->file("out put")));
    // Opening the folder must not close the list, which the user may still be reading.
    QVERIFY(dialog->isVisible());
    QVERIFY(ReadFileBytes(app_->file("out put/clip.mp2")) != "an earlier output");
}

void TestFailureDialog::failedRunShown_data()
{
    QTest::addColumn<QString>("formats");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<int>("converted");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<bool>("folderOffered");
    const QString invalid = QStringLiteral("Invalid data found when processing input");
    const QString noDecoder = QStringLiteral("Decoder (codec rv40) not found for input stream #0:0");
    // One reason is listed against 4 of 6 files converted: the counts line takes its numbers from
    // the run and does not work them out from the rows.
    QTest::newRow("random bytes beside clips")
        << ".avi" << QStringList{invalid} << 4 << 6 << "Codecs for .avi?" << "4 of 6 files converted:" << true;
    // Two wordings count as a missing decoder: "Decoder ... not found" and "Unknown decoder", the
    // second even behind other text. Only when every reason is of this kind does the notice blame
    // the decoder.
    QTest::newRow("every failure a missing decoder")
        << ".rm,.rmvb" << QStringList{noDecoder, "the engine ended with status 1 — Unknown decoder 'x'"} << 1 << 3
        << "No decoder for .rm,.rmvb." << "1 of 3 files converted:" << true;
    // One reason of another kind is enough to fall back to the codecs offer. With nothing
    // converted there is no output to look at, so the folder button stays hidden.
    QTest::newRow("a decoder and something else")
        << ".rm,.avi" << QStringList{noDecoder, invalid} << 0 << 2 << "Codecs for .rm,.avi?"
        << "0 of 2 files converted:" << false;
    // A run of a single file has a counts text of its own, without numbers.
    QTest::newRow("one file, nothing converted")
        << ".mkv" << QStringList{"FFmpeg was not found"} << 0 << 1 << "Codecs for .mkv?" << "The file failed:" << false;
}

void TestFailureDialog::failedRunShown()
{
    QFETCH(QString, formats);
    QFETCH(QStringList, reasons);
    QFETCH(int, converted);
    QFETCH(int, total);
    QFETCH(QString, notice);
    QFETCH(QString, counts);
    QFETCH(bool, folderOffered);
    TempAppFolder app;
    // Declared before the dialog that is built on it, and so destroyed after it.
    TfrmCommon common(app.path());
    TfrmUnSupportFormat dialog(common);
    // Short texts of the test's own keep the expected strings independent of the shipped language
    // files. The notices take their formats through %s, the counts theirs through %1 and %2.
    loadTexts(dialog, "frmUnSupportFormat",
              "msgUnSupportFormat=No decoder for %s.\nmsgCodecsOffer=Codecs for %s?\n"
              "msgRunConverted=%1 of %2 files converted:\nmsgRunConvertedOne=The file failed:\n"
              "msgFailedFile=File\nmsgFailedReason=Reason\n");
    FailedRun run{formats, {}, converted, total, QStringLiteral("/data/out")};
    QStringList expectedRows;
    for (qsizetype i = 0; i < reasons.size(); ++i) {
        // Each file gets the extension at its own place in the list: with ".rm,.rmvb" the second
        // file, i = 1, becomes "file 1.rmvb".
        const QString name = QStringLiteral("file %1").arg(i) + formats.section(u',', i, i);
        run.jobs << FailedJob{QStringLiteral("/data/in/") + name, reasons.at(i)};
        // Only the name is expected in the row, although the job is handed over with its full
        // path.
        expectedRows << name + QStringLiteral(" | ") + reasons.at(i);
    }
    dialog.ShowFailedRun(run);
    QVERIFY(dialog.isVisible());
    // The list must not block the main window.
    QVERIFY(!dialog.isModal());
    QCOMPARE(FindControl<QLabel>(&dialog, "LabelUnSupportFormat")->text(), notice);
    QCOMPARE(FindControl<QLabel>(&dialog, "LabelRunCounts")->text(), counts);
    QCOMPARE(listedRows(dialog), expectedRows);
    QCOMPARE(FindControl<QTableWidget>(&dialog, "ListFailedFiles")->horizontalHeaderItem(1)->text(), QStringLiteral("Reason"));
    QCOMPARE(FindControl<QPushButton>(&dialog, "ButtonOpenFolder")->isVisible(), folderOffered);
    QCOMPARE(dialog.failedFormats(), formats); // the codecs page still gets them

    // A second run's failures replace the first one's.
    dialog.ShowFailedRun(FailedRun{".wmv", {{"/data/in/last.wmv", "FFmpeg crashed"}}, 2, 3, "/data/out"});
    // A single row proves that the list was cleared; had the new failure been appended, the
    // earlier rows would still stand before it.
    QCOMPARE(listedRows(dialog), QStringList{"last.wmv | FFmpeg crashed"});
    QCOMPARE(FindControl<QLabel>(&dialog, "LabelRunCounts")->text(), QStringLiteral("2 of 3 files converted:"));
}

void TestFailureDialog::overwriteNamesTarget_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("language");
    QTest::newRow("short, English") << "/data/out put" << "clip.mp4" << "en";
    QTest::newRow("short, Chinese") << "/data/输出" << "片段.mp4" << "gb";
    // The whole path is 79 characters long, made to overrun the label; the next long row does the
    // same to the name with 84.
    QTest::newRow("long folder") << "/data/" + QString(30, u'f') + "/" + QString(30, u'g') + "/last folder"
                                 << "clip.mp4" << "en";
    QTest::newRow("long name") << "/data" << QString(80, u'n') + ".mp4" << "en";
}

void TestFailureDialog::overwriteNamesTarget()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, language);
    TfrmOverWrite dialog;
    // The shipped format goes both into the dialog and into the expected text, so each language is
    // tested with its real wording.
    const QString format = languageText(language, "frmOverWrite", "msgTargetFolder");
    loadTexts(dialog, "frmOverWrite", "msgTargetFolder=" + format.toUtf8());
    const QString target = folder + u'/' + name;
    // Ask returns without waiting for an answer, which is why the labels can be examined while the
    // dialog is still open.
    dialog.Ask(target);
    QVERIFY(dialog.isVisible());
    const auto *nameLabel = FindControl<QLabel>(&dialog, "labelTargetName");
    const auto *folderLabel = FindControl<QLabel>(&dialog, "labelTargetFolder");
    const QString native = QDir::toNativeSeparators(folder);
    const QString folderText = FormatText(format, native);
    // Guards the checks below: a format that is missing or has no place for the folder would
    // otherwise be compared with itself and pass.
    QVERIFY(folderText.contains(native));
    // Whole where it fits; cut in the middle where it does not, keeping both
    // ends; whole in the tooltip.
    for (const auto &[label, whole] : {std::pair{nameLabel, name}, std::pair{folderLabel, folderText}}) {
        const QString shown = label->text();
        // Measured with the label's own font, since the width of a text differs between systems.
        // For the same reason the test does not fix which rows are cut, only what must hold in
        // either case.
        QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->width(), qPrintable(shown));
        if (label->fontMetrics().horizontalAdvance(whole) <= label->width()) {
            QCOMPARE(shown, whole);
        } else {
            QVERIFY2(shown.contains(u'…'), qPrintable(shown));
            QCOMPARE(shown.left(4), whole.left(4));
            // For a file name the last four characters are ".mp4", so the user still sees the type
            // after the cut.
            QCOMPARE(shown.right(4), whole.right(4));
        }
    }
    // The name's tooltip gives the complete path, the folder's only the folder, without the
    // "Folder:" wording.
    QCOMPARE(nameLabel->toolTip(), QDir::toNativeSeparators(target));
    QCOMPARE(folderLabel->toolTip(), native);
    FindControl<QPushButton>(&dialog, "buttonIgnore")->click();
    QCOMPARE(int(dialog.choice()), 0); // the answers keep their codes
}

void TestFailureDialog::runManyStatus_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QList<int>>("running");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("status");
    // The running list holds indexes from 0 while the text counts from 1, so index 2 reads as file
    // 3.
    QTest::newRow("one file") << "en" << QList<int>{2} << 6 << "Converting file 3 of 6";
    QTest::newRow("one file of one") << "en" << QList<int>{0} << 1 << "Converting file 1 of 1";
    // Neighbours are joined into a range, even when there are just two: 1 and 2 read as 2–3.
    QTest::newRow("2nd and 3rd") << "en" << QList<int>{1, 2} << 6 << "Converting files 2–3 of 6";
    QTest::newRow("apart") << "en" << QList<int>{1, 3} << 6 << "Converting files 2, 4 of 6";
    // The indexes may come in any order: 4, 0, 1, 2 is sorted to 0, 1, 2, 4, and then 0 to 2
    // become 1–3 and 4 stands apart as 5.
    QTest::newRow("range and one apart") << "en" << QList<int>{4, 0, 1, 2} << 6 << "Converting files 1–3, 5 of 6";
    QTest::newRow("Chinese, one file") << "gb" << QList<int>{2} << 6 << "正在转换第 3 个文件（共 6 个）";
    // This text also names how many files are running, here 2, which the English one leaves out;
    // the format must therefore be free to use that number or not.
    QTest::newRow("Chinese, 2nd and 3rd") << "gb" << QList<int>{1, 2} << 6 << "正在同时转换 2 个文件（第 2–3 个，共 6 个）";
}

void TestFailureDialog::runManyStatus()
{
    QFETCH(QString, language);
    QFETCH(QList<int>, running);
    QFETCH(int, count);
    QFETCH(QString, status);
    // Both formats are passed in and the function picks one by the number of running files, so it
    // needs no window and no loaded language.
    QCOMPARE(RunManyStatusText(languageText(language, "frmMain", "msgStatusRunOne"),
                               languageText(language, "frmMain", "msgStatusRunMany"), running, count),
             status);
}

int main(int argc, char **argv)
{
    // Widgets need a QApplication, so it is created before the tests run. The result of qExec
    // becomes the exit code, 0 when everything passed.
    QApplication app(argc, argv);
    TestFailureDialog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_failuredialog.moc"
