/*
 * Drives the job list and the dialogs around it: adding files by dialog, drop and folder scan,
 * removing, ordering, editing times and choosing the output folder. Tests that need a window get
 * one from open, with a program folder of its own, and find the controls by object name. They
 * trigger commands as actions and read the result from the JobListModel. What needs the event
 * loop, such as scans and the deletion of dialogs, is awaited with QTRY macros. init installs
 * hooks that record error texts and answer message boxes, and cleanup removes them.
 */
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "jobs/folderscan.h"
#include "jobs/joblistmodel.h"
#include "jobs/joblistview.h"
#include "jobs/supportedfiles.h"
#include "jobs/tfrmbatchadd.h"
#include "jobs/tfrmdirectory.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Drags the files from the desktop onto target and drops them there.
void dropFiles(QWidget *target, const QStringList &files)
{
    // The list must not be empty, since its first URL also becomes the text. A QVERIFY that fails
    // in here returns from this function only: the calling test is marked as failed but goes on.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    // A line edit accepts dropped text, so this gives a field under the pointer something it could
    // take. The drop test relies on it to show that the files reach the list instead.
    data.setText(urls.first().toString());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &dropped);
    QVERIFY(dropped.isAccepted());
}
} // namespace

// The job list, the "Add Files" dialog, the job edit panel and the output
// folder, driven through the main window as a user would.
class TestJobList : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test, and for each row of a test with data,
    // so recorded texts do not carry over.
    void init();
    void cleanup();

    void supportedFiles_data();
    void supportedFiles();
    void todaysFormats();
    void duplicateTestIsExactAndCaseSensitive();
    void fileDialogFilter();
    void addCommandTakesTheDialogsFilesInOrder();
    void addCommandCancelledAddsNothing();
    void dropsAddFilesWholeAndIgnoreFolders();
    void fifosAndSocketsNeverBecomeJobs();
    void removeRules();
    void clearAll_data();
    void clearAll();
    void clearAllBoxWaitsForNobody_data();
    void clearAllBoxWaitsForNobody();
    void move_data();
    void move();
    void clickOnEmptyPartClearsSelection();
    void hotTrackingSelectsTheRestingRow();
    void popupMenuOnTheList();

    void editPanelOpensAtClickHeight();
    void editPanelStores_data();
    void editPanelStores();
    void durationKeyFilter();
    void incompleteTimeIsRefusedAndEscapeUndoes();
    void editPanelWritesIntoTheJobItShows();
    void editPanelCancelKeepsTheRow();

    void outputFolderChosenAndStored();
    void outputFolderCancelLeavesEverything();
    void outputFolderSameChoiceWritesNothing();

    void addFolderDialogIsModelessAndScans();
    void addFolderDialogCancelAndKeptState();

private:
    // Members are destroyed in reverse order: the main window goes first, then common, and the
    // program folder last, when neither can need it any more. With -> a Window gives the methods
    // of the main window, with a dot its own helpers.
    struct Window {
        TempAppFolder app;
        std::unique_ptr<TfrmCommon> common;
        std::unique_ptr<TfrmMain> main;
        TfrmMain *operator->() const { return main.get(); }
        JobListModel &jobs() const { return *main->jobList(); }
        JobListView *listView() const { return FindControl<JobListView>(main, "jobListView"); }
    };
    std::unique_ptr<Window> open();
    static QStringList paths(const JobListModel &jobs);
    static void addRows(Window &w, const QStringList &names);
    static QPoint rowPoint(Window &w, int row);
    static void clickRow(Window &w, int row, Qt::MouseButton button = Qt::LeftButton);
    static void waitForScan(Window &w);

    QStringList errors_;
    QStringList questions_;
    // What the message box hook returns. A test has to change it before it triggers the command
    // that asks.
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
};

void TestJobList::init()
{
    errors_.clear();
    questions_.clear();
    answer_ = QMessageBox::Ok;
    // Both hooks capture this object, so cleanup has to take them out before it is destroyed.
    SetErrorSink([this](const QString &text) { errors_ << text; });
    SetMessageBoxResponder([this](const QString &text, QMessageBox::StandardButtons) {
        questions_ << text;
        return answer_;
    });
}

void TestJobList::cleanup()
{
    SetErrorSink({});
    SetMessageBoxResponder({});
}

std::unique_ptr<TestJobList::Window> TestJobList::open()
{
    auto w = std::make_unique<Window>();
    // Written before the start, so that the setting is in place when the window is created. Each
    // call gets a new program folder, so what one test stores does not reach another.
    w->app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    StartedMainWindow started = StartMainWindow(w->app);
    w->common = std::move(started.common);
    w->main = std::move(started.main);
    return w;
}

QStringList TestJobList::paths(const JobListModel &jobs)
{
    QStringList out;
    for (const JobRow &row : jobs.rows())
        out << row.path;
    return out;
}

void TestJobList::addRows(Window &w, const QStringList &names)
{
    for (const QString &name : names)
        w->AddJobFile(name);
}

QPoint TestJobList::rowPoint(Window &w, int row)
{
    // The point is in viewport coordinates, the ones the mouse events sent to the viewport need.
    // In those of the tree view it would be off by whatever surrounds the viewport.
    return FindControl<QTreeView>(w.main, "listViewFiles")->visualRect(w.jobs().index(row, 0)).center();
}

void TestJobList::clickRow(Window &w, int row, Qt::MouseButton button)
{
    QTest::mouseClick(FindControl<QTreeView>(w.main, "listViewFiles")->viewport(), button, {}, rowPoint(w, row));
}

void TestJobList::waitForScan(Window &w)
{
    // The macro keeps the event loop turning, which the scan needs to make progress, and gives up
    // after 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!w->folderScanner()->IsRunning(), 10000);
}

// --- the job list ---

void TestJobList::supportedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("added");
    // The files are not created, so a path with nothing behind it is judged by its name alone.
    QTest::newRow("upper case") << "/v/a.AVI" << true;
    QTest::newRow("mixed case") << "/v/a.Mp4" << true;
    // An ending that is the beginning of a listed extension counts, as .mp for .mp2 or .h26 for
    // .h261. The other way round it does not: .mp44 is longer than .mp4 and is refused.
    QTest::newRow("beginning of .mp2") << "/v/clip.mp" << true;
    QTest::newRow("beginning of .3gp") << "/v/clip.3g" << true;
    QTest::newRow("beginning of .h261") << "/v/clip.h26" << true;
    QTest::newRow("in entry 1 only") << "/v/clip.nsv" << true;
    QTest::newRow("no extension") << "/v/clip" << false;
    QTest::newRow("text") << "/v/clip.txt" << false;
    QTest::newRow("longer than listed") << "/v/clip.mp44" << false;
    QTest::newRow("dot in a folder only") << "/v/a.avi/clip" << false;
    QTest::newRow("blanks") << "/v/my clip.mkv" << true;
    QTest::newRow("leading dash") << "/v/-clip.avi" << true;
    QTest::newRow("newline") << "/v/new\nline.avi" << true;
    QTest::newRow("non-ASCII") << "/v/夏天.wmv" << true;
    // The extension is written in full-width letters, which are other characters than the ASCII A,
    // V and I.
    QTest::newRow("non-ASCII letters are not folded") << "/v/clip.ＡＶＩ" << false;
    QTest::newRow("empty") << "" << false;
}

void TestJobList::supportedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, added);
    JobListModel jobs;
    QCOMPARE(jobs.AddJobFile(path), added);
    QCOMPARE(jobs.count(), added ? 1 : 0);
    if (added) {
        QCOMPARE(jobs.row(0).path, path);
        QCOMPARE(jobs.row(0).start, QStringLiteral("00:00:00"));
        // No duration is stored as empty text, not as 00:00:00; the edit panel converts between
        // the two.
        QCOMPARE(jobs.row(0).duration, QString());
    }
}

void TestJobList::duplicateTestIsExactAndCaseSensitive()
{
    JobListModel jobs;
    QVERIFY(jobs.AddJobFile("/v/a.AVI"));
    QVERIFY(jobs.AddJobFile("/v/a.avi"));
    QVERIFY(!jobs.AddJobFile("/v/a.AVI"));
    // The result is the number of rows added. Of the four paths, the second b.avi repeats the
    // first and a.avi is listed already, which leaves 2.
    QCOMPARE(jobs.AddJobFiles({"/v/b.avi", "/v/b.avi", "/v/a.avi", "/v/c.avi"}), 2);
    QCOMPARE(paths(jobs), (QStringList{"/v/a.AVI", "/v/a.avi", "/v/b.avi", "/v/c.avi"}));
    // A removed path can come back; a cleared list takes everything again.
    jobs.RemoveJob(0);
    QVERIFY(!jobs.IsJobListed("/v/a.AVI"));
    QVERIFY(jobs.AddJobFile("/v/a.AVI"));
    jobs.ClearJobs();
    QVERIFY(jobs.AddJobFile("/v/b.avi"));
    QCOMPARE(jobs.count(), 1);

    // The row's tooltip shows a name with markup characters as it stands.
    QVERIFY(jobs.AddJobFile("/v/<b>bold</b> & co.avi"));
    // The tip is read back as HTML. Without escaping, the tags would be taken as markup and the
    // text would come out as "/v/bold & co.avi".
    const QString tip = jobs.data(jobs.index(1, 0), Qt::ToolTipRole).toString();
    QTextDocument shown;
    shown.setHtml(tip);
    QCOMPARE(shown.toPlainText(), QStringLiteral("/v/<b>bold</b> & co.avi"));
}

void TestJobList::fileDialogFilter()
{
    const QStringList entries = JobFileDialogFilter().split(";;");
    // The totals are fixed, so an extension or a group added to the supported files has to be
    // counted here too. The positions below start at 0: at(4) is the fifth entry.
    QCOMPARE(entries.size(), 41);
    QCOMPARE(SupportedExtensions().split(';').size(), 59);
    QCOMPARE(entries.first(),
             "Support files (" + QString(SupportedExtensions()).replace(';', ' ') + ')');
    QCOMPARE(entries.at(4), QStringLiteral("DV Video Files (*.dv *.dif)"));
    QCOMPARE(entries.at(16), QStringLiteral("Raw H264 Files (*.h261 *.h264)"));
    // Two entries are the same, and both have to stay: dropping one would shift the positions of
    // those after it.
    QCOMPARE(entries.at(12), entries.at(19));
    QCOMPARE(entries.at(29), QStringLiteral("Song DV Video (*.mts)"));
    QCOMPARE(entries.at(31), QStringLiteral("All files (*)"));
    for (const char *onlyFirst : {"*.avs", "*.psp", "*.smk", "*.nsv"}) {
        // Starts at 1 to leave out the first entry, which holds all supported extensions. These
        // four must not turn up in any other group.
        for (int i = 1; i < entries.size(); ++i)
            QVERIFY(!entries.at(i).contains(QLatin1String(onlyFirst)));
    }
}

// Formats in wide use today: in the supported list, in a filter group of
// their own after the others, and taken by Add Folder.
void TestJobList::todaysFormats()
{
    const QStringList extensions{"webm", "ts", "m2ts", "mxf", "opus", "flac", "ogv", "oga",
                                 "mka", "wv", "y4m", "ivf", "hevc", "m2v", "3g2"};
    const QStringList entries = JobFileDialogFilter().split(";;");
    for (const QString &extension : extensions) {
        const QString pattern = "*." + extension;
        QVERIFY2(IsSupportedJobFile("/v/clip." + extension.toUpper()), qPrintable(extension));
        // Splitting at blanks and parentheses leaves whole patterns, so the comparison is exact. A
        // plain text search could also find a pattern at the beginning of a longer one.
        QVERIFY(entries.first().split(QRegularExpression("[ ()]")).contains(pattern));
        // Counts from the second entry on, as the first one holds every extension. Exactly one
        // group must have the pattern, so a format listed twice fails as well as one left out.
        const auto groups = std::count_if(entries.begin() + 1, entries.end(), [&](const QString &e) {
            return e.split(QRegularExpression("[ ()]")).contains(pattern);
        });
        QVERIFY2(groups == 1, qPrintable(pattern));
    }

    auto window = open();
    Window &w = *window;
    QTemporaryDir dir;
    QStringList expected;
    for (const QString &extension : extensions) {
        const QString file = dir.filePath("clip." + extension);
        WriteFileBytes(file, "x");
        expected << file;
    }
    WriteFileBytes(dir.filePath("notes.txt"), "x");
    // The pattern lets notes.txt through as well; it is the job list that refuses it.
    w->AddJobFolder(dir.path(), false, "*");
    waitForScan(w);
    // The scan tells names in an order that ignores case, so the expected list is sorted by the
    // same rule.
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(paths(w.jobs()), expected);
}

void TestJobList::addCommandTakesTheDialogsFilesInOrder()
{
    auto window = open();
    Window &w = *window;
    QTemporaryDir dir;
    for (const char *name : {"a.avi", "b.mkv", "c.avi", "d.txt"})
        WriteFileBytes(dir.filePath(name), "x");
    // A FIFO named like a video is no job: the engine would block on it.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo.avi")).constData(), 0600), 0);
    // Listed before the dialog opens, so the a.avi chosen there is a duplicate and keeps its first
    // place.
    w->AddJobFile(dir.filePath("a.avi"));
    // The dialog is open once the command returns: nothing waits for it.
    FindControl<QAction>(w.main, "ActionFileAdd")->trigger();
    auto *dialog = FindControl<QFileDialog>(w.main, "JobFileDialog");
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Open video files"));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(dialog->nameFilters().size(), 41);
    QCOMPARE(dialog->selectedNameFilter(), dialog->nameFilters().first());
    // The names typed next are relative to this folder.
    dialog->setDirectory(dir.path());
    // Quoted names in the name field of Qt's own file dialog choose several files in a given
    // order. Of these five, a.avi is a duplicate, fifo.avi is not a regular file and d.txt is not
    // supported, so c.avi and b.mkv are added, in that order.
    dialog->findChild<QLineEdit *>("fileNameEdit")->setText(R"("c.avi" "a.avi" "fifo.avi" "d.txt" "b.mkv")");
    // QFileDialog declares accept as protected. Through QDialog it is public, and as it is
    // virtual, the version of the file dialog still runs.
    static_cast<QDialog *>(dialog)->accept();
    QCOMPARE(paths(w.jobs()), (QStringList{dir.filePath("a.avi"), dir.filePath("c.avi"),
                                            dir.filePath("b.mkv")}));
    // An answered dialog goes.
    QTRY_VERIFY(!w.main->findChild<QFileDialog *>("JobFileDialog"));
}

void TestJobList::addCommandCancelledAddsNothing()
{
    auto window = open();
    Window &w = *window;
    FindControl<QAction>(w.main, "ActionFileAdd")->trigger();
    FindControl<QFileDialog>(w.main, "JobFileDialog")->reject();
    QCOMPARE(w.jobs().count(), 0);
    // The dialog is deleted from the event loop, not within reject, so its end has to be awaited.
    QTRY_VERIFY(!w.main->findChild<QFileDialog *>("JobFileDialog"));
}

void TestJobList::dropsAddFilesWholeAndIgnoreFolders()
{
    auto window = open();
    Window &w = *window;
    QTemporaryDir dir;
    // A path far beyond 254 characters.
    const QString longName = QString(200, 'd') + '/' + QString(150, 'x') + ".avi";
    // The long name has 200 + 1 + 150 + 4 = 355 characters even without the temporary folder in
    // front, while each part stays below the usual limit of 255 for a single name.
    for (const QString &name : {QStringLiteral("one.avi"), QStringLiteral("two.mp3"), longName})
        WriteFileBytes(dir.filePath(name), "x");
    QDir(dir.path()).mkdir("folder");
    QDir(dir.path()).mkdir("folder.mkv");

    const auto drop = [&](QWidget *target, const QStringList &names) {
        QStringList files;
        for (const QString &name : names)
            files << dir.filePath(name);
        dropFiles(target, files);
    };
    // The folder has no supported name and the second one.avi is a duplicate, which leaves two
    // jobs from four paths.
    drop(w.main.get(), {"one.avi", "folder", "two.mp3", "one.avi"});
    QCOMPARE(paths(w.jobs()), (QStringList{dir.filePath("one.avi"), dir.filePath("two.mp3")}));
    // Over a field that takes text the files still reach the list.
    QLineEdit *field = FindControl<QComboBox>(w.main, "comboBoxVideoBitrate")->lineEdit();
    const QString before = field->text();
    // two.mp3 is listed already, so only the long path is new and the count goes from 2 to 3.
    drop(field, {longName, "two.mp3"});
    QCOMPARE(field->text(), before);
    QCOMPARE(w.jobs().count(), 3);
    QCOMPARE(w.jobs().row(2).path, dir.filePath(longName));
    // A folder is refused unless its own name looks supported.
    drop(w.main.get(), {"folder.mkv"});
    QCOMPARE(w.jobs().row(3).path, dir.filePath("folder.mkv"));
}

void TestJobList::fifosAndSocketsNeverBecomeJobs()
{
    auto window = open();
    Window &w = *window;
    QTemporaryDir dir;
    const auto path = [&](const char *f) { return QDir::toNativeSeparators(dir.filePath(f)); };
    WriteFileBytes(dir.filePath("clip.avi"), "x");
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo.avi")).constData(), 0600), 0);
    // A link to a FIFO must be judged by what it leads to, since opening it would open the FIFO.
    QVERIFY(QFile::link(dir.filePath("fifo.avi"), dir.filePath("link-to-fifo.mp4")));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // qstrncpy always writes a closing zero byte within the given size. A path too long for
    // sun_path would be cut, so this test relies on a short path for the temporary folder.
    qstrncpy(address.sun_path, QFile::encodeName(dir.filePath("socket.mkv")).constData(),
             sizeof address.sun_path);
    // Binding is what creates the socket's file. Closing the descriptor does not remove it, so the
    // file is there for the whole test and goes with the temporary folder.
    QCOMPARE(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const auto closeSocket = qScopeGuard([sock] { ::close(sock); });

    // Adding the folder: the FIFO would block the engine's read, so only the
    // regular file is a job.
    w->AddJobFolder(dir.path(), false, "*");
    waitForScan(w);
    QCOMPARE(paths(w.jobs()), QStringList{path("clip.avi")});
    // Dropped or picked in the file dialog: the same rule.
    w.jobs().ClearJobs();
    // clip.avi comes last, to show that the refused files do not stop the rest of the drop.
    dropFiles(w.main.get(), {path("fifo.avi"), path("link-to-fifo.mp4"), path("socket.mkv"), path("clip.avi")});
    QCOMPARE(paths(w.jobs()), QStringList{path("clip.avi")});
    // The other files are passed over without a message.
    QVERIFY(errors_.isEmpty());
}

void TestJobList::removeRules()
{
    auto window = open();
    Window &w = *window;
    addRows(w, {"/v/a.avi", "/v/b.avi", "/v/c.avi"});
    FindControl<QAction>(w.main, "ActionFileDelete")->trigger(); // nothing selected
    QCOMPARE(w.jobs().count(), 3);
    w.listView()->SelectRow(1);
    FindControl<QAction>(w.main, "ActionFileDelete")->trigger();
    QCOMPARE(paths(w.jobs()), (QStringList{"/v/a.avi", "/v/c.avi"}));
    // Removing a job leaves nothing selected instead of moving on to the next row. The second
    // Delete therefore finds no selection and the count stays at 2.
    QCOMPARE(w.listView()->SelectedRow(), -1);
    FindControl<QAction>(w.main, "ActionFileDelete")->trigger();
    QCOMPARE(w.jobs().count(), 2);
    w.listView()->SelectRow(1);
    FindControl<QAction>(w.main, "ActionFileDelete")->trigger();
    w.listView()->SelectRow(0);
    FindControl<QAction>(w.main, "ActionFileDelete")->trigger();
    QCOMPARE(w.jobs().count(), 0);
    QCOMPARE(w.listView()->SelectedRow(), -1);
}

void TestJobList::clearAll_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("OK") << 2 << QMessageBox::Ok << 0;
    QTest::newRow("Cancel") << 2 << QMessageBox::Cancel << 2;
    QTest::newRow("empty list still asks") << 0 << QMessageBox::Ok << 0;
}

void TestJobList::clearAll()
{
    QFETCH(int, rows);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, left);
    auto window = open();
    Window &w = *window;
    for (int i = 0; i < rows; ++i)
        w->AddJobFile(QStringLiteral("/v/%1.avi").arg(i));
    // Has to be set before the trigger, because the hook answers while the command runs.
    answer_ = answer;
    FindControl<QAction>(w.main, "ActionFileClearAll")->trigger();
    // Comparing the whole list also shows that the question came exactly once, even for an empty
    // job list.
    QCOMPARE(questions_, QStringList{QStringLiteral("Remove all files from the list?")});
    QCOMPARE(w.jobs().count(), left);
}

void TestJobList::clearAllBoxWaitsForNobody_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("OK") << QMessageBox::Ok << 0;
    QTest::newRow("Cancel") << QMessageBox::Cancel << 2;
}

void TestJobList::clearAllBoxWaitsForNobody()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, left);
    auto window = open();
    Window &w = *window;
    addRows(w, {"/v/a.avi", "/v/b.avi"});
    SetMessageBoxResponder({}); // a real box this time
    // A box waiting in a loop of its own would be closed here, so that the
    // checks below fail instead of hanging.
    bool returned = false;
    // The timer can fire only while an event loop runs. If the command waited in a loop of its
    // own, that would be before returned is set, and the box would be rejected. Otherwise it fires
    // during the wait further down, finds returned true and does nothing.
    QTimer::singleShot(0, w.main.get(), [&] {
        if (auto *box = w.main->findChild<QMessageBox *>(); box && !returned)
            box->reject();
    });
    FindControl<QAction>(w.main, "ActionFileClearAll")->trigger();
    returned = true;
    auto *box = w.main->findChild<QMessageBox *>();
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("Remove all files from the list?"));
    // The window's events go on while the question is open.
    const auto ran = AfterQueuedCalls();
    QTRY_VERIFY(*ran);
    QVERIFY(box->isVisible());
    QCOMPARE(w.jobs().count(), 2);
    // The answer takes effect within the click, so the count is checked at once. Only the deletion
    // of the box has to wait for the event loop.
    box->button(answer)->click();
    QCOMPARE(w.jobs().count(), left);
    QTRY_VERIFY(!w.main->findChild<QMessageBox *>());
}

void TestJobList::move_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("up from the first") << 0 << -1 << "abc" << 0;
    QTest::newRow("down from the last") << 2 << +1 << "abc" << 2;
    // Rows count from 0. b at row 1 changes places with a, which gives bac, and the selection goes
    // to row 0 with it.
    QTest::newRow("second up") << 1 << -1 << "bac" << 0;
    QTest::newRow("second down") << 1 << +1 << "acb" << 2;
    QTest::newRow("first down") << 0 << +1 << "bac" << 1;
    QTest::newRow("nothing selected") << -1 << -1 << "abc" << -1;
}

void TestJobList::move()
{
    QFETCH(int, selected);
    QFETCH(int, step);
    QFETCH(QString, order);
    QFETCH(int, selectedAfter);
    auto window = open();
    Window &w = *window;
    addRows(w, {"/v/a.avi", "/v/b.avi", "/v/c.avi"});
    // a and b get times of their own and c keeps the defaults, so values left behind in a row
    // would be noticed.
    w.jobs().SetJobTimes(0, "00:00:01", "00:00:11");
    w.jobs().SetJobTimes(1, "00:00:02", "");
    // For -1 the selection stays as it is in a new window, where nothing is selected.
    if (selected >= 0)
        w.listView()->SelectRow(selected);
    (step < 0 ? FindControl<QAction>(w.main, "ActionFileMoveUp") : FindControl<QAction>(w.main, "ActionFileMoveDown"))->trigger();
    QString got;
    for (const JobRow &row : w.jobs().rows()) {
        // Character 3 of "/v/a.avi" is the letter of the job, so the three rows add up to a text
        // such as bac.
        got += row.path.at(3);
        // The times travel with their job.
        const QString expected = row.path == "/v/a.avi" ? "00:00:01|00:00:11"
                                 : row.path == "/v/b.avi" ? "00:00:02|" : "00:00:00|";
        QCOMPARE(row.start + '|' + row.duration, expected);
    }
    QCOMPARE(got, order);
    QCOMPARE(w.listView()->SelectedRow(), selectedAfter);
    // The current index of the tree has to follow as well, since keyboard navigation starts from
    // it.
    if (selectedAfter >= 0)
        QCOMPARE(FindControl<QTreeView>(w.main, "listViewFiles")->currentIndex().row(), selectedAfter);
}

void TestJobList::clickOnEmptyPartClearsSelection()
{
    auto window = open();
    Window &w = *window;
    addRows(w, {"/v/a.avi", "/v/b.avi"});
    clickRow(w, 1);
    QCOMPARE(w.listView()->SelectedRow(), 1);
    // Five pixels above the lower edge of the viewport, below the two rows. The check that follows
    // makes sure of it, as a click on a row would prove nothing here.
    const QPoint empty(20, FindControl<QTreeView>(w.main, "listViewFiles")->viewport()->height() - 5);
    QVERIFY(!FindControl<QTreeView>(w.main, "listViewFiles")->indexAt(empty).isValid());
    QTest::mouseClick(FindControl<QTreeView>(w.main, "listViewFiles")->viewport(), Qt::LeftButton, {}, empty);
    QCOMPARE(w.listView()->SelectedRow(), -1);
}

void TestJobList::hotTrackingSelectsTheRestingRow()
{
    auto window = open();
    Window &w = *window;
    addRows(w, {"/v/a.avi", "/v/b.avi", "/v/c.avi"});
    w.listView()->SelectRow(0);
    // One move and then none: the selection follows once the pointer has rested on the row.
    QTest::mouseMove(FindControl<QTreeView>(w.main, "listViewFiles")->viewport(), rowPoint(w, 2));
    QCOMPARE(w.listView()->SelectedRow(), 0); // not before the hover time
    // The 3 seconds are a limit for slow machines; the hover time itself is kHoverTimeMs.
    QTRY_COMPARE_WITH_TIMEOUT(w.listView()->SelectedRow(), 2, 3000);
    // A disabled list (during a run) is left alone.
    FindControl<QTreeView>(w.main, "listViewFiles")->setEnabled(false);
    QTest::mouseMove(FindControl<QTreeView>(w.main, "listViewFiles")->viewport(), rowPoint(w, 1));
    // What must not happen is bound to the hover time itself, and a disabled
    // list may not even start its timer: there is no event to wait on.
    QTest::qWait(JobListView::kHoverTimeMs * 2);
    QCOMPARE(w.listView()->SelectedRow(), 2);
}

void TestJobList::popupMenuOnTheList()
{
    auto window = open();
    Window &w = *window;
    // Sent by hand, in place of the right click that would make the tree view send it.
    emit FindControl<QTreeView>(w.main, "listViewFiles")->customContextMenuRequested(QPoint(10, 10));
    QTRY_VERIFY(FindControl<QMenu>(w.main, "popupMenuFiles")->isVisible());
    // An open popup menu keeps the mouse to itself, so it is closed before the test ends.
    FindControl<QMenu>(w.main, "popupMenuFiles")->hide();
}

// --- the job edit panel ---

void TestJobList::editPanelOpensAtClickHeight()
{
    auto window = open();
    Window &w = *window;
    addRows(w, {"/v/a.avi", "/v/b c.avi"});
    w.jobs().SetJobTimes(1, "00:00:05", "");
    QGroupBox *panel = FindControl<QGroupBox>(w.main, "GroupBoxEditItem");
    // Taken before the panel is first shown, because opening it may change its height in the
    // window but not its left edge.
    const int left = panel->x();

    clickRow(w, 1, Qt::RightButton); // selects, but opens nothing
    QVERIFY(!panel->isVisible());
    clickRow(w, 1);
    QVERIFY(panel->isVisible());
    // The centre of the row is known in viewport coordinates. mapTo turns it into those of the
    // tree view, and adding the tree's own y gives the height at which the top of the panel must
    // be.
    const QPoint inList = FindControl<QTreeView>(w.main, "listViewFiles")->viewport()->mapTo(FindControl<QTreeView>(w.main, "listViewFiles"), rowPoint(w, 1));
    QCOMPARE(panel->pos(), QPoint(left, FindControl<QTreeView>(w.main, "listViewFiles")->y() + inList.y()));
    QCOMPARE(FindControl<QLabel>(w.main, "LabelEditItemFileName")->text(), QStringLiteral("/v/b c.avi"));
    QCOMPARE(FindControl<QLineEdit>(w.main, "MaskEditFileStartTime")->text(), QStringLiteral("00:00:05"));
    // The job has no duration, which is stored as empty text but shown as zeros.
    QCOMPARE(FindControl<QLineEdit>(w.main, "MaskEditItemFileDuration")->text(), QStringLiteral("00:00:00"));
    // Over the controls below the list, not under them.
    QCOMPARE(w->centralWidget()->childAt(panel->geometry().center()) != FindControl<QGroupBox>(w.main, "groupBoxButtons"), true);

    // Another click refills and moves it.
    clickRow(w, 0);
    QCOMPARE(FindControl<QLabel>(w.main, "LabelEditItemFileName")->text(), QStringLiteral("/v/a.avi"));
    QCOMPARE(FindControl<QLineEdit>(w.main, "MaskEditFileStartTime")->text(), QStringLiteral("00:00:00"));
    // Row 0 lies above row 1, so the panel must now be higher than after the first click.
    QVERIFY(panel->y() < FindControl<QTreeView>(w.main, "listViewFiles")->y() + inList.y());
    FindControl<QPushButton>(w.main, "ButtonEditItemCancel")->click();

    // A click on the empty part clears the selection and opens nothing.
    QTest::mouseClick(FindControl<QTreeView>(w.main, "listViewFiles")->viewport(), Qt::LeftButton, {},
                      QPoint(20, FindControl<QTreeView>(w.main, "listViewFiles")->viewport()->height() - 5));
    QVERIFY(!panel->isVisible());
}

void TestJobList::editPanelStores_data()
{
    QTest::addColumn<QString>("storedDuration");
    QTest::addColumn<QString>("startKeys");
    QTest::addColumn<QString>("durationKeys");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("duration");
    // Keys are typed from the field's first place; "<" is Backspace.
    QTest::newRow("unchanged") << "" << "" << "" << "00:00:00" << "";
    QTest::newRow("a duration") << "" << "" << "000130" << "00:00:00" << "00:01:30";
    // All zeros are stored as no duration, the reverse of how an empty one is shown.
    QTest::newRow("back to none") << "00:01:30" << "" << "000000" << "00:00:00" << "";
    QTest::newRow("shown as stored") << "00:01:30" << "" << "" << "00:00:00" << "00:01:30";
    // The 0 goes into the first place and Backspace empties it again. The text of the field leaves
    // empty places out and becomes 0:00:00, which is not 00:00:00 and is therefore stored as it
    // stands.
    QTest::newRow("first hour digit left blank") << "" << "" << "0<" << "00:00:00" << "0:00:00";
    QTest::newRow("start time") << "" << "010203" << "" << "01:02:03" << "";
    // The fields ask for digits, not for a real time, so even 99 minutes and 99 seconds pass.
    QTest::newRow("no range check") << "" << "999999" << "999999" << "99:99:99" << "99:99:99";
    QTest::newRow("h:mm:ss kept") << "1:00:00" << "" << "" << "00:00:00" << "1:00:00";
}

void TestJobList::editPanelStores()
{
    QFETCH(QString, storedDuration);
    QFETCH(QString, startKeys);
    QFETCH(QString, durationKeys);
    QFETCH(QString, start);
    QFETCH(QString, duration);
    auto window = open();
    Window &w = *window;
    addRows(w, {"/v/a.avi"});
    w.jobs().SetJobTimes(0, "00:00:00", storedDuration);
    clickRow(w, 0);
    // In a field with a mask, a digit replaces the one at the cursor, and the cursor steps over
    // the colons. "000130" typed from position 0 therefore gives 00:01:30.
    const auto type = [](QLineEdit *field, const QString &keys) {
        field->setFocus();
        field->setCursorPosition(0);
        for (const QChar key : keys) {
            if (key == u'<')
                QTest::keyClick(field, Qt::Key_Backspace);
            else
                QTest::keyClicks(field, QString(key));
        }
    };
    type(FindControl<QLineEdit>(w.main, "MaskEditFileStartTime"), startKeys);
    type(FindControl<QLineEdit>(w.main, "MaskEditItemFileDuration"), durationKeys);
    FindControl<QPushButton>(w.main, "ButtonEditItemOK")->click();
    QVERIFY(errors_.isEmpty());
    QVERIFY(!FindControl<QGroupBox>(w.main, "GroupBoxEditItem")->isVisible());
    QCOMPARE(w.jobs().row(0).start, start);
    QCOMPARE(w.jobs().row(0).duration, duration);
}

void TestJobList::durationKeyFilter()
{
    auto window = open();
    Window &w = *window;
    addRows(w, {"/v/a.avi"});
    clickRow(w, 0);
    QLineEdit *duration = FindControl<QLineEdit>(w.main, "MaskEditItemFileDuration");
    duration->setFocus();
    duration->setCursorPosition(0);
    // The letters, the blank and the dash are dropped without moving the cursor, so 1 and 2 land
    // in the first two places.
    QTest::keyClicks(duration, "a1 x-2");
    QCOMPARE(duration->displayText(), QStringLiteral("12:00:00"));
    QTest::keyClick(duration, Qt::Key_Backspace);
    // displayText shows an empty place as an underscore, where text would leave it out.
    QCOMPARE(duration->displayText(), QStringLiteral("1_:00:00"));
    // The start field has no filter; its mask alone refuses letters.
    QLineEdit *start = FindControl<QLineEdit>(w.main, "MaskEditFileStartTime");
    start->setFocus();
    start->setCursorPosition(0);
    QTest::keyClicks(start, "a3");
    QCOMPARE(start->displayText(), QStringLiteral("30:00:00"));
}

void TestJobList::incompleteTimeIsRefusedAndEscapeUndoes()
{
    auto window = open();
    Window &w = *window;
    addRows(w, {"/v/a.avi"});
    w.jobs().SetJobTimes(0, "00:00:07", "");
    clickRow(w, 0);
    QLineEdit *start = FindControl<QLineEdit>(w.main, "MaskEditFileStartTime");
    start->setFocus();
    // Position 4 lies between the two minute digits, so Backspace empties the first of them and
    // the field shows 00:_0:07.
    start->setCursorPosition(4);
    QTest::keyClick(start, Qt::Key_Backspace); // a minute digit emptied
    FindControl<QPushButton>(w.main, "ButtonEditItemOK")->click();
    QCOMPARE(errors_, QStringList{"Please complete the time as h:mm:ss, or press Esc to undo the change."});
    // The panel stays open for the correction, and the job keeps its old time until the entry is
    // complete.
    QVERIFY(FindControl<QGroupBox>(w.main, "GroupBoxEditItem")->isVisible());
    QCOMPARE(w.jobs().row(0).start, QStringLiteral("00:00:07"));
    // Escape brings back the stored time and leaves the panel open, so the next OK closes it
    // without a second message.
    QTest::keyClick(start, Qt::Key_Escape);
    QCOMPARE(start->displayText(), QStringLiteral("00:00:07"));
    FindControl<QPushButton>(w.main, "ButtonEditItemOK")->click();
    QCOMPARE(errors_.size(), 1);
    QVERIFY(!FindControl<QGroupBox>(w.main, "GroupBoxEditItem")->isVisible());
}

void TestJobList::editPanelWritesIntoTheJobItShows()
{
    auto window = open();
    Window &w = *window;
    addRows(w, {"/v/a.avi", "/v/b.avi", "/v/c.avi"});
    const auto store = [&](const QString &duration) {
        FindControl<QLineEdit>(w.main, "MaskEditItemFileDuration")->setText(duration);
        FindControl<QPushButton>(w.main, "ButtonEditItemOK")->click();
    };
    // The job moves while the panel is open: its values follow it.
    clickRow(w, 0);
    // The click that opened the panel also selected a.avi, so it is the job that moves, from row 0
    // to row 1. The order is b, a, c from here on.
    FindControl<QAction>(w.main, "ActionFileMoveDown")->trigger();
    store("00:00:10");
    QCOMPARE(w.jobs().row(1).path, QStringLiteral("/v/a.avi"));
    QCOMPARE(w.jobs().row(1).duration, QStringLiteral("00:00:10"));
    // The pointer rests on another row, which hot tracking selects: the
    // panel still writes into the job it shows.
    clickRow(w, 2);
    QTest::mouseMove(FindControl<QTreeView>(w.main, "listViewFiles")->viewport(), rowPoint(w, 0));
    QTRY_COMPARE_WITH_TIMEOUT(w.listView()->SelectedRow(), 0, 3000);
    // Row 0 is selected by now, but the panel was opened for c.avi in row 2, and that is where the
    // value belongs.
    store("00:00:20");
    QCOMPARE(w.jobs().row(2).duration, QStringLiteral("00:00:20"));
    QCOMPARE(w.jobs().row(0).duration, QString());
    // The job is removed meanwhile: OK only closes the panel.
    clickRow(w, 1);
    // Removes a.avi, which has been in row 1 since the move above. c.avi takes over its row
    // number, so a panel that remembered only the number would write into the wrong job.
    FindControl<QAction>(w.main, "ActionFileDelete")->trigger();
    store("00:00:30");
    QVERIFY(!FindControl<QGroupBox>(w.main, "GroupBoxEditItem")->isVisible());
    for (const JobRow &row : w.jobs().rows())
        QVERIFY(row.duration != QStringLiteral("00:00:30"));
    QVERIFY(errors_.isEmpty());
}

void TestJobList::editPanelCancelKeepsTheRow()
{
    auto window = open();
    Window &w = *window;
    addRows(w, {"/v/a.avi"});
    w.jobs().SetJobTimes(0, "00:00:03", "00:00:04");
    clickRow(w, 0);
    // A complete time, so nothing but Cancel can be the reason that it is not stored.
    FindControl<QLineEdit>(w.main, "MaskEditFileStartTime")->setText("11:11:11");
    FindControl<QPushButton>(w.main, "ButtonEditItemCancel")->click();
    QVERIFY(!FindControl<QGroupBox>(w.main, "GroupBoxEditItem")->isVisible());
    QCOMPARE(w.jobs().row(0).start, QStringLiteral("00:00:03"));
    QCOMPARE(w.jobs().row(0).duration, QStringLiteral("00:00:04"));
}

// --- the output folder ---

void TestJobList::outputFolderChosenAndStored()
{
    auto window = open();
    Window &w = *window;
    QTemporaryDir target;
    QDir(target.path()).mkdir("with blank");
    const QString folder = QDir::toNativeSeparators(target.filePath("with blank"));
    FindControl<QAction>(w.main, "ActionSetDirectory")->trigger();
    TFrmDirectory *dialog = FindControl<TFrmDirectory>(w.main, "FrmDirectory");
    QVERIFY(dialog->isVisible());
    // Either kind of modality will do, as both block the main window while the dialog is open.
    QVERIFY(dialog->isModal() || dialog->windowModality() != Qt::NonModal);
    // It starts at the folder in use.
    QCOMPARE(dialog->SelectedFolder(), FindControl<QLineEdit>(w.main, "editOutputFolder")->text());
    QVERIFY(dialog->SelectFolder(folder));
    dialog->ButtonOKClick();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(FindControl<QLineEdit>(w.main, "editOutputFolder")->text(), folder);
    // Read through a new IniFile, so the folder must have reached the file and not just the field.
    QCOMPARE(IniFile(w.app.file("config.ini")).ReadString(u"setting", u"outputFolder", {}), folder);
    // The root keeps its separator.
    FindControl<QAction>(w.main, "ActionSetDirectory")->trigger();
    QCOMPARE(dialog->SelectedFolder(), folder); // the tree kept its choice
    QVERIFY(dialog->SelectFolder(QDir::rootPath()));
    dialog->ButtonOKClick();
    QCOMPARE(FindControl<QLineEdit>(w.main, "editOutputFolder")->text(), QDir::toNativeSeparators(QDir::rootPath()));
}

void TestJobList::outputFolderCancelLeavesEverything()
{
    auto window = open();
    Window &w = *window;
    QTemporaryDir other;
    const QString shown = FindControl<QLineEdit>(w.main, "editOutputFolder")->text();
    // The whole file is kept for comparison, so a change to any setting would show.
    const QByteArray config = w.app.config();
    TFrmDirectory *dialog = FindControl<TFrmDirectory>(w.main, "FrmDirectory");
    for (int way = 0; way < 3; ++way) {
        FindControl<QAction>(w.main, "ActionSetDirectory")->trigger();
        QVERIFY(dialog->SelectFolder(other.path()));
        // The Cancel button, the Escape key and closing the window have to mean the same.
        if (way == 0)
            dialog->ButtonCancelClick();
        else if (way == 1)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
        QVERIFY(!dialog->isVisible());
        // SelectFolder has changed the tree, but only a folder confirmed with OK may count as
        // chosen.
        QCOMPARE(dialog->ChosenFolder(), QString());
        QCOMPARE(FindControl<QLineEdit>(w.main, "editOutputFolder")->text(), shown);
        QCOMPARE(w.app.config(), config);
    }
}

void TestJobList::outputFolderSameChoiceWritesNothing()
{
    auto window = open();
    Window &w = *window;
    QTemporaryDir folder;
    // Makes the folder chosen below the one already in use, without going through the dialog.
    FindControl<QLineEdit>(w.main, "editOutputFolder")->setText(QDir::toNativeSeparators(folder.path()));
    // Anything written now would put the key back.
    w.app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    FindControl<QAction>(w.main, "ActionSetDirectory")->trigger();
    QVERIFY(FindControl<TFrmDirectory>(w.main, "FrmDirectory")->SelectFolder(folder.path()));
    FindControl<TFrmDirectory>(w.main, "FrmDirectory")->ButtonOKClick();
    QCOMPARE(w.app.config(), QByteArray("[setting]\ndisplayHelpDialog=0\n"));
}

// --- the "Add Files" dialog ---

void TestJobList::addFolderDialogIsModelessAndScans()
{
    auto window = open();
    Window &w = *window;
    QTemporaryDir dir;
    // sub and sub.avi both hold an AVI file, but only the second has a name that fits the pattern
    // used below.
    for (const char *f : {"b.avi", "a.mkv", "x.txt", "sub/c.avi", "sub.avi/d.avi"})
        WriteFileBytes(dir.filePath(f), "x");
    TFrmBatchAdd *dialog = FindControl<TFrmBatchAdd>(w.main, "FrmBatchAdd");
    auto *extension = dialog->findChild<QLineEdit *>("editExt");
    auto *subFolders = dialog->findChild<QCheckBox *>("checkBoxIsSubDirectorie");
    FindControl<QAction>(w.main, "ActionFileBatchAdd")->trigger();
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QVERIFY(w->isEnabled());
    QCOMPARE(extension->text(), QStringLiteral("*"));
    QVERIFY(!subFolders->isChecked());
    // The keyboard goes from the tree through the options to the buttons.
    auto *tree = dialog->findChild<QTreeView *>("ShellTreeView");
    QWidgetList tabOrder{tree};
    // The focus chain is a ring through the widgets of the window, including those that Tab passes
    // over. The walk ends when it is back at the tree and keeps the widgets that have TabFocus.
    for (QWidget *next = tree->nextInFocusChain(); next != tree; next = next->nextInFocusChain()) {
        if (next->focusPolicy() & Qt::TabFocus)
            tabOrder << next;
    }
    QCOMPARE(tabOrder, (QWidgetList{tree, subFolders, extension, dialog->findChild<QPushButton *>("buttonOK"),
                                    dialog->findChild<QPushButton *>("buttonCancel")}));

    QVERIFY(dialog->SelectFolder(dir.path()));
    // The blanks have to be trimmed, or the pattern would fit none of the files here.
    extension->setText(" avi ");
    subFolders->setChecked(true);
    dialog->findChild<QPushButton *>("buttonOK")->click();
    QVERIFY(!dialog->isVisible());
    waitForScan(w);
    const auto path = [&](const char *f) { return QDir::toNativeSeparators(dir.filePath(f)); };
    // sub/c.avi is missing because sub does not fit *.avi and is not entered. sub.avi fits, so its
    // contents are listed in its place.
    QCOMPARE(paths(w.jobs()), (QStringList{path("b.avi"), path("sub.avi/d.avi")}));

    // An empty extension is any; what is listed already stays once.
    FindControl<QAction>(w.main, "ActionFileBatchAdd")->trigger();
    extension->clear();
    subFolders->setChecked(false);
    dialog->findChild<QPushButton *>("buttonOK")->click();
    waitForScan(w);
    // Of the five entries at the top, b.avi is a duplicate, and x.txt and sub are not supported.
    // a.mkv and the folder sub.avi, which counts by its name when it is not entered, come after
    // the rows of the first scan.
    QCOMPARE(paths(w.jobs()), (QStringList{path("b.avi"), path("sub.avi/d.avi"), path("a.mkv"),
                                            path("sub.avi")}));
    QVERIFY(errors_.isEmpty());
}

void TestJobList::addFolderDialogCancelAndKeptState()
{
    auto window = open();
    Window &w = *window;
    QTemporaryDir dir;
    WriteFileBytes(dir.filePath("a.avi"), "x");
    TFrmBatchAdd *dialog = FindControl<TFrmBatchAdd>(w.main, "FrmBatchAdd");
    auto *extension = dialog->findChild<QLineEdit *>("editExt");
    auto *subFolders = dialog->findChild<QCheckBox *>("checkBoxIsSubDirectorie");
    FindControl<QAction>(w.main, "ActionFileBatchAdd")->trigger();
    QVERIFY(dialog->SelectFolder(dir.path()));
    extension->setText("mkv");
    subFolders->setChecked(true);
    dialog->findChild<QPushButton *>("buttonCancel")->click();
    QVERIFY(!dialog->isVisible());
    QVERIFY(!w->folderScanner()->IsRunning());
    // A scan begun by mistake would work from the event loop, so queued calls get their turn
    // before the list is checked.
    const auto queued = AfterQueuedCalls();
    QTRY_VERIFY(*queued);
    QCOMPARE(w.jobs().count(), 0);
    FindControl<QAction>(w.main, "ActionFileBatchAdd")->trigger();
    // Cancel drops the request but not the entries: the reopened dialog has the folder, extension
    // and check mark as they were left.
    QCOMPARE(dialog->SelectedFolder(), QDir::toNativeSeparators(dir.path()));
    QCOMPARE(extension->text(), QStringLiteral("mkv"));
    QVERIFY(subFolders->isChecked());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(w.jobs().count(), 0);
}

// Widgets need a QApplication, which this macro creates. The moc output comes last because it
// needs the class above, whose Q_OBJECT stands in a .cpp file.
QTEST_MAIN(TestJobList)
#include "tst_joblist.moc"
