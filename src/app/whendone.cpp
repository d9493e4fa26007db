/*
 * Turns the end of a run into a countdown and then into a quit signal or a D-Bus call to the login
 * manager. runEnded() tests the choice, startCountdown() copies it to counting_, tick() counts
 * down and act() carries it out. Apart from that, checkAvailability() fills unavailable_ from
 * asynchronous answers, which the menu built at the end reads on availabilityChanged. Both paths
 * share the connection that busConnected() fetches.
 */
#include "whendone.h"

#include "base/formattext.h"

#include <QAction>
#include <QActionGroup>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMenu>

#include <utility>

namespace {
const QString kLoginService = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginInterface = QStringLiteral("org.freedesktop.login1.Manager");
// With interactive set, polkit may ask for a password first: the person has
// time to type it before the call counts as unanswered.
constexpr int kLoginCallTimeoutMs = 5 * 60 * 1000;
// Shorter than the limit above, since these questions only ask what is allowed and wait for nobody
// to type.
constexpr int kAskTimeoutMs = 5000;

QString errorText(const QDBusError &error)
{
    // Some errors carry no message; their name then fills the place, so that the text never ends
    // in empty brackets.
    return error.message().isEmpty() ? error.name() : error.message();
}
} // namespace

WhenDone::WhenDone(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("whenDone"));
    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, &WhenDone::tick);
}

WhenDone::~WhenDone() = default;

LanguageBindings WhenDone::languageBindings()
{
    const QString s = QStringLiteral("WhenDone");
    LanguageBindings b;
    // Each binding holds a pointer to a member of this object, so the bindings must not be used
    // after the WhenDone is gone.
    const auto keep = [&](const char *key, QString *field) {
        b.append({s, QString::fromLatin1(key), [field](const QString &t) { *field = t; }});
    };
    keep("msgCountdownQuit", &msgCountdownQuit_);
    keep("msgCountdownSuspend", &msgCountdownSuspend_);
    keep("msgCountdownPowerOff", &msgCountdownPowerOff_);
    keep("msgSuspendFailed", &msgSuspendFailed_);
    keep("msgPowerOffFailed", &msgPowerOffFailed_);
    keep("msgUnavailable", &msgUnavailable_);
    keep("msgNotSupported", &msgNotSupported_);
    keep("msgNotAllowed", &msgNotAllowed_);
    keep("msgNoLoginManager", &msgNoLoginManager_);
    return b;
}

void WhenDone::setAction(Action action)
{
    // Setting the same choice again emits nothing, so actionChanged always means a real change.
    if (action == action_)
        return;
    action_ = action;
    emit actionChanged(action);
}

void WhenDone::setEvenAfterFailures(bool on)
{
    evenAfterFailures_ = on;
}

bool WhenDone::Acts(Action action, bool evenAfterFailures, const RunEnd &end)
{
    // With 2 failed jobs a completed run acts only when evenAfterFailures is set; a stopped run
    // never does, whatever the setting.
    return action != Action::Nothing && end.completed && !end.stopped
           && (end.failed == 0 || evenAfterFailures);
}

void WhenDone::runEnded(const RunEnd &end)
{
    if (Acts(action_, evenAfterFailures_, end))
        startCountdown();
}

void WhenDone::startCountdown()
{
    // runEnded() has ruled out Nothing through Acts(), but a direct caller has not.
    if (action_ == Action::Nothing)
        return;
    // The countdown works on its own copy: a choice changed meanwhile alters neither its text nor
    // what act() does.
    counting_ = action_;
    // Set before the signal below, because its receivers read countdownText() at once.
    secondsLeft_ = countdownSeconds_;
    ticker_.start();
    emit countdownStarted();
}

void WhenDone::cancel()
{
    // Without a running countdown there is nothing to end, so a late or repeated cancel emits no
    // second countdownEnded.
    if (!ticker_.isActive())
        return;
    ticker_.stop();
    emit countdownEnded();
}

QString WhenDone::countdownText() const
{
    // startCountdown() lets no Nothing through, so what remains after Quit and Suspend is
    // PowerOff.
    const QString &format = counting_ == Action::Quit      ? msgCountdownQuit_
                            : counting_ == Action::Suspend ? msgCountdownSuspend_
                                                           : msgCountdownPowerOff_;
    return FormatText(format, QString::number(secondsLeft_));
}

void WhenDone::tick()
{
    // From 60, the first tick leaves 59 and is announced; the sixtieth leaves 0 and acts. A length
    // of 1 acts on its first tick with no countdownTicked at all.
    if (--secondsLeft_ > 0) {
        emit countdownTicked();
        return;
    }
    // Stopped before the signal, so that a receiver calling cancel() finds nothing running, and
    // the countdown's display is gone before the action starts.
    ticker_.stop();
    emit countdownEnded();
    act();
}

void WhenDone::act()
{
    if (counting_ == Action::Quit) {
        // Quitting has no reply to wait for, so the choice is reset first and receivers of
        // quitRequested already see Nothing.
        setAction(Action::Nothing);
        emit quitRequested();
    } else {
        callLogin(counting_);
    }
}

bool WhenDone::busConnected()
{
    // exchange() returns the old value, so only the first call fetches the bus; later calls just
    // check that connection's state.
    if (!std::exchange(busTried_, true))
        bus_ = QDBusConnection::systemBus();
    return bus_.isConnected();
}

void WhenDone::callLogin(Action action)
{
    const QString &failure = action == Action::Suspend ? msgSuspendFailed_ : msgPowerOffFailed_;
    if (!busConnected()) {
        // The texts nest: the bus error goes into the login manager's sentence, and that into
        // "could not be suspended" or "could not be powered off". The choice is kept.
        emit failed(FormatText(failure, FormatText(msgNoLoginManager_, errorText(bus_.lastError()))));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kLoginService, kLoginPath, kLoginInterface,
        action == Action::Suspend ? QStringLiteral("Suspend") : QStringLiteral("PowerOff"));
    call << true; // interactive: polkit may ask the person
    // As a child of this object the watcher goes with it, and an unanswered call then reports to
    // nobody.
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kLoginCallTimeoutMs), this);
    // Capturing failure copies the string although it is a reference here, so a language change
    // during the call cannot alter it.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, failure](QDBusPendingCallWatcher *w) {
                // The watcher is still emitting its signal here, so it may only be deleted once
                // control is back in the event loop.
                w->deleteLater();
                const QDBusPendingReply<> reply = *w;
                if (reply.isError()) {
                    // The choice stays: it has not acted.
                    emit failed(FormatText(failure, errorText(reply.error())));
                    return;
                }
                setAction(Action::Nothing);
            });
}

void WhenDone::checkAvailability()
{
    // Each answer emits its own availabilityChanged, so one check normally brings two.
    askCan(Action::Suspend);
    askCan(Action::PowerOff);
}

void WhenDone::askCan(Action action)
{
    // A menu opened again before the answer came sends no second question; the pending answer
    // serves both.
    if (asking_.contains(action))
        return;
    if (!busConnected()) {
        unavailable_[action] =
            FormatText(msgNoLoginManager_, errorText(bus_.lastError()));
        emit availabilityChanged();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kLoginService, kLoginPath, kLoginInterface,
        action == Action::Suspend ? QStringLiteral("CanSuspend") : QStringLiteral("CanPowerOff"));
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kAskTimeoutMs), this);
    // Marks the question as pending. A timeout also finishes the watcher, so the mark cannot stay
    // for good.
    asking_.insert(action, watcher);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, action](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                asking_.remove(action);
                // A reply of another type than a string counts as an error too.
                const QDBusPendingReply<QString> reply = *w;
                // Stays empty unless an answer below rules the action out; storing it empty clears
                // a reason from an earlier check.
                QString reason;
                if (reply.isError())
                    reason = FormatText(msgNoLoginManager_, errorText(reply.error()));
                else if (reply.value() == QLatin1String("na"))
                    reason = msgNotSupported_;
                else if (reply.value() == QLatin1String("no"))
                    reason = msgNotAllowed_;
                // "yes", or "challenge": polkit asks first, which the call lets it do.
                unavailable_[action] = reason;
                emit availabilityChanged();
            });
}

QString WhenDone::unavailableText(Action action) const
{
    const QString reason = unavailableReason(action);
    // Without the test a possible action would get the "Not possible here" sentence with no reason
    // in it.
    return reason.isEmpty() ? QString() : FormatText(msgUnavailable_, reason);
}

QMenu *CreateWhenDoneMenu(WhenDone *whenDone, QWidget *parent)
{
    using Action = WhenDone::Action;
    auto *menu = new QMenu(QStringLiteral("When done"), parent);
    menu->setObjectName(QStringLiteral("N_WhenDone"));
    // A greyed entry says why through its tooltip.
    menu->setToolTipsVisible(true);
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    const QList<std::pair<Action, const char *>> choices = {
        {Action::Nothing, "N_WhenDoneNothing"},
        {Action::Quit, "N_WhenDoneQuit"},
        {Action::Suspend, "N_WhenDoneSuspend"},
        {Action::PowerOff, "N_WhenDonePowerOff"},
    };
    QMap<Action, QAction *> items;
    for (const auto &[action, name] : choices) {
        auto *item = new QAction(QString::fromLatin1(name), menu);
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        // actionChanged reports only later changes, so the present choice has to be ticked here.
        item->setChecked(action == whenDone->action());
        group->addAction(item);
        menu->addAction(item);
        // triggered comes from the person's choice only, not from setChecked(), so the update
        // through actionChanged does not come back here.
        QObject::connect(item, &QAction::triggered, whenDone,
                         [whenDone, action] { whenDone->setAction(action); });
        items.insert(action, item);
    }
    // The map is captured by value because the local one ends with this function; the menu as
    // context ends the connection when it is destroyed.
    QObject::connect(whenDone, &WhenDone::actionChanged, menu,
                     [items](Action action) { items.value(action)->setChecked(true); });
    menu->addSeparator();
    auto *failures = new QAction(QStringLiteral("N_WhenDoneEvenAfterFailures"), menu);
    failures->setObjectName(QStringLiteral("N_WhenDoneEvenAfterFailures"));
    failures->setCheckable(true);
    failures->setChecked(whenDone->evenAfterFailures());
    menu->addAction(failures);
    QObject::connect(failures, &QAction::toggled, whenDone, &WhenDone::setEvenAfterFailures);

    // The answers arrive after the menu has opened, so its entries may change while it is showing.
    QObject::connect(menu, &QMenu::aboutToShow, whenDone, &WhenDone::checkAvailability);
    QObject::connect(whenDone, &WhenDone::availabilityChanged, menu, [whenDone, items] {
        // Only these two depend on the login manager; Nothing and Quit stay enabled.
        for (Action action : {Action::Suspend, Action::PowerOff}) {
            const QString reason = whenDone->unavailableReason(action);
            QAction *item = items.value(action);
            item->setEnabled(reason.isEmpty());
            item->setToolTip(whenDone->unavailableText(action));
        }
    });
    return menu;
}
