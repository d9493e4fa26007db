#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QNetworkReply>

class QNetworkAccessManager;

// The error report's wire format: an HTML form post whose values are encoded
// byte by byte (letters and digits stay, a space becomes "+", every other byte
// "%XX" in upper-case hexadecimal); every pair is followed by "&".
QByteArray EncodeFormValue(const QByteArray &value);

struct ErrorReport {
    QString userName;
    QString userEmail;
    QString orderId;
    QString debugInfo; // lines separated by carriage return and line feed
    QString productName;
};
QByteArray ErrorReportBody(const ErrorReport &report);

// The text shown for a server's reply body: "Error" for an empty body, then
// without leading and trailing blanks and control characters.
QString ErrorReportReplyText(const QByteArray &body);

// The codecs page with the failed formats as its "format" query value. Dots
// and commas stay as they are; anything that would change the address is
// percent-encoded.
QUrl CodecsPageUrl(const QString &codecsPage, const QString &formats);

// Posts one report without blocking the window. Redirects are not followed;
// a status outside 200 to 299, a failed connection or 30 seconds without an
// answer end it with failed().
class ErrorReportPoster : public QObject
{
    Q_OBJECT
public:
    explicit ErrorReportPoster(QObject *parent = nullptr);

    int timeoutMs() const { return timeoutMs_; }
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }

    void Post(const QUrl &url, const ErrorReport &report);
    bool IsBusy() const { return reply_ != nullptr; }

signals:
    void replied(const QString &text);
    void failed(const QString &error);

private:
    void onFinished();

    QNetworkAccessManager *network_;
    int timeoutMs_ = 30000;
    QPointer<QNetworkReply> reply_;
};
