// The File menu's "When done": after a run that converted its list, a
// countdown, then the program closes or the login manager is asked to suspend
// or power off. The login manager is a stand-in on a bus of the test's own,
// which the program takes for the system bus; the engine is the stand-in too.
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "app/whendone.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "conversion/conversionsession.h"
#include "protocol/enginefiles.h"
#include "realrunwindow.h"
#include "support/privatebus.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <memory>

// logind's manager as far as we use it: what it was asked, and its answers.
class FakeLogin : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QStringList calls;
    QString refusal; // a call is refused with this message when set
    QString canSuspend = QStringLiteral("yes");
    QString canPowerOff = QStringLiteral("challenge");

public slots:
    void Suspend(bool interactive) { record(QStringLiteral("Suspend"), interactive); }
    void PowerOff(bool interactive) { record(QStringLiteral("PowerOff"), interactive); }
    QString CanSuspend() { return canSuspend; }
    QString CanPowerOff() { return canPowerOff; }

private:
    void record(const QString &method, bool interactive)
    {
        calls << method + (interactive ? QStringLiteral("(true)") : QStringLiteral("(false)"));
        if (!refusal.isEmpty())
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), refusal);
    }
};

class TestWhenDone : public RealRunWindowTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void completedRunCountsDownThenPowersOff();
    void runEndActsOnlyWhenTheListIsDone_data();
    void runEndActsOnlyWhenTheListIsDone();
    void refusedCallTellsWhy();
    void quitClosesTheWindowKeepingTheList();

private:
    void addJob(const QString &name, const QByteArray &script);
    void runList();
    void waitForRunEnd();
    void choose(const char *entry, int seconds);
    QAction *action(const char *name) const { return FindControl<QAction>(main_, name); }
    QDialog *countdown() const { return FindControl<QDialog>(main_, "frmWhenDone"); }
    WhenDone *whenDone() const { return FindControl<WhenDone>(main_, "whenDone"); }

    PrivateBus bus_;
    QString address_;
    std::unique_ptr<FakeLogin> login_;
};

void TestWhenDone::initTestCase()
{
    address_ = bus_.Start();
    QVERIFY2(!address_.isEmpty(), qPrintable(bus_.error()));
    // Before anything connects to the system bus: ours stands in for it, and
    // the machine's own is never reached.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toLocal8Bit());
    QDBusConnection service = QDBusConnection::connectToBus(address_, QStringLiteral("login1"));
    QVERIFY(service.isConnected());
    login_ = std::make_unique<FakeLogin>();
    QVERIFY(service.registerObject("/org/freedesktop/login1", login_.get(),
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService("org.freedesktop.login1"));
}

void TestWhenDone::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("login1"));
}

void TestWhenDone::init()
{
    login_->calls.clear();
    login_->refusal.clear();
    login_->canSuspend = QStringLiteral("yes");
    login_->canPowerOff = QStringLiteral("challenge");
    recordMessages();
    engineSource_ = QStringLiteral(FAKE_ENGINE);
    outputName_ = QStringLiteral("out");
    start();
}

void TestWhenDone::cleanup()
{
    closeWindow();
}

void TestWhenDone::addJob(const QString &name, const QByteArray &script)
{
    const QString path = app_->file(name);
    WriteFileBytes(path, script);
    main_->AddJobFile(path);
}

void TestWhenDone::runList()
{
    action("ActionConvertNow")->trigger();
    QVERIFY(main_->session()->IsRunActive());
}

void TestWhenDone::waitForRunEnd()
{
    QTRY_VERIFY_WITH_TIMEOUT(!main_->session()->IsRunActive(), 15000);
    const auto endShown = AfterQueuedCalls();
    QTRY_VERIFY(*endShown);
}

void TestWhenDone::choose(const char *entry, int seconds)
{
    action(entry)->trigger();
    QVERIFY(action(entry)->isChecked());
    whenDone()->setCountdownSeconds(seconds);
}

void TestWhenDone::completedRunCountsDownThenPowersOff()
{
    // What the computer allows greys the menu's entries, with the reason.
    login_->canSuspend = QStringLiteral("na");
    QMenu *menu = FindControl<QMenu>(main_, "N_WhenDone");
    QVERIFY(action("N_WhenDoneNothing")->isChecked());
    emit menu->aboutToShow();
    QTRY_VERIFY(!action("N_WhenDoneSuspend")->isEnabled());
    QCOMPARE(action("N_WhenDoneSuspend")->toolTip(),
             QStringLiteral("Not possible here: this computer does not support it"));
    QVERIFY(action("N_WhenDonePowerOff")->isEnabled()); // "challenge": polkit asks

    choose("N_WhenDonePowerOff", 2);
    addJob("clip.avi", "target out");
    runList();
    QTRY_VERIFY(countdown()->isVisible());
    QCOMPARE(FindControl<QLabel>(countdown(), "labelCountdown")->text(),
             QStringLiteral("Power off in 2 s"));
    QCOMPARE(FindControl<QPushButton>(countdown(), "ButtonCancel")->text(), QStringLiteral("&Cancel"));
    QVERIFY(login_->calls.isEmpty());
    QTRY_COMPARE(FindControl<QLabel>(countdown(), "labelCountdown")->text(),
                 QStringLiteral("Power off in 1 s"));
    QTRY_COMPARE_WITH_TIMEOUT(login_->calls, QStringList{"PowerOff(true)"}, 5000);
    QVERIFY(!countdown()->isVisible());
    // Once it has acted, the choice is back to Nothing.
    QTRY_VERIFY(action("N_WhenDoneNothing")->isChecked());
    QVERIFY(errors_.isEmpty());
}

void TestWhenDone::runEndActsOnlyWhenTheListIsDone_data()
{
    QTest::addColumn<QByteArrayList>("scripts");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("evenAfterFailures");
    QTest::addColumn<bool>("acts");
    QTest::addColumn<bool>("cancelByEscape");
    QTest::newRow("converted, Cancel pressed") << QByteArrayList{"target out"} << false << false << true << false;
    QTest::newRow("stopped by the person") << QByteArrayList{"wait\ntarget out"} << true << true << false << false;
    QTest::newRow("a failed job") << QByteArrayList{"exit 1", "target out"} << false << false << false << false;
    QTest::newRow("a failed job, even after failures, Escape")
        << QByteArrayList{"exit 1", "target out"} << false << true << true << true;
}

void TestWhenDone::runEndActsOnlyWhenTheListIsDone()
{
    QFETCH(QByteArrayList, scripts);
    QFETCH(bool, stop);
    QFETCH(bool, evenAfterFailures);
    QFETCH(bool, acts);
    QFETCH(bool, cancelByEscape);
    // Long enough that nothing acts while the test looks.
    choose("N_WhenDoneSuspend", 600);
    if (evenAfterFailures)
        action("N_WhenDoneEvenAfterFailures")->trigger();
    QCOMPARE(whenDone()->evenAfterFailures(), evenAfterFailures);
    for (qsizetype i = 0; i < scripts.size(); ++i)
        addJob(QStringLiteral("clip%1.avi").arg(i), scripts.at(i));
    runList();
    if (stop) {
        QTRY_VERIFY(main_->session()->IsRunning());
        action("ActionConvertNow")->trigger();
    }
    waitForRunEnd();
    QCOMPARE(countdown()->isVisible(), acts);
    QCOMPARE(whenDone()->IsCounting(), acts);
    if (acts) {
        QCOMPARE(FindControl<QLabel>(countdown(), "labelCountdown")->text(),
                 QStringLiteral("Suspend in 600 s"));
        if (cancelByEscape)
            QTest::keyClick(countdown(), Qt::Key_Escape);
        else
            FindControl<QPushButton>(countdown(), "ButtonCancel")->click();
        QVERIFY(!countdown()->isVisible());
        QVERIFY(!whenDone()->IsCounting());
    }
    // Nothing asked the login manager, and the choice waits for the next run.
    QVERIFY(login_->calls.isEmpty());
    QVERIFY(action("N_WhenDoneSuspend")->isChecked());
}

void TestWhenDone::refusedCallTellsWhy()
{
    login_->refusal = QStringLiteral("Interactive authentication required.");
    choose("N_WhenDoneSuspend", 1);
    addJob("clip.avi", "target out");
    runList();
    QTRY_COMPARE_WITH_TIMEOUT(errors_, QStringList{"The computer could not be suspended: "
                                                   "Interactive authentication required."},
                              5000);
    QCOMPARE(login_->calls, QStringList{"Suspend(true)"});
    // It did not act: the choice stays, and the window with it.
    QVERIFY(action("N_WhenDoneSuspend")->isChecked());
    QVERIFY(main_->isVisible());
}

void TestWhenDone::quitClosesTheWindowKeepingTheList()
{
    choose("N_WhenDoneQuit", 1);
    addJob("clip.avi", "target out");
    runList();
    QTRY_VERIFY(countdown()->isVisible());
    QCOMPARE(FindControl<QLabel>(countdown(), "labelCountdown")->text(),
             QStringLiteral("Taviro closes in 1 s"));
    QTRY_VERIFY_WITH_TIMEOUT(!main_->isVisible(), 5000);
    QVERIFY(!countdown()->isVisible());
    QVERIFY(login_->calls.isEmpty());
    // Closed the normal way: the saved list still holds the job.
    QVERIFY(ReadFileBytes(common_->JobListFile()).contains("clip.avi"));
}

QTEST_MAIN(TestWhenDone)
#include "tst_whendone.moc"
