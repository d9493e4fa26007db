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

struct TfrmUnSupportFormat::Ui {
    QGroupBox *GroupBoxNotice = nullptr;
    QLabel *LabelUnSupportFormat = nullptr;
    QPushButton *ButtonDownloadCodecs = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QLabel *LabelErrorMsg = nullptr;
    QLabel *LabelUserName = nullptr;
    QLineEdit *EditUserName = nullptr;
    QLabel *LabelUserEmail = nullptr;
    QLineEdit *EditUserEmail = nullptr;
    QLabel *LabelOrderID = nullptr;
    QLineEdit *EditOrderID = nullptr;
    QLabel *LabelOrderIDNotice = nullptr;
    QPlainTextEdit *RichEditErrorMsg = nullptr;
    QPushButton *ButtonSendErrorReport = nullptr;
};

TfrmUnSupportFormat::TfrmUnSupportFormat(const FailedInputServices &services, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui>()), services_(services),
      poster_(new ErrorReportPoster(this))
{
    Ui &ui = *ui_;
    MakeFixedDialog(this, "frmUnSupportFormat", 394, 366);
    setWindowTitle(QStringLiteral("Error"));
    ui.GroupBoxNotice = PlaceControl<QGroupBox>(this, "GroupBoxNotice", {8, 4, 378, 112});
    ui.LabelUnSupportFormat = PlaceControl<QLabel>(
        ui.GroupBoxNotice, "LabelUnSupportFormat", {10, 14, 358, 58},
        QStringLiteral("由于系统中缺少%s格式的解码器，故此类文件未转换成功。"
                       "现在是否打开我们的官方网站以下载相关的解码器并安装？"));
    ui.LabelUnSupportFormat->setWordWrap(true);
    ui.LabelUnSupportFormat->setTextFormat(Qt::PlainText);
    ui.ButtonDownloadCodecs = PlaceControl<QPushButton>(ui.GroupBoxNotice, "ButtonDownloadCodecs",
                                                        {84, 78, 100, 25}, QStringLiteral("Yes"));
    ui.ButtonCancel = PlaceControl<QPushButton>(ui.GroupBoxNotice, "ButtonCancel",
                                                {194, 78, 100, 25}, QStringLiteral("No"));
    ui.LabelErrorMsg = PlaceControl<QLabel>(
        this, "LabelErrorMsg", {8, 120, 378, 32},
        QStringLiteral("如您安装解码器后，仍然无法转换，请将以下错误信息发送给我们："));
    ui.LabelErrorMsg->setWordWrap(true);
    ui.LabelUserName =
        PlaceControl<QLabel>(this, "LabelUserName", {8, 158, 96, 20}, QStringLiteral("您的姓名："));
    ui.EditUserName = PlaceControl<QLineEdit>(this, "EditUserName", {106, 156, 170, 22});
    ui.LabelUserEmail = PlaceControl<QLabel>(this, "LabelUserEmail", {8, 184, 96, 20},
                                             QStringLiteral("您的EMAIL："));
    ui.EditUserEmail = PlaceControl<QLineEdit>(this, "EditUserEmail", {106, 182, 170, 22});
    ui.LabelOrderID =
        PlaceControl<QLabel>(this, "LabelOrderID", {8, 210, 96, 20}, QStringLiteral("订单编号："));
    ui.EditOrderID = PlaceControl<QLineEdit>(this, "EditOrderID", {106, 208, 170, 22});
    ui.LabelOrderIDNotice = PlaceControl<QLabel>(this, "LabelOrderIDNotice", {282, 206, 104, 26});
    ui.LabelOrderIDNotice->setWordWrap(true);
    ui.RichEditErrorMsg = PlaceControl<QPlainTextEdit>(this, "RichEditErrorMsg", {8, 238, 378, 90});
    ui.ButtonSendErrorReport = PlaceControl<QPushButton>(
        this, "ButtonSendErrorReport", {137, 334, 120, 26}, QStringLiteral("Send Report"));

    connectGuarded(ui.ButtonDownloadCodecs, &QPushButton::clicked, this,
                   &TfrmUnSupportFormat::ButtonDownloadCodecsClick);
    connectGuarded(ui.ButtonCancel, &QPushButton::clicked, this,
                   &TfrmUnSupportFormat::ButtonCancelClick);
    connectGuarded(ui.ButtonSendErrorReport, &QPushButton::clicked, this,
                   &TfrmUnSupportFormat::ButtonSendErrorReportClick);
    connect(poster_, &ErrorReportPoster::replied, this, &TfrmUnSupportFormat::onReplied);
    connect(poster_, &ErrorReportPoster::failed, this, &TfrmUnSupportFormat::onFailed);
}

TfrmUnSupportFormat::~TfrmUnSupportFormat() = default;

void TfrmUnSupportFormat::ShowFailedFormats(const QString &formats)
{
    failedFormats_ = formats;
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
    ui_->LabelUnSupportFormat->setText(FormatText(texts_.messageTemplate, failedFormats_));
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
    ui_->RichEditErrorMsg->setPlainText(lines.join(u'\n'));
}

void TfrmUnSupportFormat::ButtonDownloadCodecsClick()
{
    services_.OpenCodecsPage(failedFormats_);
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
    if (ui_->EditUserEmail->text().isEmpty()) {
        // The field takes the focus once the box is answered; the box waits
        // for nobody meanwhile.
        OpenMessageBox(this, texts_.emailPrompt, QMessageBox::Ok,
                       [this](QMessageBox::StandardButton) { ui_->EditUserEmail->setFocus(); });
        return;
    }
    ErrorReport report;
    report.userName = ui_->EditUserName->text();
    report.userEmail = ui_->EditUserEmail->text();
    report.orderId = ui_->EditOrderID->text();
    report.debugInfo = ui_->RichEditErrorMsg->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    report.productName = services_.ReadProductName();
    // The window keeps painting while the report travels; the dialog waits.
    setEnabled(false);
    poster_->Post(QUrl(services_.ErrorReportAddress()), report);
}

void TfrmUnSupportFormat::onReplied(const QString &text)
{
    setEnabled(true);
    // The dialog goes once its reply has been read.
    OpenMessageBox(this, text, QMessageBox::Ok, [this](QMessageBox::StandardButton) { hide(); });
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
    b.append({s, QStringLiteral("msgUnSupportFormat"),
              [this](const QString &t) { texts_.messageTemplate = t; }});
    b.append({s, QStringLiteral("msgPleaseInputEmail"),
              [this](const QString &t) { texts_.emailPrompt = t; }});
    return b;
}
