/*
 * Tells the desktop how a run is going and how it ended. Progress goes out as launcher signals on
 * D-Bus, thinned by a timer that holds back the newest value. The end of a run first takes the bar
 * away, then sends a notification over the bus, and falls back to a tray message when there is no
 * bus or the call fails. A click on either asks for the window through the same signal. The bus is
 * opened at first use, so every path that needs it goes through busConnected() first.
 */
#include "runnotifier.h"

#include "base/apptitle.h"
#include "base/formattext.h"

#include <cmath>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusAbstractInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QIcon>
#include <QStringList>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace {
const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotifyInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
const QString kLauncherInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString kLauncherPath = QStringLiteral("/com/canonical/unity/launcherentry/taviro");
// An icon of the standard naming, found in the common icon themes; we ship none.
const QString kIconName = QStringLiteral("video-x-generic");
// A service that has not answered by then is treated as absent.
constexpr int kNotifyTimeoutMs = 5000;
// How long a tray message's icon stays when nobody clicks it.
constexpr int kTrayStayMs = 30000;
} // namespace

// The notification service's signals as Qt signals, so they are connected as
// any other. No service name: the proxy then asks the bus nothing when made
// (a named one would look up its owner and wait for the answer); the id we
// compare tells our notification apart.
class NotificationSignals : public QDBusAbstractInterface
{
    Q_OBJECT
public:
    NotificationSignals(const QDBusConnection &bus, QObject *parent)
        : QDBusAbstractInterface(QString(), kNotifyPath, kNotifyInterface.toLatin1().constData(),
                                 bus, parent)
    {
    }

signals:
    // The name and parameter types must match the D-Bus signal, since the proxy relays bus signals
    // by them.
    void ActionInvoked(uint id, const QString &actionKey);
};

// Starts with an unconnected placeholder; busConnected() puts the session bus in its place when
// first asked.
RunNotifier::RunNotifier(QObject *parent)
    : RunNotifier(QDBusConnection(QString()), parent)
{
    sessionBus_ = true;
}

RunNotifier::RunNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), bus_(bus)
{
    // Single shot: each send starts the timer anew, so it rests when no progress comes.
    progressTimer_.setSingleShot(true);
    progressTimer_.setInterval(kProgressIntervalMs);
    connect(&progressTimer_, &QTimer::timeout, this, &RunNotifier::progressTimeout);
    trayHideTimer_.setSingleShot(true);
    trayHideTimer_.setInterval(kTrayStayMs);
    connect(&trayHideTimer_, &QTimer::timeout, this, [this] {
        if (tray_)
            tray_->hide();
    });
}

RunNotifier::~RunNotifier()
{
    // A launcher must not keep showing the bar of a program that has gone.
    if (sentProgress_ >= 0)
        sendProgress(0, false);
}

// The set-up happens once, even if it fails: a bus that could not be reached is not tried again.
// The connection's present state is still asked at every call.
bool RunNotifier::busConnected()
{
    if (!busReady_) {
        busReady_ = true;
        if (sessionBus_)
            bus_ = QDBusConnection::sessionBus();
        if (bus_.isConnected()) {
            signals_ = new NotificationSignals(bus_, this);
            connect(signals_, &NotificationSignals::ActionInvoked, this,
                    &RunNotifier::actionInvoked);
        }
    }
    return bus_.isConnected();
}

// The bindings write straight into this object's fields through pointers, so they must not be used
// after it is destroyed.
LanguageBindings RunNotifier::languageBindings()
{
    const QString s = QStringLiteral("RunNotifier");
    LanguageBindings b;
    const auto keep = [&](const char *key, QString *field) {
        // The pointer is captured by value because the parameter is gone once keep() returns.
        b.append({s, QString::fromLatin1(key), [field](const QString &t) { *field = t; }});
    };
    keep("msgRunFinished", &msgRunFinished_);
    keep("msgRunStopped", &msgRunStopped_);
    keep("msgCountConverted", &msgCountConverted_);
    keep("msgCountIncomplete", &msgCountIncomplete_);
    keep("msgCountFailed", &msgCountFailed_);
    keep("msgCountSkipped", &msgCountSkipped_);
    keep("msgCountSeparator", &msgCountSeparator_);
    return b;
}

QString RunNotifier::summaryText(const RunOutcome &outcome) const
{
    return outcome.stopped ? msgRunStopped_ : msgRunFinished_;
}

// With 3 converted, 0 incomplete, 1 failed and 0 skipped, the text has two parts, converted and
// failed, joined by the separator.
QString RunNotifier::bodyText(const RunOutcome &outcome) const
{
    // The converted count always, the others only where something happened.
    QStringList parts{FormatText(msgCountConverted_, QString::number(outcome.converted))};
    const auto add = [&](int count, const QString &format) {
        if (count > 0)
            parts << FormatText(format, QString::number(count));
    };
    add(outcome.incomplete, msgCountIncomplete_);
    add(outcome.failed, msgCountFailed_);
    add(outcome.skipped, msgCountSkipped_);
    return parts.join(msgCountSeparator_);
}

QString RunNotifier::desktopEntry() const
{
    QString name = QGuiApplication::desktopFileName();
    if (name.endsWith(QLatin1String(".desktop")))
        name.chop(8);
    return name.isEmpty() ? QStringLiteral("taviro") : name;
}

void RunNotifier::runEnded(const RunOutcome &outcome)
{
    // Comes first so that no held-back progress can bring the bar back after the run's end.
    clearProgress();
    const QString summary = summaryText(outcome);
    const QString body = bodyText(outcome);
    if (busConnected())
        notifyOverBus(summary, body);
    else
        notifyInTray(summary, body);
}

void RunNotifier::notifyOverBus(const QString &summary, const QString &body)
{
    QString appName = AppTitle();
    if (appName.isEmpty())
        appName = QCoreApplication::applicationName();
    QDBusMessage call = QDBusMessage::createMethodCall(kNotifyService, kNotifyPath,
                                                       kNotifyInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), desktopEntry()}};
    // A click activates the "default" action; its label is not shown.
    const QStringList actions{kDefaultAction, summary};
    // Order and types follow the service's Notify method. A non-zero notificationId_ replaces the
    // earlier notification instead of adding one, and -1 leaves the display time to the service.
    call << appName << notificationId_ << kIconName << summary << body << actions << hints
         << qint32(-1);
    // Asynchronous, so a slow service does not freeze the window. The texts travel with the lambda
    // because the tray fallback may need them once the reply is in.
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kNotifyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary, body](QDBusPendingCallWatcher *w) { notifyReplied(w, summary, body); });
}

void RunNotifier::notifyReplied(QDBusPendingCallWatcher *watcher, const QString &summary,
                                const QString &body)
{
    // Deleted later, not at once, because this runs inside the watcher's own signal.
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        // The id is forgotten so that the next call replaces nothing and actionInvoked() matches
        // nothing. A timeout lands here as well.
        notificationId_ = 0;
        notifyInTray(summary, body);
        return;
    }
    notificationId_ = reply.value();
}

void RunNotifier::notifyInTray(const QString &summary, const QString &body)
{
    // With no tray or no message support, the run ends without a notice.
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return;
    // Made once and reused, so its click handlers are connected only once.
    if (!tray_) {
        QIcon icon = QGuiApplication::windowIcon();
        if (icon.isNull())
            icon = QIcon::fromTheme(kIconName);
        if (icon.isNull()) // a tray entry needs some picture
            icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        tray_ = new QSystemTrayIcon(icon, this);
        tray_->setToolTip(AppTitle());
        connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] {
            tray_->hide();
            emit activateRequested();
        });
        // Any kind of activation counts as a click; the reason is not looked at.
        connect(tray_, &QSystemTrayIcon::activated, this, [this] {
            tray_->hide();
            emit activateRequested();
        });
    }
    // The icon has to be visible before it can show a message.
    tray_->show();
    tray_->showMessage(summary, body, QSystemTrayIcon::Information);
    // Starting a running timer restarts it, so a second message gets its full time too.
    trayHideTimer_.start();
}

void RunNotifier::actionInvoked(uint id, const QString &actionKey)
{
    // Zero stands for no notification of ours, so it must not match an id from the bus.
    if (notificationId_ != 0 && id == notificationId_ && actionKey == kDefaultAction)
        emit activateRequested();
}

// The first value goes out at once and starts the interval; later ones only overwrite the pending
// value. If 0.10 is sent and 0.11 and 0.12 follow within the interval, the timeout sends 0.12 and
// 0.11 is never shown.
void RunNotifier::setProgress(double fraction)
{
    // An unknown share (0/0) says nothing; a full bar would mislead.
    if (std::isnan(fraction) || !busConnected())
        return;
    // Runs after the NaN test, as a NaN cannot be put in order; an infinite share becomes 0 or 1.
    fraction = qBound(0.0, fraction, 1.0);
    if (progressTimer_.isActive()) {
        pendingProgress_ = fraction;
        return;
    }
    if (fraction != sentProgress_)
        sendProgress(fraction, true);
    progressTimer_.start();
}

void RunNotifier::progressTimeout()
{
    // Nothing came during the interval: the timer stays stopped and the next value is sent without
    // delay.
    if (pendingProgress_ < 0)
        return;
    const double fraction = pendingProgress_;
    pendingProgress_ = -1;
    if (fraction != sentProgress_) {
        sendProgress(fraction, true);
        // Restarted after a send, to keep the interval before the next one as well.
        progressTimer_.start();
    }
}

void RunNotifier::clearProgress()
{
    progressTimer_.stop();
    // Below the 0 to 1 range of real shares, so -1 can mean that nothing is pending.
    pendingProgress_ = -1;
    if (sentProgress_ >= 0)
        sendProgress(0, false);
}

// The one place that changes sentProgress_, which keeps it in step with what launchers were last
// told.
void RunNotifier::sendProgress(double fraction, bool visible)
{
    // A signal is broadcast and gets no reply, so it does no harm when no launcher listens.
    QDBusMessage signal =
        QDBusMessage::createSignal(kLauncherPath, kLauncherInterface, QStringLiteral("Update"));
    const QVariantMap properties{{QStringLiteral("progress"), fraction},
                                 {QStringLiteral("progress-visible"), visible}};
    signal << QStringLiteral("application://%1.desktop").arg(desktopEntry()) << properties;
    bus_.send(signal);
    // After hiding, -1 differs from every real share, so even a new run's 0.0 is sent and shows
    // the bar again.
    sentProgress_ = visible ? fraction : -1;
}

#include "runnotifier.moc"
