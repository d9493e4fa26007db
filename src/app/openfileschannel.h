#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// Files named to a second start of the program while a window runs go to that
// window, so that a person has one window and one job list. The window listens
// on a local socket whose name is its user's and its settings' own (a portable
// copy and an installed one, or two users, never meet); a start with files
// hands them over and ends.
//
// A message is a count and then each path, each a 32-bit big-endian length and
// the path's UTF-8 bytes; the window answers one byte once it has them all.
// The paths are absolute (resolved by the sender in its own working folder)
// and are data only: the window looks them up as files and folders.
class OpenFilesChannel : public QObject
{
    Q_OBJECT
public:
    // configFile: the settings file in use, which tells one installation's
    // window from another's.
    explicit OpenFilesChannel(const QString &configFile, QObject *parent = nullptr);
    ~OpenFilesChannel() override;

    // The socket's full name: in the user's runtime folder, which only they can
    // enter.
    static QString ServerName(const QString &configFile);

    // Hands paths to a running window, waiting at most timeoutMs in all; false
    // when no window took them. Blocks: meant for a start before its window.
    bool HandToRunningWindow(const QStringList &paths, int timeoutMs = 2000);

    // Starts listening. A socket left by a program that crashed is removed
    // (nobody answers on it); one a living window answers on is left to it.
    bool Listen();
    bool IsListening() const;

    // The most paths and bytes of one path a message may carry; more ends the
    // connection unread.
    static constexpr quint32 kMaxPaths = 100000;
    static constexpr quint32 kMaxPathBytes = 64 * 1024;
    static constexpr qsizetype kMaxMessageBytes = 16 * 1024 * 1024;
    // A connection that has not sent its whole message by then is dropped.
    static constexpr int kReceiveTimeoutMs = 5000;

    // The message for paths, as the sender writes it.
    static QByteArray EncodeMessage(const QStringList &paths);

signals:
    // Paths another start of the program named, in its order.
    void pathsReceived(const QStringList &paths);

private:
    void acceptConnection();
    // Reads what has arrived; true once the whole message is read (paths
    // then holds it) or the message is bad (ok false).
    static bool decodeMessage(QByteArray &buffer, QStringList &paths, bool &ok);

    QString name_;
    QLocalServer *server_ = nullptr;
};

