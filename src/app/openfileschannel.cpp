/*
 * Carries file paths from a new start to a running window over a local socket, both ends deriving
 * the socket name from the same settings file. The sender blocks through connecting, writing and
 * waiting for one answer byte, all against one deadline. The receiver runs on the event loop: each
 * connection gathers bytes in its own buffer, which is decoded afresh after every arrival until a
 * whole message is there. Only then is the answer sent and the signal with the paths emitted.
 */
#include "openfileschannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr char kReceived = 'K';

void AppendLength(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

OpenFilesChannel::OpenFilesChannel(const QString &configFile, QObject *parent)
    : QObject(parent), name_(ServerName(configFile))
{
}

OpenFilesChannel::~OpenFilesChannel() = default;

// The name is a fixed prefix and 16 hex digits of a hash, which keeps it short however long the
// settings path is.
QString OpenFilesChannel::ServerName(const QString &configFile)
{
    QString user;
#ifdef Q_OS_UNIX
    user = QString::number(::getuid());
#else
    user = qEnvironmentVariable("USERNAME");
#endif
    const QFileInfo config(configFile);
    // The canonical path lets a symbolic link and its target give one name; it is empty for a
    // missing file, so the absolute path stands in then.
    const QString where = config.exists() ? config.canonicalFilePath() : config.absoluteFilePath();
    const QByteArray key = QCryptographicHash::hash((user + u'\n' + where).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    const QString name = QStringLiteral("taviro-") + QString::fromLatin1(key);
#ifdef Q_OS_UNIX
    // The runtime folder is the user's alone (Qt makes sure of it), so no one
    // else can take the name first and be handed the paths.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(name);
#endif
    return name;
}

// The single path "/a" becomes 00 00 00 01, 00 00 00 02, 2F 61: ten bytes. Lengths count UTF-8
// bytes, not characters.
QByteArray OpenFilesChannel::EncodeMessage(const QStringList &paths)
{
    QByteArray message;
    AppendLength(message, quint32(paths.size()));
    for (const QString &path : paths) {
        const QByteArray bytes = path.toUtf8();
        AppendLength(message, quint32(bytes.size()));
        message += bytes;
    }
    return message;
}

bool OpenFilesChannel::HandToRunningWindow(const QStringList &paths, int timeoutMs)
{
    // Each wait below gets only what is left of this one deadline, so the waits cannot add up
    // beyond timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(EncodeMessage(paths));
    // No event loop runs here, so the waiting call itself drives the writing.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    // Taken only once the window says so: a window that ends meanwhile has
    // not added them, and this start opens its own.
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kReceived;
}

bool OpenFilesChannel::IsListening() const
{
    return server_ && server_->isListening();
}

bool OpenFilesChannel::Listen()
{
    if (IsListening())
        return true;
    // Reached with a server only when an earlier attempt failed to listen.
    delete server_;
    server_ = new QLocalServer(this);
    // Access options take effect when the socket is created, so they are set before listen().
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &OpenFilesChannel::acceptConnection);
    if (server_->listen(name_))
        return true;
    // Removing a leftover socket helps only against a name in use; other errors end here.
    if (server_->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // A name in use: a living window answers at once; a socket that a crash
    // left behind refuses, and is removed.
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(name_);
    return server_->listen(name_);
}

void OpenFilesChannel::acceptConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A sender that stops midway is not waited on.
        QTimer::singleShot(kReceiveTimeoutMs, socket, [socket] { socket->abort(); });
        // Owned by the lambda below, so the partial message lives between arrivals and goes with
        // the connection.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > kMaxMessageBytes) {
                socket->abort();
                return;
            }
            QStringList paths;
            bool ok = true;
            // False means incomplete: the bytes stay in the buffer and the next arrival tries
            // again.
            if (!decodeMessage(*buffer, paths, ok))
                return;
            if (!ok) {
                socket->abort();
                return;
            }
            socket->putChar(kReceived);
            // Closing waits for the queued answer byte to be written, whereas abort() would
            // discard it.
            socket->disconnectFromServer();
            if (!paths.isEmpty())
                emit pathsReceived(paths);
        });
    }
}

// Parsing starts at the front each time and changes paths and buffer only on success. With count
// 1, length 2 and one byte of text present it returns false; the second byte completes the path.
bool OpenFilesChannel::decodeMessage(QByteArray &buffer, QStringList &paths, bool &ok)
{
    ok = true;
    qsizetype at = 0;
    const auto readLength = [&](quint32 &value) {
        if (buffer.size() - at < 4)
            return false;
        value = qFromBigEndian<quint32>(buffer.constData() + at);
        at += 4;
        return true;
    };
    quint32 count = 0;
    if (!readLength(count))
        return false;
    // Limits are checked as soon as a number is read, so an oversized claim is refused without
    // waiting for its data.
    if (count > kMaxPaths) {
        ok = false;
        return true;
    }
    QStringList found;
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        if (!readLength(length))
            return false;
        if (length > kMaxPathBytes) {
            ok = false;
            return true;
        }
        if (buffer.size() - at < qsizetype(length))
            return false;
        found << QString::fromUtf8(buffer.constData() + at, length);
        at += length;
    }
    paths = found;
    buffer.remove(0, at);
    return true;
}
