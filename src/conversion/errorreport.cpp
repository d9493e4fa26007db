/*
 * Builds the form body of an error report, posts it and reduces the server's answer to one text.
 * Post() starts the request and returns at once; onFinished() later ends it with either replied()
 * or failed(). The two share reply_: while it is set a report is under way, and a further Post()
 * is dropped.
 */
#include "errorreport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

QByteArray EncodeFormValue(const QByteArray &value)
{
    // Qt leaves "-._~" alone as well; the report encodes them like any other
    // byte. The blank is kept out of the encoding to become "+".
    return value.toPercentEncoding(" ", "-._~").replace(' ', '+');
}

QByteArray ErrorReportBody(const ErrorReport &report)
{
    const auto pair = [](const char *name, const QString &value) {
        return QByteArray(name) + EncodeFormValue(value.toUtf8()) + '&';
    };
    // A null or empty value keeps its pair, so the fifth one goes out as "reg_user_name=&".
    return pair("user_name=", report.userName) + pair("user_email=", report.userEmail)
           + pair("order_id=", report.orderId) + pair("debug_info=", report.debugInfo)
           + pair("reg_user_name=", QString()) + pair("product_name=", report.productName);
}

QString ErrorReportReplyText(const QByteArray &body)
{
    // Only a body without bytes becomes "Error"; one of blanks alone, such as "\r\n", ends as an
    // empty text.
    QString text = body.isEmpty() ? QStringLiteral("Error") : QString::fromUtf8(body);
    const auto blankOrControl = [](QChar c) { return c.unicode() <= 0x20 || c.category() == QChar::Other_Control; };
    qsizetype from = 0, to = text.size();
    while (from < to && blankOrControl(text.at(from)))
        ++from;
    while (to > from && blankOrControl(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

QUrl CodecsPageUrl(const QString &codecsPage, const QString &formats)
{
    // Encoding first keeps a value from starting a second query item: "mkv,a&b" gives
    // "?format=mkv,a%26b".
    const QByteArray value = QUrl::toPercentEncoding(formats, ",");
    return QUrl::fromEncoded(codecsPage.toUtf8() + "?format=" + value, QUrl::StrictMode);
}

ErrorReportPoster::ErrorReportPoster(QObject *parent)
    : QObject(parent), network_(new QNetworkAccessManager(this))
{
}

void ErrorReportPoster::Post(const QUrl &url, const ErrorReport &report)
{
    if (reply_)
        return;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    // A redirect thus arrives as a 3xx status, which onFinished() reports as a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs_);
    reply_ = network_->post(request, ErrorReportBody(report));
    connect(reply_, &QNetworkReply::finished, this, &ErrorReportPoster::onFinished);
}

void ErrorReportPoster::onFinished()
{
    // Cleared before any signal goes out, so that a slot may call Post() again straight away.
    QNetworkReply *reply = reply_;
    reply_ = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An expired timeout aborts the reply with this error. It is tested before the status, because
    // a 200 may have arrived before the body stalled.
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        emit failed(QStringLiteral("The error report got no answer within %1 seconds")
                        .arg(timeoutMs_ / 1000));
        return;
    }
    // Status 0 means that no HTTP answer came at all, so the text is Qt's own.
    if (status < 200 || status > 299) {
        const QString reason = status != 0
            ? QStringLiteral("The server answered %1 %2")
                  .arg(status)
                  .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
            : reply->errorString();
        emit failed(reason.trimmed());
        return;
    }
    emit replied(ErrorReportReplyText(reply->readAll()));
}
