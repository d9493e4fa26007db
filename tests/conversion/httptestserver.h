/*
 * Listens on a local port, gathers the bytes of each connection until one request is complete,
 * stores its parts for the test and sends the prepared reply. It works through signals alone, so
 * it serves only while its thread processes events.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

// A real HTTP server on 127.0.0.1 for the error report's tests. It records
// each request whole and answers with the reply it was given, or never.
class HttpTestServer : public QTcpServer
{
public:
    struct Request {
        QByteArray method, path, contentType, body;
    };

    QByteArray reply; // raw response bytes; empty means never answer
    QList<Request> requests;

    HttpTestServer()
    {
        // Port 0 lets the system pick a free port, which url() reads back.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
            }
        });
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

    // Each extra header must bring its own \r\n, since the blank line follows directly.
    static QByteArray response(int status, const QByteArray &body, const QByteArray &extraHeaders = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Length: "
               + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders
               + "\r\n" + body;
    }

private:
    void onData(QTcpSocket *s)
    {
        // A request may arrive in pieces, so the bytes wait here per socket.
        QByteArray &buffer = buffers_[s];
        buffer += s->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request r;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        qsizetype length = 0;
        for (const QByteArray &line : lines) {
            const QByteArray l = line.trimmed();
            // 15 and 13 below are the lengths of the header names with their colons.
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
            if (l.toLower().startsWith("content-type:"))
                r.contentType = l.mid(13).trimmed();
        }
        // The 4 covers \r\n\r\n. Without a Content-Length the request is complete where its
        // headers end.
        if (buffer.size() < end + 4 + length)
            return;
        r.body = buffer.mid(end + 4, length);
        requests.append(r);
        // buffer refers to this entry and must not be used afterwards.
        buffers_.remove(s);
        if (!reply.isEmpty()) {
            s->write(reply);
            s->disconnectFromHost();
        }
    }

    QHash<QTcpSocket *, QByteArray> buffers_;
};
