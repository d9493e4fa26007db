#pragma once

#include "base/language.h"

#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

class QDBusPendingCallWatcher;
class QMenu;
class QWidget;

// What the program does once a run has converted its list: nothing, close
// itself, or have the system's login manager (logind, on the system bus)
// suspend or power off the computer. A countdown comes first, so that whoever
// is there can cancel it.
//
// The choice lasts for this session only and goes back to Nothing once it has
// acted: a power-off remembered across starts, or one that comes back after
// the computer wakes from a suspend, would catch people unawares.
//
// Every bus call is asynchronous; nothing here waits.
class WhenDone : public QObject, public LanguageTarget
{
    Q_OBJECT
public:
    enum class Action { Nothing, Quit, Suspend, PowerOff };
    Q_ENUM(Action)

    // How a run ended, as far as the choice cares.
    struct RunEnd {
        bool completed = false; // the run went through its list
        bool stopped = false;   // the person stopped it
        int failed = 0;         // jobs that failed or came out incomplete
    };

    static constexpr int kCountdownSeconds = 60;

    // The system bus is connected when first needed: the connection costs a
    // round trip, which the window's start has no need to pay.
    explicit WhenDone(QObject *parent = nullptr);
    ~WhenDone() override;

    LanguageBindings languageBindings() override;

    Action action() const { return action_; }
    void setAction(Action action);
    // A run with failed jobs counts as done too.
    bool evenAfterFailures() const { return evenAfterFailures_; }
    void setEvenAfterFailures(bool on);
    // The countdown's length; tests shorten it.
    void setCountdownSeconds(int seconds) { countdownSeconds_ = qMax(1, seconds); }

    // Whether a run that ended so calls for the action: one that went through
    // its list without being stopped, and without a failure unless failures
    // are allowed.
    static bool Acts(Action action, bool evenAfterFailures, const RunEnd &end);

    // Starts the countdown when the run's end calls for the choice.
    void runEnded(const RunEnd &end);
    // Counts down towards the chosen action (not Nothing).
    void startCountdown();
    void cancel();
    bool IsCounting() const { return ticker_.isActive(); }
    int secondsLeft() const { return secondsLeft_; }
    // "Power off in 58 s".
    QString countdownText() const;

    // Asks the login manager what this computer allows; availabilityChanged
    // tells when the answers are in.
    void checkAvailability();
    // Why the action cannot be asked for here, in words; empty when it can
    // (or nothing is known yet).
    QString unavailableReason(Action action) const { return unavailable_.value(action); }
    // The same as the menu tells it: "Not possible here: …"; empty when possible.
    QString unavailableText(Action action) const;

signals:
    void actionChanged(WhenDone::Action action);
    void countdownStarted();
    void countdownTicked();
    // Cancelled, or reached zero.
    void countdownEnded();
    // The window closes, the normal way.
    void quitRequested();
    // The login manager refused or could not be reached; the text says why.
    void failed(const QString &text);
    void availabilityChanged();

private:
    bool busConnected();
    void tick();
    void act();
    void callLogin(Action action);
    void askCan(Action action);

    QDBusConnection bus_{QString()};
    bool busTried_ = false;
    Action action_ = Action::Nothing;
    bool evenAfterFailures_ = false;
    int countdownSeconds_ = kCountdownSeconds;
    int secondsLeft_ = 0;
    Action counting_ = Action::Nothing; // the action the countdown leads to
    QTimer ticker_;
    QMap<Action, QString> unavailable_;
    QMap<Action, QDBusPendingCallWatcher *> asking_;

    QString msgCountdownQuit_ = QStringLiteral("Taviro closes in %s s");
    QString msgCountdownSuspend_ = QStringLiteral("Suspend in %s s");
    QString msgCountdownPowerOff_ = QStringLiteral("Power off in %s s");
    QString msgSuspendFailed_ = QStringLiteral("The computer could not be suspended: %s");
    QString msgPowerOffFailed_ = QStringLiteral("The computer could not be powered off: %s");
    QString msgUnavailable_ = QStringLiteral("Not possible here: %s");
    QString msgNotSupported_ = QStringLiteral("this computer does not support it");
    QString msgNotAllowed_ = QStringLiteral("you are not allowed to do it");
    QString msgNoLoginManager_ = QStringLiteral("the login manager cannot be reached (%s)");
};

// The File menu's "When done" entries: the exclusive choice and the
// failures' tick, following the WhenDone both ways. Each opening asks the
// login manager again what the computer allows; what it cannot do is greyed,
// its tooltip saying why. The entries' names are their language keys.
QMenu *CreateWhenDoneMenu(WhenDone *whenDone, QWidget *parent);
