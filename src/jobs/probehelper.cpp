/*
 * Keeps one child process alive across requests and passes each answer to the callback given with
 * the request. A filled done_ marks the helper busy. The request's bytes are written at once to a
 * running process, or wait in unsent_ until onStarted. Answers gather in output_ until a whole one
 * can be taken, and both an answer and the end of the process lead to finish, which frees the
 * helper for the next request.
 */
#include "probehelper.h"

#include "base/timedprocess.h"

#include <QProcess>

#include <utility>

namespace {

// How long a reader may take to be reaped after SIGKILL.
constexpr int kReapMs = 1000;

} // namespace

ProbeHelper::ProbeHelper(const QString &program, int timeoutMs, QObject *parent)
    : QObject(parent), program_(program), timeoutMs_(timeoutMs)
{
}

ProbeHelper::~ProbeHelper()
{
    if (process_) {
        // Cut off first, so the kill below cannot call onEnded on a half-destroyed helper; a
        // request still waiting gets no callback.
        process_->disconnect(this);
        process_->killAndReap(kReapMs);
        delete process_;
    }
}

qint64 ProbeHelper::processId() const
{
    return running_ && process_ ? process_->process().processId() : 0;
}

void ProbeHelper::ask(const ProbeRequest &request, Done done)
{
    if (done_)
        return;
    done_ = std::move(done);
    const std::string bytes = WriteProbeRequest(request);
    unsent_ = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (!process_) {
        start();
        return;
    }
    // An idle reader has no limit, so each request sets its own.
    process_->setTimeLimit(timeoutMs_);
    if (running_)
        process_->process().write(std::exchange(unsent_, {}));
}

void ProbeHelper::start()
{
    process_ = new TimedProcess(this);
    running_ = false;
    output_.clear();
    QProcess &io = process_->process();
    // What FFmpeg might say is of no use to the list.
    io.setStandardErrorFile(QProcess::nullDevice());
    connect(process_, &TimedProcess::started, this, &ProbeHelper::onStarted);
    connect(process_, &TimedProcess::ended, this, &ProbeHelper::onEnded);
    connect(&io, &QProcess::readyReadStandardOutput, this, &ProbeHelper::onOutput);
    ++starts_;
    process_->setTimeLimit(timeoutMs_);
    process_->start(program_, {});
}

void ProbeHelper::onStarted()
{
    running_ = true;
    if (!unsent_.isEmpty())
        process_->process().write(std::exchange(unsent_, {}));
}

void ProbeHelper::onOutput()
{
    const QByteArray bytes = process_->process().readAllStandardOutput();
    output_.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    // One read may bring part of an answer or more than one; an incomplete rest stays in output_
    // for the next read.
    while (true) {
        ProbeAnswer answer;
        size_t used = 0;
        const ProbeFrame frame = TakeProbeAnswer(output_, &answer, &used);
        if (frame == ProbeFrame::Incomplete)
            return;
        if (frame == ProbeFrame::Broken || !done_) {
            // Nonsense, or an answer nobody asked for: this reader cannot be
            // trusted with the next file. Its end tells the request.
            output_.clear();
            process_->kill();
            return;
        }
        output_.erase(0, used);
        // Idle readers wait without a limit.
        process_->setTimeLimit(0);
        // Comes last because the callback may call ask at once: clearing the limit after it would
        // leave that new request unbounded.
        finish(Outcome::Answered, answer);
    }
}

void ProbeHelper::onEnded()
{
    // With process_ already null, a callback that asks again starts a new reader instead of
    // writing to the ended one.
    TimedProcess *ended = std::exchange(process_, nullptr);
    running_ = false;
    unsent_.clear();
    output_.clear();
    ended->disconnect(this);
    ended->deleteLater();
    if (ended->failedToStart()) {
        errorText_ = ended->errorText();
        finish(Outcome::CannotStart);
    } else {
        finish(ended->timedOut() ? Outcome::TimedOut : Outcome::Stopped);
    }
}

void ProbeHelper::finish(Outcome outcome, const ProbeAnswer &answer)
{
    // Emptied before the call, so the helper is no longer busy inside the callback; with no
    // request waiting nothing is called.
    if (Done done = std::exchange(done_, {}))
        done(outcome, answer);
}
