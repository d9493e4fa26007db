// The job list's rows in the real main window: the columns fit the list, a
// converting row shows its percentage, and the pop-up menu's Open, Show in
// Folder and Retry apply to the row clicked on.
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "conversion/consolerunner.h"
#include "conversion/conversionsession.h"
#include "jobs/joblistmodel.h"
#include "jobs/joblistview.h"
#include "protocol/enginefiles.h"
#include "support/testsupport.h"
#include "support/urlrecorder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <memory>

class TestJobRowMenu : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void columnsFitAndARowShowsItsPercentage();
    void popupEntriesApplyToTheClickedRow();

private:
    void start();
    QString addJob(const QString &name, const QByteArray &script);
    void waitForRunEnd();
    // Opens the list's pop-up menu on a row, as a right click does.
    QMenu *popupOn(int row);
    QAction *action(const char *name) const { return FindControl<QAction>(main_, name); }
    QTreeView *list() const { return FindControl<QTreeView>(main_, "listViewFiles"); }

    std::unique_ptr<TempAppFolder> app_;
    std::unique_ptr<TfrmCommon> common_;
    std::unique_ptr<TfrmMain> main_;
    QStringList errors_;
    UrlRecorder urls_;
};

void TestJobRowMenu::init()
{
    errors_.clear();
    urls_.opened.clear();
    SetMessageBoxResponder([](const QString &, QMessageBox::StandardButtons) { return QMessageBox::No; });
    SetErrorSink([this](const QString &text) { errors_ << text; });
}

void TestJobRowMenu::cleanup()
{
    main_.reset();
    common_.reset();
    app_.reset();
    SetMessageBoxResponder({});
    SetErrorSink({});
}

void TestJobRowMenu::start()
{
    app_ = std::make_unique<TempAppFolder>();
    QFile::copy(QStringLiteral(FAKE_ENGINE), app_->file(kEngineFileName));
    QDir().mkpath(app_->file("out"));
    app_->writeConfig("[setting]\ndisplayHelpDialog=0\noutputFolder=" + app_->file("out").toUtf8() + "\n");
    StartedMainWindow started = StartMainWindow(*app_);
    common_ = std::move(started.common);
    main_ = std::move(started.main);
    QVERIFY(main_->FirstPaintDone());
}

QString TestJobRowMenu::addJob(const QString &name, const QByteArray &script)
{
    const QString path = app_->file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFileBytes(path, script);
    main_->AddJobFile(path);
    return path;
}

void TestJobRowMenu::waitForRunEnd()
{
    QTRY_VERIFY_WITH_TIMEOUT(!main_->session()->IsRunActive(), 15000);
    const auto outcomeShown = AfterQueuedCalls();
    QTRY_VERIFY(*outcomeShown);
}

QMenu *TestJobRowMenu::popupOn(int row)
{
    auto *menu = FindControl<QMenu>(main_, "popupMenuFiles");
    menu->hide();
    const QPoint pos = list()->visualRect(main_->jobList()->index(row, 0)).center();
    emit list()->customContextMenuRequested(pos);
    return menu;
}

void TestJobRowMenu::columnsFitAndARowShowsItsPercentage()
{
    start();
    addJob("one/clip.avi",
           "out ffmpeg_release_duration=00:00:10.00=ffmpeg_release_duration\\n\n"
           "err ffmpeg_release_time=4.0=ffmpeg_release_time\\n\nwait\n"
           "err ffmpeg_release_time=10.0=ffmpeg_release_time\\n\ntarget out");
    addJob("two/clip.avi", "target out");
    QTreeView *view = list();
    JobListModel *jobs = main_->jobList();
    QCOMPARE(view->model()->columnCount(), JobListModel::kColumnCount);
    // Every column within the list at its default width: no sideways scroll.
    QCOMPARE(view->width(), 463);
    QVERIFY2(view->header()->length() <= view->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(view->header()->length()).arg(view->viewport()->width())));
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    // The media column holds a length and a large picture size whole.
    const int media = view->columnWidth(JobListModel::kMediaColumn);
    QVERIFY2(view->fontMetrics().horizontalAdvance(QStringLiteral("00:01:23  1280\u00D7720")) + 8 <= media,
             qPrintable(QString::number(media)));
    QCOMPARE(view->header()->model()->headerData(JobListModel::kStateColumn, Qt::Horizontal).toString(),
             QStringLiteral("State"));
    // Names, told apart by their folders.
    QCOMPARE(jobs->data(jobs->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("clip.avi \u2014 one"));
    QCOMPARE(jobs->data(jobs->index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("clip.avi \u2014 two"));
    // One of them is enough to convert (both would write out/clip.mp4).
    jobs->RemoveJob(1);
    QCOMPARE(jobs->data(jobs->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("clip.avi"));

    action("ActionConvertNow")->trigger();
    QTRY_COMPARE(jobs->data(jobs->index(0, JobListModel::kStateColumn), Qt::DisplayRole).toString(),
                 QStringLiteral("Converting 40%"));
    // Painted in the row's own cell, beside the media column.
    QVERIFY(!view->visualRect(jobs->index(0, JobListModel::kStateColumn)).isEmpty());
    main_->session()->ConsoleIO()->WriteLine("q");
    waitForRunEnd();
    QCOMPARE(jobs->data(jobs->index(0, JobListModel::kStateColumn), Qt::DisplayRole).toString(), QStringLiteral("Converted"));
    QVERIFY(errors_.isEmpty());
}

void TestJobRowMenu::popupEntriesApplyToTheClickedRow()
{
    start();
    addJob("good.avi", "target good");
    const QString broken = addJob("broken.avi", "exit 1");
    action("ActionConvertNow")->trigger();
    waitForRunEnd();

    QMenu *menu = popupOn(0);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(menu->actions().contains(action("ActionOpenOutput")));
    QVERIFY(action("ActionOpenOutput")->isEnabled());
    QVERIFY(action("ActionShowInFolder")->isEnabled());
    QVERIFY(!action("ActionRetryJob")->isEnabled());
    action("ActionOpenOutput")->trigger();
    action("ActionShowInFolder")->trigger();
    QCOMPARE(urls_.opened, (QList<QUrl>{QUrl::fromLocalFile(app_->file("out/good.mp4")),
                                        QUrl::fromLocalFile(QDir::cleanPath(app_->file("out")))}));

    menu = popupOn(1);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!action("ActionOpenOutput")->isEnabled());
    QVERIFY(!action("ActionShowInFolder")->isEnabled());
    QVERIFY(action("ActionRetryJob")->isEnabled());
    menu->hide();

    // Retry converts that job only, with the settings and folder in use.
    WriteFileBytes(broken, "target mended");
    QVERIFY(QFile::remove(app_->file("out/good.mp4")));
    action("ActionRetryJob")->trigger();
    QVERIFY(main_->session()->IsRunActive());
    QCOMPARE(main_->session()->runDriver()->RunJobCount(), 1);
    waitForRunEnd();
    QCOMPARE(main_->jobList()->row(1).state.status, JobStatus::Converted);
    QCOMPARE(ReadFileBytes(app_->file("out/broken.mp4")), QByteArray("mended"));
    QVERIFY(!QFile::exists(app_->file("out/good.mp4")));

    // Nothing to open once the output has gone.
    menu = popupOn(0);
    QVERIFY(!action("ActionOpenOutput")->isEnabled());
    QVERIFY(action("ActionShowInFolder")->isEnabled());
    menu->hide();
    // From the keyboard (no row under the pointer) the menu is the selected
    // row's; a right click on the empty part of the list clears the
    // selection and offers no row's entries.
    const QPoint empty(5, list()->viewport()->height() - 5);
    FindControl<JobListView>(main_, "jobListView")->SelectRow(1);
    emit list()->customContextMenuRequested(empty);
    QVERIFY(action("ActionOpenOutput")->isEnabled());
    menu->hide();
    QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, empty);
    emit list()->customContextMenuRequested(empty);
    QVERIFY(!action("ActionOpenOutput")->isEnabled());
    QVERIFY(!action("ActionShowInFolder")->isEnabled());
    QVERIFY(!action("ActionRetryJob")->isEnabled());
    menu->hide();
}

QTEST_MAIN(TestJobRowMenu)
#include "tst_jobrowmenu.moc"
