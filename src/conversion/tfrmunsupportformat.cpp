#include "tfrmunsupportformat.h"

#include "errorreport.h"
#include "base/dialogframe.h"
#include "base/errorhandler.h"
#include "base/formattext.h"
#include "base/messagebox.h"

#include <QFile>
#include <QRegularExpression>
#include <QShowEvent>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TfrmUnSupportFormat::TfrmUnSupportFormat(const FailedInputServices &services, QWidget *parent)
    : QDialog(parent), services_(services), poster_(new ErrorReportPoster(this))
{
    MakeFixedDialog(this, "frmUnSupportFormat", 394, 366);
    setWindowTitle(QStringLiteral("Error"));
    GroupBoxNotice = PlaceControl<QGroupBox>(this, "GroupBoxNotice", {8, 4, 378, 112});
    LabelUnSupportFormat = PlaceControl<QLabel>(
        GroupBoxNotice, "LabelUnSupportFormat", {10, 14, 358, 58},
        QStringLiteral("由于系统中缺少%s格式的解码器，故此类文件未转换成功。"
                       "现在是否打开我们的官方网站以下载相关的解码器并安装？"));
    LabelUnSupportFormat->setWordWrap(true);
    LabelUnSupportFormat->setTextFormat(Qt::PlainText);
    ButtonDownloadCodecs = PlaceControl<QPushButton>(GroupBoxNotice, "ButtonDownloadCodecs",
                                                     {84, 78, 100, 25}, QStringLiteral("Yes"));
    ButtonCancel = PlaceControl<QPushButton>(GroupBoxNotice, "ButtonCancel", {194, 78, 100, 25},
                                             QStringLiteral("No"));
    LabelErrorMsg = PlaceControl<QLabel>(
        this, "LabelErrorMsg", {8, 120, 378, 32},
        QStringLiteral("如您安装解码器后，仍然无法转换，请将以下错误信息发送给我们："));
    LabelErrorMsg->setWordWrap(true);
    LabelUserName = PlaceControl<QLabel>(this, "LabelUserName", {8, 158, 96, 20},
                                         QStringLiteral("您的姓名："));
    EditUserName = PlaceControl<QLineEdit>(this, "EditUserName", {106, 156, 170, 22});
    LabelUserEmail = PlaceControl<QLabel>(this, "LabelUserEmail", {8, 184, 96, 20},
                                          QStringLiteral("您的EMAIL："));
    EditUserEmail = PlaceControl<QLineEdit>(this, "EditUserEmail", {106, 182, 170, 22});
    LabelOrderID = PlaceControl<QLabel>(this, "LabelOrderID", {8, 210, 96, 20},
                                        QStringLiteral("订单编号："));
    EditOrderID = PlaceControl<QLineEdit>(this, "EditOrderID", {106, 208, 170, 22});
    LabelOrderIDNotice = PlaceControl<QLabel>(this, "LabelOrderIDNotice", {282, 206, 104, 26});
    LabelOrderIDNotice->setWordWrap(true);
    RichEditErrorMsg = PlaceControl<QPlainTextEdit>(this, "RichEditErrorMsg", {8, 238, 378, 90});
    ButtonSendErrorReport = PlaceControl<QPushButton>(this, "ButtonSendErrorReport",
                                                      {137, 334, 120, 26},
                                                      QStringLiteral("Send Report"));

    connectGuarded(ButtonDownloadCodecs, &QPushButton::clicked, this,
                   &TfrmUnSupportFormat::ButtonDownloadCodecsClick);
    connectGuarded(ButtonCancel, &QPushButton::clicked, this, &TfrmUnSupportFormat::ButtonCancelClick);
    connectGuarded(ButtonSendErrorReport, &QPushButton::clicked, this,
                   &TfrmUnSupportFormat::ButtonSendErrorReportClick);
    connect(poster_, &ErrorReportPoster::replied, this, &TfrmUnSupportFormat::onReplied);
    connect(poster_, &ErrorReportPoster::failed, this, &TfrmUnSupportFormat::onFailed);
}

void TfrmUnSupportFormat::ShowFailedFormats(const QString &formats)
{
    failedFormats = formats;
    if (isVisible())
        FormShow(); // a second run's list replaces the first one's
    CentreOn(this, parentWidget());
    show();
    raise();
    activateWindow();
}

void TfrmUnSupportFormat::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmUnSupportFormat::FormShow()
{
    LabelUnSupportFormat->setText(FormatText(messageTemplate, failedFormats));
    LoadLogIntoReport();
}

void TfrmUnSupportFormat::LoadLogIntoReport()
{
    QFile log(services_.ConversionLogFile());
    if (!log.exists() || !log.open(QIODevice::ReadOnly))
        return;
    // Lines end at CR LF, a lone CR or a lone LF, as the engine wrote them;
    // the break that ends the last line opens no line of its own.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList lines = QString::fromUtf8(log.readAll()).split(lineBreak);
    if (lines.last().isEmpty())
        lines.removeLast();
    RichEditErrorMsg->setPlainText(lines.join(u'\n'));
}

void TfrmUnSupportFormat::ButtonDownloadCodecsClick()
{
    services_.OpenCodecsPage(failedFormats);
}

void TfrmUnSupportFormat::ButtonCancelClick()
{
    hide();
}

bool TfrmUnSupportFormat::IsSending() const
{
    return poster_->IsBusy();
}

void TfrmUnSupportFormat::ButtonSendErrorReportClick()
{
    if (poster_->IsBusy())
        return;
    if (EditUserEmail->text().isEmpty()) {
        ShowMessageBox(this, emailPrompt, QMessageBox::Ok);
        EditUserEmail->setFocus();
        return;
    }
    ErrorReport report;
    report.userName = EditUserName->text();
    report.userEmail = EditUserEmail->text();
    report.orderId = EditOrderID->text();
    report.debugInfo = RichEditErrorMsg->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    report.productName = services_.ReadProductName();
    // The window keeps painting while the report travels; the dialog waits.
    setEnabled(false);
    poster_->Post(QUrl(services_.ErrorReportAddress()), report);
}

void TfrmUnSupportFormat::onReplied(const QString &text)
{
    setEnabled(true);
    ShowMessageBox(this, text, QMessageBox::Ok);
    hide();
}

void TfrmUnSupportFormat::onFailed(const QString &error)
{
    setEnabled(true);
    ShowErrorMessage(error);
}

LanguageBindings TfrmUnSupportFormat::languageBindings()
{
    const QString s = QStringLiteral("frmUnSupportFormat");
    // Captions go by the controls' names; the rest is listed here. The
    // notice's frame has no caption and its text is made from
    // msgUnSupportFormat at each show.
    LanguageBindings b = CaptionBindings(
        s, this, {QStringLiteral("GroupBoxNotice"), QStringLiteral("LabelUnSupportFormat")});
    b.append({s, QStringLiteral("caption"), [this](const QString &t) { setWindowTitle(t); }});
    b.append({s, QStringLiteral("msgUnSupportFormat"), [this](const QString &t) { messageTemplate = t; }});
    b.append({s, QStringLiteral("msgPleaseInputEmail"), [this](const QString &t) { emailPrompt = t; }});
    return b;
}
