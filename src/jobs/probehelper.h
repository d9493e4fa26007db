#pragma once

#include "protocol/probeanswer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class TimedProcess;

// One media reader (taviro-probe) kept running for many files: one request
// at a time, each bounded by a time limit. A reader that dies, hangs past the
// limit or answers what cannot be read is ended; that request alone fails, and
// the next one starts a new reader. Everything is told from the event loop;
// destroying the helper ends its reader.
class ProbeHelper : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Answered,
        Stopped,    // the reader died or answered nonsense on this request
        TimedOut,   // killed at the time limit
        CannotStart // errorText says why
    };
    using Done = std::function<void(Outcome, const ProbeAnswer &)>;

    ProbeHelper(const QString &program, int timeoutMs, QObject *parent = nullptr);
    ~ProbeHelper() override;

    bool isBusy() const { return static_cast<bool>(done_); }
    // Sends the request; done is called once, from the event loop. Ignored
    // while busy.
    void ask(const ProbeRequest &request, Done done);

    int processesStarted() const { return starts_; }
    // The running reader's process id, else 0.
    qint64 processId() const;
    QString errorText() const { return errorText_; }

private:
    void start();
    void onStarted();
    void onOutput();
    void onEnded();
    void finish(Outcome outcome, const ProbeAnswer &answer = {});

    QString program_;
    int timeoutMs_;
    TimedProcess *process_ = nullptr;
    bool running_ = false;   // started, not yet ended
    QByteArray unsent_;      // written once the reader runs
    std::string output_;
    Done done_;
    int starts_ = 0;
    QString errorText_;
};
