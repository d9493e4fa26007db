/*
 * Checks what a RunNotifier puts on D-Bus: the notification at a run's end, the answer to a click
 * on it, and the progress shown on the launcher. One private bus serves the whole program, and
 * each test gets a new notification service on it that records the calls it receives. The notifier
 * under test uses a second connection, or the session bus, which is set to the same private bus.
 * Both ends run in this one thread, so calls and replies move only while the event loop runs,
 * which is why the tests wait with QTRY macros. An error sink collects reported errors in a list
 * the tests can check.
 */
#include "app/runnotifier.h"
#include "base/apptitle.h"
#include "base/errorhandler.h"
#include "base/inifile.h"
#include "support/privatebus.h"
#include "support/testsupport.h"

#include <QDBusAbstractInterface>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>

#include <memory>

// A notification service as a desktop runs it, reduced to what it was told.
class NotificationListener : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The fields stand in the order of Notify's parameters, as Notify fills them by position.
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };
    QList<Call> calls;
    // The id handed out last; a test sends it back to act as a click on that notification.
    uint lastId = 0;

public slots:
    // QtDBus finds this slot by its name and parameter types, here the signature susssasa{sv}i.
    // Another integer type or order would make the notifier's call fail as an unknown method.
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints,
                int expireTimeout)
    {
        calls.append({appName, replacesId, icon, summary, body, actions, hints, expireTimeout});
        // The call is already in the list, so the first new notification gets 41. A replacing call
        // keeps its id, and no id is 0, which stands for "replaces nothing".
        lastId = replacesId ? replacesId : 40 + calls.size();
        return lastId;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    // The returned name is the first value of the reply and the three references follow it, so the
    // caller gets four strings.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("listener");
    }
};

// Catches the launcher-entry updates sent by anyone on the bus.
class LauncherListener : public QDBusAbstractInterface
{
    Q_OBJECT
public:
    explicit LauncherListener(const QDBusConnection &bus)
        : QDBusAbstractInterface(QString(), QString(), "com.canonical.Unity.LauncherEntry", bus,
                                 nullptr)
    {
    }
signals:
    // Name and parameter types have to match the bus signal, or it is not delivered here.
    void Update(const QString &appUri, const QVariantMap &properties);
};

class TestRunNotifier : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void notificationTextsInBothLanguages_data();
    void notificationTextsInBothLanguages();
    void clickOnOurNotificationActivates();
    void launcherProgressIsCoalesced();
    void noServiceNoHang();
    void defaultNotifierUsesSessionBus();

private:
    QDBusConnection connectBus(const QString &name);
    std::unique_ptr<RunNotifier> makeNotifier(const QString &languageFile = "en.ini");

    PrivateBus bus_;
    QString address_;
    // Kept in order of opening: init() opens the service's connection, so first() is that one, and
    // last() is the newest. Tests rely on both.
    QStringList connectionNames_;
    QStringList errors_;
    std::unique_ptr<NotificationListener> listener_;
};

void TestRunNotifier::initTestCase()
{
    // The address has to be in the environment before the session bus is first asked for, since Qt
    // keeps that connection once made. Without a bus the skip here skips all the tests.
    address_ = bus_.Start();
    if (address_.isEmpty())
        QSKIP(qPrintable(bus_.error()));
    // Our bus is this program's session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLocal8Bit());
}

void TestRunNotifier::init()
{
    errors_.clear();
    SetErrorSink([this](const QString &text) { errors_ << text; });
    // The desktop's notification service, on a connection of its own.
    QDBusConnection service = connectBus("service");
    QVERIFY(service.isConnected());
    listener_ = std::make_unique<NotificationListener>();
    // The object goes on the connection before the name is claimed, so whoever sees the service
    // finds something behind it.
    QVERIFY(service.registerObject("/org/freedesktop/Notifications", listener_.get(),
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService("org.freedesktop.Notifications"));
}

void TestRunNotifier::cleanup()
{
    // The listener goes before its connection. Closing the connections gives the service name back
    // to the bus, so the next init() can claim it again.
    listener_.reset();
    for (const QString &name : std::as_const(connectionNames_))
        QDBusConnection::disconnectFromBus(name);
    connectionNames_.clear();
    SetErrorSink({});
    // The title is shared by the whole program; makeNotifier() sets it from a language file, and
    // it must not reach the next test.
    SetAppTitle(QString());
}

QDBusConnection TestRunNotifier::connectBus(const QString &name)
{
    // A name per test, so no connection outlives its test.
    const QString unique = QStringLiteral("%1-%2").arg(name, QTest::currentTestFunction());
    connectionNames_ << unique;
    return QDBusConnection::connectToBus(address_, unique);
}

// Builds a notifier on its own connection and gives it texts and title from a language file in the
// source tree, so a changed wording there shows up in the expected texts below.
std::unique_ptr<RunNotifier> TestRunNotifier::makeNotifier(const QString &languageFile)
{
    auto notifier = std::make_unique<RunNotifier>(connectBus("notifier"));
    const IniDocument doc = IniDocument::fromFile(SourceDir() + "/data/language/" + languageFile);
    ApplyLanguageBindings(doc, notifier->languageBindings());
    SetAppTitle(doc.readString(QStringLiteral("App"), QStringLiteral("Title")));
    return notifier;
}

void TestRunNotifier::notificationTextsInBothLanguages_data()
{
    // The five columns after the file go into runEnded() by position, in this same order.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("converted");
    QTest::addColumn<int>("incomplete");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::newRow("en, mixed") << "en.ini" << 3 << 0 << 1 << 2 << false << "Conversion finished"
                               << "3 converted, 1 failed, 2 skipped";
    QTest::newRow("en, all well") << "en.ini" << 5 << 0 << 0 << 0 << false
                                  << "Conversion finished" << "5 converted";
    QTest::newRow("en, stopped with one incomplete")
        << "en.ini" << 2 << 1 << 0 << 0 << true << "Conversion stopped"
        << "2 converted, 1 incomplete";
    // The converted count is shown even at zero, while the other counts are left out when they are
    // zero.
    QTest::newRow("en, stopped before any") << "en.ini" << 0 << 0 << 0 << 0 << true
                                            << "Conversion stopped" << "0 converted";
    QTest::newRow("en, every kind") << "en.ini" << 10 << 2 << 3 << 4 << false
                                    << "Conversion finished"
                                    << "10 converted, 2 incomplete, 3 failed, 4 skipped";
    QTest::newRow("gb, mixed") << "gb.ini" << 3 << 0 << 1 << 2 << false << "转换完成"
                               << "已转换 3 个，1 个失败，跳过 2 个";
    QTest::newRow("gb, stopped with one incomplete")
        << "gb.ini" << 2 << 1 << 0 << 0 << true << "转换已停止" << "已转换 2 个，1 个不完整";
}

void TestRunNotifier::notificationTextsInBothLanguages()
{
    QFETCH(QString, file);
    QFETCH(int, converted);
    QFETCH(int, incomplete);
    QFETCH(int, failed);
    QFETCH(int, skipped);
    QFETCH(bool, stopped);
    QFETCH(QString, summary);
    QFETCH(QString, body);

    auto notifier = makeNotifier(file);
    notifier->runEnded({converted, incomplete, failed, skipped, stopped});
    // The notifier's call reaches the listener only through this thread's event loop, so the count
    // is still to be waited for after runEnded() returns.
    QTRY_COMPARE(listener_->calls.size(), 1);
    const NotificationListener::Call &call = listener_->calls.first();
    QCOMPARE(call.summary, summary);
    QCOMPARE(call.body, body);
    QCOMPARE(call.appName, QStringLiteral("Taviro"));
    QCOMPARE(call.replacesId, 0u);
    QVERIFY(!call.icon.isEmpty());
    // A click on the notification invokes "default"; the actions come in pairs.
    QCOMPARE(call.actions.size() % 2, 0);
    // Keys stand at even places, each followed by its label. A missing "default" fails as well:
    // indexOf() then gives -1, and -1 % 2 is -1, not 0.
    QVERIFY(call.actions.indexOf("default") % 2 == 0);
    QCOMPARE(call.hints.value("desktop-entry").toString(), QStringLiteral("taviro"));
    QVERIFY(errors_.isEmpty());
}

void TestRunNotifier::clickOnOurNotificationActivates()
{
    auto notifier = makeNotifier();
    QSignalSpy activated(notifier.get(), &RunNotifier::activateRequested);
    // Looks up the connection init() opened, so the signals come from the owner of the
    // notification service's name.
    QDBusConnection service = QDBusConnection(connectionNames_.first());
    const auto invoke = [&](uint id, const QString &action) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
        // The id must go in as a uint and before the action, which makes the signal's signature
        // us.
        signal << id << action;
        QVERIFY(service.send(signal));
    };

    notifier->runEnded({1, 0, 0, 0, false});
    QTRY_COMPARE(listener_->calls.size(), 1);
    const uint id = listener_->lastId;
    // The reply carrying the id has to be in before a click can be matched.
    QTRY_VERIFY(notifier->findChildren<QDBusPendingCallWatcher *>().isEmpty());

    // Someone else's notification, another action, then ours: only ours
    // activates, and once.
    invoke(id + 100, "default");
    invoke(id, "other");
    // With the first id being 41, the signals before this one carried 141 with the right action
    // and 41 with a wrong one.
    invoke(id, "default");
    QTRY_COMPARE(activated.size(), 1);

    // The next run's word replaces the last one rather than piling up. Its
    // reply comes after the three signals above, so by then all have arrived.
    notifier->runEnded({2, 0, 0, 0, false});
    QTRY_COMPARE(listener_->calls.size(), 2);
    QTRY_VERIFY(notifier->findChildren<QDBusPendingCallWatcher *>().isEmpty());
    // The wait above ended as soon as the count was 1 and could have missed a later one. This
    // second look comes when all three signals are in.
    QCOMPARE(activated.size(), 1);
    QCOMPARE(listener_->calls.at(1).replacesId, id);
}

void TestRunNotifier::launcherProgressIsCoalesced()
{
    auto notifier = makeNotifier();
    // Opened after the notifier's connection, so connectionNames_.last() below means this one.
    LauncherListener launcher(connectBus("launcher"));
    QList<QVariantMap> updates;
    QStringList uris;
    // Connecting to the signal is what makes QtDBus ask the bus for it. The blocking question that
    // follows goes over the same connection, so its answer shows the bus has handled the request
    // before it.
    QObject::connect(&launcher, &LauncherListener::Update, this,
                     [&](const QString &uri, const QVariantMap &properties) {
                         uris << uri;
                         updates << properties;
                     });
    // Make sure the listener's match rule is in place before anything is sent.
    QVERIFY(QDBusConnection(connectionNames_.last())
                .interface()
                ->isServiceRegistered("org.freedesktop.DBus")
                .value());

    // A hundred steps at once: the first goes out, the rest fold into the last.
    for (int i = 1; i <= 100; ++i)
        notifier->setProgress(i / 100.0);
    QTRY_VERIFY(!updates.isEmpty() && updates.last().value("progress").toDouble() == 1.0);
    // Of the hundred values 0.01 went out at once and 1.0 ended the burst; the 98 between them
    // were never sent.
    QCOMPARE(updates.size(), 2);
    QCOMPARE(updates.first().value("progress").toDouble(), 0.01);
    QCOMPARE(updates.first().value("progress-visible").toBool(), true);
    QCOMPARE(uris.first(), QStringLiteral("application://taviro.desktop"));

    // Each step from here on waits for its own update before the next begins, as two quick ones
    // could be folded together and spoil the count.
    notifier->clearProgress();
    QTRY_COMPARE(updates.size(), 3);
    QCOMPARE(updates.last().value("progress-visible").toBool(), false);

    // Out-of-range values are held to 0..1; the end of a run takes the bar away.
    notifier->setProgress(1.5);
    QTRY_COMPARE(updates.size(), 4);
    QCOMPARE(updates.last().value("progress").toDouble(), 1.0);
    notifier->runEnded({1, 0, 0, 0, false});
    QTRY_COMPARE(updates.size(), 5);
    QCOMPARE(updates.last().value("progress-visible").toBool(), false);
    // Two updates from the burst, one from clearing, one from the value 1.5 and one from the run's
    // end.
    QCOMPARE(uris.size(), 5);
    QVERIFY(errors_.isEmpty());
}

void TestRunNotifier::noServiceNoHang()
{
    // Nobody owns the notification service on this bus any more.
    QVERIFY(QDBusConnection(connectionNames_.first())
                .unregisterService("org.freedesktop.Notifications"));
    auto notifier = makeNotifier();
    QSignalSpy activated(notifier.get(), &RunNotifier::activateRequested);
    notifier->runEnded({3, 0, 1, 2, false});
    notifier->setProgress(0.5);
    // The bus answers that nobody is there; the notifier takes it quietly.
    QTRY_VERIFY(notifier->findChildren<QDBusPendingCallWatcher *>().isEmpty());
    // The listener's object is still on the bus, but calls go to the service name, which has no
    // owner now.
    QVERIFY(listener_->calls.isEmpty());
    QVERIFY(errors_.isEmpty());
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    // The notifier has a tray icon exactly when the system has a tray, so the check holds both on
    // a desktop and on a machine without one.
    QCOMPARE(!notifier->findChildren<QSystemTrayIcon *>().isEmpty(), tray);
    // A missing service must not bring up a message box, which would wait for a click.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMessageBox *>(w));
    QCOMPARE(activated.size(), 0);

    // Without any bus at all: nothing is sent, nothing waits.
    RunNotifier offline(QDBusConnection(QStringLiteral("no such connection")));
    // A connection looked up by an unknown name is simply not connected, and each of the three
    // calls has to cope with that.
    offline.setProgress(0.5);
    offline.runEnded({1, 0, 0, 0, true});
    offline.clearProgress();
    QVERIFY(offline.findChildren<QDBusPendingCallWatcher *>().isEmpty());
    QVERIFY(errors_.isEmpty());
}

void TestRunNotifier::defaultNotifierUsesSessionBus()
{
    // Made without a connection, and so not through makeNotifier(). Its call can reach the
    // listener only if it picks the session bus, whose address initTestCase() set.
    RunNotifier notifier;
    const IniDocument doc = IniDocument::fromFile(SourceDir() + "/data/language/en.ini");
    ApplyLanguageBindings(doc, notifier.languageBindings());
    notifier.runEnded({0, 0, 2, 0, false});
    QTRY_COMPARE(listener_->calls.size(), 1);
    QCOMPARE(listener_->calls.first().body, QStringLiteral("0 converted, 2 failed"));
}

// The full application object is needed, not the guiless one, because the tests deal with widgets
// and the tray.
QTEST_MAIN(TestRunNotifier)
#include "tst_runnotifier.moc"
