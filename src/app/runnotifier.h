#pragma once

#include "base/language.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QDBusPendingCallWatcher;
class QSystemTrayIcon;
class NotificationSignals;

// How a run ended, counted by job.
struct RunOutcome {
    int converted = 0;
    int incomplete = 0; // converted, but shorter than expected
    int failed = 0;
    int skipped = 0;
    bool stopped = false; // the person stopped the run
};

// Tells the desktop about the run: a notification when it ends, and the
// progress on the program's launcher entry while it goes. Sends only; the
// window decides when a word is wanted (not while it is active itself).
//
// The notification goes over the session bus to org.freedesktop.Notifications;
// where no such service answers, through the system tray if there is one, else
// nowhere. Every bus call is asynchronous, so nothing here waits.
class RunNotifier : public QObject, public LanguageTarget
{
    Q_OBJECT
public:
    // On the session bus, connected when first needed: the connection costs
    // the window's start a round trip to the bus.
    explicit RunNotifier(QObject *parent = nullptr);
    explicit RunNotifier(const QDBusConnection &bus, QObject *parent = nullptr);
    ~RunNotifier() override;

    LanguageBindings languageBindings() override;

    void runEnded(const RunOutcome &outcome);

    // fraction 0..1 of the whole run; updates go out a few times a second at most.
    void setProgress(double fraction);
    void clearProgress();

    // The launcher entry and the notification name the program by its desktop
    // file: QGuiApplication::desktopFileName(), else "taviro".
    QString desktopEntry() const;

    // The notification's texts, from the language file's keys.
    QString summaryText(const RunOutcome &outcome) const;
    QString bodyText(const RunOutcome &outcome) const;

    static constexpr int kProgressIntervalMs = 250;

signals:
    // The person clicked the notification: the window should come forward.
    void activateRequested();

private:
    bool busConnected();
    void notifyOverBus(const QString &summary, const QString &body);
    void notifyInTray(const QString &summary, const QString &body);
    void notifyReplied(QDBusPendingCallWatcher *watcher, const QString &summary,
                       const QString &body);
    void actionInvoked(uint id, const QString &actionKey);
    void sendProgress(double fraction, bool visible);
    void progressTimeout();

    QDBusConnection bus_{QString()};
    bool sessionBus_ = false; // bus_ is to be the session bus
    bool busReady_ = false;   // bus_ is set and, if connected, listened to
    NotificationSignals *signals_ = nullptr;
    uint notificationId_ = 0; // the last one the service gave us; 0 = none
    QPointer<QSystemTrayIcon> tray_;
    QTimer trayHideTimer_;

    QTimer progressTimer_;
    double pendingProgress_ = -1; // waiting for the timer; < 0 = nothing waiting
    double sentProgress_ = -1;    // last sent; < 0 = not visible

    QString msgRunFinished_;
    QString msgRunStopped_;
    QString msgCountConverted_;
    QString msgCountIncomplete_;
    QString msgCountFailed_;
    QString msgCountSkipped_;
    QString msgCountSeparator_;
};
