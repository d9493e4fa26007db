// What each row of the job list says of its job: the file column's name, the
// state column's words, the tooltip, the pop-up menu's choices, and what of
// it the saved list keeps.
#include "base/inifile.h"
#include "jobs/joblistmodel.h"
#include "jobs/jobliststore.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStyle>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A model with the state words of a language file, as the window loads them.
void LoadStateWords(JobListModel &jobs, const QString &language)
{
    // The language is a file name such as en.ini, read from the source tree's own data/language
    // folder. The tables below compare against the words found there, so rewording a state caption
    // in en.ini or gb.ini changes what these tests must expect.
    const IniDocument file =
        IniDocument::fromFile(SourceDir() + QStringLiteral("/data/language/") + language);
    // Each pair ties an ini key to the status it names, so the model supplies the keys and this
    // loop needs no list of its own.
    for (const auto &[key, status] : JobListModel::StatusCaptionKeys())
        jobs.setStatusCaption(status, file.readString(u"frmMain", QString::fromLatin1(key)));
    // Paused is a flag on a converting job and not a status, and the output word belongs to the
    // tooltip, so neither comes through the caption keys. They are set apart from them.
    JobListModel::StateTexts texts;
    texts.paused = file.readString(u"frmMain", u"msgJobPaused");
    texts.output = file.readString(u"frmMain", u"msgJobOutput");
    jobs.setStateTexts(texts);
}

// Reads a cell through data(), as a view would, and turns the result into a string. It suits text
// roles only: an icon would come back as an empty string, which is why the decoration is fetched
// separately below.
QString Cell(const JobListModel &jobs, int row, int column, int role = Qt::DisplayRole)
{
    return jobs.data(jobs.index(row, column), role).toString();
}

} // namespace

// Qt Test runs the private slots in the order declared, and calls a slot once for each row that
// the slot of the same name ending in _data sets up. Each test builds its own model, so none
// depends on what another left behind.
class TestJobRowText : public QObject
{
    Q_OBJECT
private slots:
    void stateColumnAndTooltip_data();
    void stateColumnAndTooltip();
    void fileColumnTellsSameNamesApart_data();
    void fileColumnTellsSameNamesApart();
    void sameNameRowsAreRetoldWhenTheGroupChanges();
    void aStateChangeRepaintsOnlyItsRow();
    void popupChoicesFollowTheRowAndTheDisk_data();
    void popupChoicesFollowTheRowAndTheDisk();
    void savedListKeepsTheStateNotTheProgress();
};

void TestJobRowText::stateColumnAndTooltip_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("timeLeft");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("outputLine"); // in the tooltip; empty for none

    // The status travels through the table as an int and is cast back in the test. The values
    // streamed into a row must follow the order and types of the columns above.
    const auto s = [](JobStatus status) { return int(status); };
    QTest::newRow("waiting shows nothing") << "en.ini" << s(JobStatus::Waiting) << 0 << "" << false
                                           << "" << "" << "" << "";
    // The output path is already known here, yet the tooltip must not name it while the conversion
    // still runs.
    QTest::newRow("converting, estimating")
        << "en.ini" << s(JobStatus::Converting) << 42 << "" << false << "" << "/out/a.mp4"
        << "Converting 42%" << "";
    QTest::newRow("converting with time left")
        << "en.ini" << s(JobStatus::Converting) << 42 << "about 1 min left" << false << ""
        << "/out/a.mp4" << "Converting 42% \u00B7 about 1 min left" << "";
    // The state still carries its time left, but the paused word replaces the converting one and
    // only the percentage follows it.
    QTest::newRow("paused, its time left stands still")
        << "en.ini" << s(JobStatus::Converting) << 42 << "about 1 min left" << true << ""
        << "/out/a.mp4" << "Paused 42%" << "";
    QTest::newRow("paused in Chinese")
        << "gb.ini" << s(JobStatus::Converting) << 7 << "" << true << "" << ""
        << "已暂停 7%" << "";
    // The reason follows the caption after a colon. The output path is set on purpose, to show
    // that a failed job does not offer it.
    QTest::newRow("failed says why, names no output")
        << "en.ini" << s(JobStatus::Failed) << 0 << "" << false << "the engine ended abnormally"
        << "/out/a.mp4" << "Failed: the engine ended abnormally" << "";
    QTest::newRow("converted names its output")
        << "en.ini" << s(JobStatus::Converted) << 100 << "" << false << "" << "/out/a.mp4"
        << "Converted" << "Output: /out/a.mp4";
    QTest::newRow("incomplete names its output")
        << "en.ini" << s(JobStatus::Incomplete) << 100 << "" << false
        << "converted 00:00:30, expected 00:01:00" << "/out/a.mp4"
        << "Converted, incomplete: converted 00:00:30, expected 00:01:00" << "Output: /out/a.mp4";
    QTest::newRow("stopped with its file kept")
        << "en.ini" << s(JobStatus::Stopped) << 0 << "" << false
        << "00:00:36 of 00:01:00 converted, file kept" << "/out/a.mp4"
        << "Stopped: 00:00:36 of 00:01:00 converted, file kept" << "Output: /out/a.mp4";
    // Together with the row before, this shows that a stopped job's tooltip depends on whether the
    // state has an output path: with none there is no output line.
    QTest::newRow("stopped without a file")
        << "en.ini" << s(JobStatus::Stopped) << 0 << "" << false
        << "00:00:05 of 00:01:00 converted, unfinished file removed" << ""
        << "Stopped: 00:00:05 of 00:01:00 converted, unfinished file removed" << "";
    // With no reason given the caption stands alone, without a trailing colon, and the 0 percent
    // is not shown.
    QTest::newRow("interrupted in Chinese")
        << "gb.ini" << s(JobStatus::Interrupted) << 0 << "" << false << "" << "" << "已中断" << "";
}

void TestJobRowText::stateColumnAndTooltip()
{
    QFETCH(QString, language);
    QFETCH(int, status);
    QFETCH(int, percent);
    QFETCH(QString, timeLeft);
    QFETCH(bool, paused);
    QFETCH(QString, reason);
    QFETCH(QString, output);
    QFETCH(QString, column);
    QFETCH(QString, outputLine);

    JobListModel jobs;
    LoadStateWords(jobs, language);
    QVERIFY(jobs.AddJobFile(QStringLiteral("/src/<b>clip</b>.avi")));
    // The braces fill status, percent, reason and output in that order; the time left and the
    // paused flag are set by name afterwards.
    JobState state{JobStatus(status), percent, reason, output};
    state.timeLeft = timeLeft;
    state.paused = paused;
    jobs.SetJobState(0, state);

    QCOMPARE(Cell(jobs, 0, JobListModel::kStateColumn), column);
    // A paused row's icon says so too.
    const auto image = [](const QIcon &icon) { return icon.pixmap(16).toImage(); };
    // QIcon has no equality operator, so both icons are drawn at 16 pixels and the images
    // compared. The check works both ways: a row that is not paused must show something other than
    // the pause icon.
    const QIcon icon = jobs.data(jobs.index(0, 0), Qt::DecorationRole).value<QIcon>();
    QCOMPARE(image(icon) == image(QApplication::style()->standardIcon(QStyle::SP_MediaPause)), paused);
    const QString tip = Cell(jobs, 0, JobListModel::kFileColumn, Qt::ToolTipRole);
    // The state column's tooltip is the row's, so a cut text can be read whole.
    QCOMPARE(Cell(jobs, 0, JobListModel::kStateColumn, Qt::ToolTipRole), tip);
    // The path holds a bold tag on purpose. The tooltip is rich text, so an unescaped name would
    // be taken as markup and part of the path would vanish from view.
    QVERIFY2(tip.contains(QStringLiteral("/src/&lt;b&gt;clip&lt;/b&gt;.avi")), qPrintable(tip));
    // The state text is escaped in the tooltip too, so it is escaped here before the search. An
    // empty text is skipped because every string contains it.
    if (!column.isEmpty())
        QVERIFY2(tip.contains(column.toHtmlEscaped()), qPrintable(tip));
    // The word is matched in English, which works because the rows expecting an output line all
    // load en.ini.
    QCOMPARE(tip.contains(QStringLiteral("Output:")), !outputLine.isEmpty());
    if (!outputLine.isEmpty())
        QVERIFY2(tip.contains(QDir::toNativeSeparators(outputLine)), qPrintable(tip));
}

void TestJobRowText::fileColumnTellsSameNamesApart_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("shown");
    const QString dash = QStringLiteral(" \u2014 ");
    QTest::newRow("a name alone") << QStringList{"/home/u/videos/clip.mp4", "/home/u/videos/b.avi"}
                                  << QStringList{"clip.mp4", "b.avi"};
    // Only the names that clash get a folder: the two clip.mp4 rows show a and b, while other.mp4
    // shares the folder a but stays a bare name.
    QTest::newRow("two folders") << QStringList{"/v/a/clip.mp4", "/v/b/clip.mp4", "/v/a/other.mp4"}
                                 << QStringList{"clip.mp4" + dash + "a", "clip.mp4" + dash + "b",
                                                "other.mp4"};
    // One folder is not enough here, since two rows would both read day, so a second level is
    // added. The whole group takes the same depth: night alone would be unique, yet that row shows
    // y/night as well.
    QTest::newRow("same folder names further up")
        << QStringList{"/x/day/clip.mp4", "/y/day/clip.mp4", "/y/night/clip.mp4"}
        << QStringList{"clip.mp4" + dash + QDir::toNativeSeparators("x/day"),
                       "clip.mp4" + dash + QDir::toNativeSeparators("y/day"),
                       "clip.mp4" + dash + QDir::toNativeSeparators("y/night")};
    // Names are compared with case, so these two do not count as the same and neither gets a
    // folder.
    QTest::newRow("names differ in case only") << QStringList{"/a/Clip.mp4", "/b/clip.mp4"}
                                               << QStringList{"Clip.mp4", "clip.mp4"};
}

void TestJobRowText::fileColumnTellsSameNamesApart()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, shown);
    JobListModel jobs;
    // The count returned must equal the number of paths, so no row was refused and row numbers
    // below match positions in the list.
    QCOMPARE(jobs.AddJobFiles(paths), paths.size());
    for (int row = 0; row < paths.size(); ++row) {
        QCOMPARE(Cell(jobs, row, JobListModel::kFileColumn), shown.at(row));
        // The whole path stays the job's identity and its tooltip's first line.
        QCOMPARE(jobs.row(row).path, paths.at(row));
        QVERIFY(Cell(jobs, row, JobListModel::kFileColumn, Qt::ToolTipRole).contains(paths.at(row)));
    }
}

void TestJobRowText::sameNameRowsAreRetoldWhenTheGroupChanges()
{
    JobListModel jobs;
    jobs.AddJobFiles({"/v/a/clip.mp4", "/v/other.mp4"});
    // The spy starts after the first two files are in, so it records only what the later add and
    // removal cause.
    QSignalSpy changed(&jobs, &QAbstractItemModel::dataChanged);
    // A second clip.mp4 gives the first one its folder, and the first row
    // is told so (the view would otherwise show the old text).
    jobs.AddJobFile("/v/b/clip.mp4");
    QCOMPARE(Cell(jobs, 0, JobListModel::kFileColumn), QStringLiteral("clip.mp4 \u2014 a"));
    // The text must be right at once, but the signal may come later: QTRY_VERIFY runs the event
    // loop until it arrives or the wait times out.
    QTRY_VERIFY(!changed.isEmpty());
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.first().at(0).toModelIndex().column(), JobListModel::kFileColumn);

    // Emptying the spy keeps the signal from the add from passing for the one the removal must
    // send. Row 2 is the second clip.mp4, so row 0 is alone with its name again and drops the
    // folder.
    changed.clear();
    jobs.RemoveJob(2);
    QCOMPARE(Cell(jobs, 0, JobListModel::kFileColumn), QStringLiteral("clip.mp4"));
    QTRY_VERIFY(!changed.isEmpty());
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
}

void TestJobRowText::aStateChangeRepaintsOnlyItsRow()
{
    JobListModel jobs;
    QStringList paths;
    for (int i = 0; i < 10000; ++i)
        paths << QStringLiteral("/v/clip%1.mp4").arg(i);
    jobs.AddJobFiles(paths);
    QSignalSpy changed(&jobs, &QAbstractItemModel::dataChanged);
    JobState state{JobStatus::Converting, 10, {}, {}};
    // The first call changes the status, the second only the percentage and the time left, and the
    // third nothing. Two signals are therefore expected, and they are counted without waiting, so
    // they must be sent from within SetJobState.
    jobs.SetJobState(5000, state);
    state.percent = 11;
    state.timeLeft = QStringLiteral("about 5 s left");
    jobs.SetJobState(5000, state);
    jobs.SetJobState(5000, state); // no change, no signal
    QCOMPARE(changed.size(), 2);
    // The arguments of dataChanged are the top left index, the bottom right index and the roles.
    // Both corners must lie on row 5000, otherwise a view would repaint rows that did not change.
    for (const QList<QVariant> &signal : std::as_const(changed)) {
        QCOMPARE(signal.at(0).toModelIndex().row(), 5000);
        QCOMPARE(signal.at(1).toModelIndex().row(), 5000);
        QCOMPARE(signal.at(1).toModelIndex().column(), JobListModel::kStateColumn);
    }
    // Only a change of state is one the saved list must hear of.
    QVERIFY(changed.at(0).at(2).value<QList<int>>().contains(JobListModel::kStateRole));
    // The second signal carried progress alone, so it must leave out the state role. The last test
    // checks the same rule from the store's side.
    QVERIFY(!changed.at(1).at(2).value<QList<int>>().contains(JobListModel::kStateRole));
}

void TestJobRowText::popupChoicesFollowTheRowAndTheDisk_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("sourceThere");
    QTest::addColumn<bool>("outputThere");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("retry");
    const auto s = [](JobStatus status) { return int(status); };
    QTest::newRow("waiting") << s(JobStatus::Waiting) << true << false << false << false << false;
    QTest::newRow("converted") << s(JobStatus::Converted) << true << true << true << true << false;
    // The output file is gone but its folder still exists, so the folder can be shown although the
    // file cannot be opened.
    QTest::newRow("converted, output gone since")
        << s(JobStatus::Converted) << true << false << false << true << false;
    QTest::newRow("incomplete") << s(JobStatus::Incomplete) << true << true << true << true << true;
    // The state has an output path and the folder exists, yet neither is offered for a failed job;
    // only the retry is.
    QTest::newRow("failed") << s(JobStatus::Failed) << true << false << false << false << true;
    QTest::newRow("stopped, file kept") << s(JobStatus::Stopped) << true << true << true << true << true;
    // For a missing source the retry depends on the disk: this row has the file back and allows
    // it, the next one does not.
    QTest::newRow("missing, back again") << s(JobStatus::Missing) << true << false << false << false << true;
    QTest::newRow("missing, still gone") << s(JobStatus::Missing) << false << false << false << false << false;
    QTest::newRow("interrupted") << s(JobStatus::Interrupted) << true << false << false << false << true;
    // Source and output both exist here, so it is the status alone that rules out all three
    // choices.
    QTest::newRow("skipped") << s(JobStatus::Skipped) << true << true << false << false << false;
}

void TestJobRowText::popupChoicesFollowTheRowAndTheDisk()
{
    QFETCH(int, status);
    QFETCH(bool, sourceThere);
    QFETCH(bool, outputThere);
    QFETCH(bool, open);
    QFETCH(bool, folder);
    QFETCH(bool, retry);
    QTemporaryDir dir;
    const QString source = dir.filePath("clip.avi");
    const QString output = dir.filePath("out/clip.mp4");
    // The folder is made for every row and only the files vary, so a refused folder choice never
    // comes from the folder being absent.
    QDir(dir.path()).mkpath("out");
    if (sourceThere)
        WriteFileBytes(source, "source");
    if (outputThere)
        WriteFileBytes(output, "output");
    JobListModel jobs;
    jobs.AddJobFile(source);
    // The output path is set even where no file was written, so the open choice has to look at the
    // disk and not just at the state.
    jobs.SetJobState(0, JobState{JobStatus(status), 0, {}, output});
    QCOMPARE(jobs.CanOpenOutput(0), open);
    QCOMPARE(jobs.CanShowOutputFolder(0), folder);
    QCOMPARE(jobs.CanRetry(0), retry);
    // No row, no choice.
    QVERIFY(!jobs.CanOpenOutput(-1) && !jobs.CanShowOutputFolder(1) && !jobs.CanRetry(-1));
}

void TestJobRowText::savedListKeepsTheStateNotTheProgress()
{
    // The rows give path, start, duration and state. One job has ended with a reason and a kept
    // file; the other is caught in the middle of converting, with a time left and a pause added
    // below.
    QVector<JobRow> rows{{"/v/a.avi", "00:00:00", "", {JobStatus::Stopped, 0,
                                                          "00:00:36 of 00:01:00 converted, file kept",
                                                          "/out/a.mp4"}},
                         {"/v/b.avi", "00:00:00", "", {JobStatus::Converting, 40, {}, "/out/b.mp4"}}};
    rows[1].state.timeLeft = QStringLiteral("about 5 s left");
    rows[1].state.paused = true;
    const std::optional<QVector<JobRow>> back = JobListStore::FromJson(JobListStore::ToJson(rows));
    // An empty optional means the text could not be read. QVERIFY leaves the test on failure, so
    // the accesses below never touch an empty one.
    QVERIFY(back);
    QCOMPARE(back->at(0).state.status, JobStatus::Stopped);
    QCOMPARE(back->at(0).state.reason, rows[0].state.reason);
    QCOMPARE(back->at(0).state.output, QStringLiteral("/out/a.mp4"));
    // A job saved while converting comes back as interrupted, since nothing is converting it once
    // the list is loaded again. Its time left and pause are dropped with it.
    QCOMPARE(back->at(1).state.status, JobStatus::Interrupted);
    QVERIFY(back->at(1).state.timeLeft.isEmpty());
    QVERIFY(!back->at(1).state.paused);

    // A list saved before rows told how far a stop came still loads.
    const std::optional<QVector<JobRow>> old = JobListStore::FromJson(
        R"({"version":1,"jobs":[{"path":"/v/a.avi","start":"00:00:00","duration":"","status":"stopped"}]})");
    QVERIFY(old && old->size() == 1);
    QCOMPARE(old->at(0).state.status, JobStatus::Stopped);
    // The old entry has no reason key, which must give an empty reason and not make the load fail.
    QVERIFY(old->at(0).state.reason.isEmpty());

    // The file is written when a state changes, not at each step of progress.
    QTemporaryDir dir;
    JobListModel jobs;
    // The job is added before the store starts watching, so the pending save checked below comes
    // from the change of state and not from the add.
    jobs.AddJobFile("/v/a.avi");
    // The store is declared after the folder and the model, so it is destroyed first, while both
    // still exist.
    JobListStore store(dir.filePath("joblist.json"));
    store.watch(&jobs);
    jobs.SetJobState(0, JobState{JobStatus::Converting, 0, {}, {}});
    QVERIFY(store.IsSavePending());
    // Flushing clears the pending save; without it the later check for none pending would see the
    // one from the start of the conversion.
    store.flush();
    JobState progress{JobStatus::Converting, 50, {}, {}};
    progress.timeLeft = QStringLiteral("about 5 s left");
    jobs.SetJobState(0, progress);
    // Pausing leaves the status at converting, so like the step to 50 percent it must not ask for
    // a save.
    progress.paused = true;
    jobs.SetJobState(0, progress);
    QVERIFY(!store.IsSavePending());
    // The status moves from converting to stopped, so a save is due again.
    jobs.SetJobState(0, JobState{JobStatus::Stopped, 0, QStringLiteral("00:00:05 converted"), {}});
    QVERIFY(store.IsSavePending());
}

// The main made here creates a QApplication when the test is built with Qt Widgets, which the
// style and pixmap calls above need. The moc file is included because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_MAIN(TestJobRowText)
#include "tst_jobrowtext.moc"
