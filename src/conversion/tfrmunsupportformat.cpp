/*
 * Shows the outcome of a run with failures and lets the user send an error report about it.
 * ShowFailedRun copies the run into run_, and FormShow fills the notice, the counts, the list and
 * the report text from that copy and from texts_. FormShow is reached through showEvent when the
 * dialog opens, and directly when it is already on screen. The texts in texts_ start empty and
 * come from the setters that languageBindings hands out, so these must have run before the first
 * show. Sending disables the dialog and gives the report to poster_, whose replied or failed
 * signal enables it again.
 */
#include "tfrmunsupportformat.h"

#include "errorreport.h"
#include "base/dialogframe.h"
#include "base/errorhandler.h"
#include "base/formattext.h"
#include "base/messagebox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QShowEvent>

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

// Plain pointers to the controls, which are created with the dialog or the group box as parent.
// Destroying this struct deletes no control. Defining it here keeps the widget classes out of the
// header.
struct TfrmUnSupportFormat::Ui {
    QLabel *LabelRunCounts = nullptr;
    QPushButton *ButtonOpenFolder = nullptr;
    QTableWidget *ListFailedFiles = nullptr;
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

// Builds the controls once and wires their signals; what depends on a run is filled in later by
// FormShow. The services are kept as a reference, so the object passed in must outlive the dialog.
TfrmUnSupportFormat::TfrmUnSupportFormat(const FailedInputServices &services, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui>()), services_(services),
      poster_(new ErrorReportPoster(this))
{
    Ui &ui = *ui_;
    // The failed files stand above the notice and the report form; both are
    // placed as they were, lower by the list's room.
    constexpr int listRoom = 160;
    // The offset moves everything from the notice down. The group box starts at 4 + 160 = 164, 8
    // below the list's lower edge at 44 + 112 = 156, and the form becomes 366 + 160 = 526 high. A
    // control added below the list needs the same offset.
    MakeFixedDialog(this, "frmUnSupportFormat", 394, 366 + listRoom);
    setWindowTitle(QStringLiteral("Error"));
    ui.LabelRunCounts = PlaceControl<QLabel>(this, "LabelRunCounts", {8, 8, 246, 32});
    ui.LabelRunCounts->setWordWrap(true);
    // Plain text shows the language file's words literally, even if they hold something that looks
    // like markup.
    ui.LabelRunCounts->setTextFormat(Qt::PlainText);
    ui.LabelRunCounts->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui.ButtonOpenFolder = PlaceControl<QPushButton>(this, "ButtonOpenFolder", {260, 10, 126, 25},
                                                    QStringLiteral("Open Output Folder"));
    ui.ListFailedFiles = PlaceControl<QTableWidget>(this, "ListFailedFiles", {8, 44, 378, 112});
    ui.ListFailedFiles->setColumnCount(2);
    ui.ListFailedFiles->setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Reason")});
    ui.ListFailedFiles->verticalHeader()->hide();
    ui.ListFailedFiles->setShowGrid(false);
    // A reason is the point of the list: it wraps rather than being cut.
    ui.ListFailedFiles->setWordWrap(true);
    ui.ListFailedFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.ListFailedFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui.ListFailedFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    // The two columns are sized to fill the width between them, so there is nothing to scroll
    // sideways to.
    ui.ListFailedFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.ListFailedFiles->setColumnWidth(0, 120);
    ui.ListFailedFiles->horizontalHeader()->setStretchLastSection(true);
    ui.ListFailedFiles->horizontalHeader()->setSectionsMovable(false);
    ui.ListFailedFiles->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui.LabelRunCounts->setBuddy(ui.ListFailedFiles);
    ui.GroupBoxNotice =
        PlaceControl<QGroupBox>(this, "GroupBoxNotice", {8, 4 + listRoom, 378, 112});
    // The notice and its two buttons are children of the group box, so their positions count from
    // its corner and take no listRoom. The text given here stands only until FormShow sets the
    // notice for the run at hand.
    ui.LabelUnSupportFormat = PlaceControl<QLabel>(
        ui.GroupBoxNotice, "LabelUnSupportFormat", {10, 14, 358, 58},
        QStringLiteral("由于系统中缺少%s格式的解码器，故此类文件未转换成功。"
                       "现在是否打开我们的官方网站以下载相关的解码器并安装？"));
    ui.LabelUnSupportFormat->setWordWrap(true);
    // The failed formats become part of this text, and plain text keeps them from being read as
    // markup.
    ui.LabelUnSupportFormat->setTextFormat(Qt::PlainText);
    ui.ButtonDownloadCodecs = PlaceControl<QPushButton>(ui.GroupBoxNotice, "ButtonDownloadCodecs",
                                                        {84, 78, 100, 25}, QStringLiteral("Yes"));
    ui.ButtonCancel = PlaceControl<QPushButton>(ui.GroupBoxNotice, "ButtonCancel",
                                                {194, 78, 100, 25}, QStringLiteral("No"));
    ui.LabelErrorMsg = PlaceControl<QLabel>(
        this, "LabelErrorMsg", {8, 120 + listRoom, 378, 32},
        QStringLiteral("如您安装解码器后，仍然无法转换，请将以下错误信息发送给我们："));
    ui.LabelErrorMsg->setWordWrap(true);
    ui.LabelUserName = PlaceControl<QLabel>(this, "LabelUserName", {8, 158 + listRoom, 96, 20},
                                            QStringLiteral("您的姓名："));
    ui.EditUserName =
        PlaceControl<QLineEdit>(this, "EditUserName", {106, 156 + listRoom, 170, 22});
    ui.LabelUserEmail = PlaceControl<QLabel>(this, "LabelUserEmail", {8, 184 + listRoom, 96, 20},
                                             QStringLiteral("您的EMAIL："));
    ui.EditUserEmail =
        PlaceControl<QLineEdit>(this, "EditUserEmail", {106, 182 + listRoom, 170, 22});
    ui.LabelOrderID = PlaceControl<QLabel>(this, "LabelOrderID", {8, 210 + listRoom, 96, 20},
                                           QStringLiteral("订单编号："));
    ui.EditOrderID = PlaceControl<QLineEdit>(this, "EditOrderID", {106, 208 + listRoom, 170, 22});
    ui.LabelOrderIDNotice =
        PlaceControl<QLabel>(this, "LabelOrderIDNotice", {282, 206 + listRoom, 104, 26});
    ui.LabelOrderIDNotice->setWordWrap(true);
    ui.RichEditErrorMsg =
        PlaceControl<QPlainTextEdit>(this, "RichEditErrorMsg", {8, 238 + listRoom, 378, 90});
    ui.ButtonSendErrorReport =
        PlaceControl<QPushButton>(this, "ButtonSendErrorReport", {137, 334 + listRoom, 120, 26},
                                  QStringLiteral("Send Report"));
    // Qt's default tab order follows creation, which would visit the folder button before the
    // list. These two calls put the list first, then the folder button, then the codecs question.
    setTabOrder(ui.ListFailedFiles, ui.ButtonOpenFolder);
    setTabOrder(ui.ButtonOpenFolder, ui.ButtonDownloadCodecs);

    connectGuarded(ui.ButtonDownloadCodecs, &QPushButton::clicked, this,
                   &TfrmUnSupportFormat::ButtonDownloadCodecsClick);
    connectGuarded(ui.ButtonCancel, &QPushButton::clicked, this,
                   &TfrmUnSupportFormat::ButtonCancelClick);
    connectGuarded(ui.ButtonOpenFolder, &QPushButton::clicked, this,
                   &TfrmUnSupportFormat::ButtonOpenFolderClick);
    connectGuarded(ui.ButtonSendErrorReport, &QPushButton::clicked, this,
                   &TfrmUnSupportFormat::ButtonSendErrorReportClick);
    // Both outcomes must stay connected: the send handler disables the dialog, and only these two
    // slots enable it again.
    connect(poster_, &ErrorReportPoster::replied, this, &TfrmUnSupportFormat::onReplied);
    connect(poster_, &ErrorReportPoster::failed, this, &TfrmUnSupportFormat::onFailed);
}

// The destructor is defined here because unique_ptr needs the complete Ui type to delete it, and
// the header only declares that type.
TfrmUnSupportFormat::~TfrmUnSupportFormat() = default;

// The run is stored before anything is shown, because FormShow reads run_. Calling show() on a
// visible dialog raises no show event, so in that case FormShow is called by hand; when the dialog
// is hidden, showEvent does it.
void TfrmUnSupportFormat::ShowFailedRun(const FailedRun &run)
{
    run_ = run;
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
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Refilling then would reload the log over any edits the user has made to the report
    // text.
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
}

// Brings every part that depends on the run up to date. It can run many times on the same
// controls, so each step replaces what the last show left. The name, email and order fields are
// not touched and keep what was typed.
void TfrmUnSupportFormat::FormShow()
{
    // The notice blames a missing decoder only when every failure's reason
    // names one.
    const QString &notice =
        FailuresBlameDecoder(run_.jobs) ? texts_.messageTemplate : texts_.codecsOffer;
    // The run's formats take the place of %s in whichever notice was chosen.
    ui_->LabelUnSupportFormat->setText(FormatText(notice, run_.formats));
    showFailedJobs();
    LoadLogIntoReport();
    // As before the list was there: the codecs question has the focus.
    ui_->ButtonDownloadCodecs->setFocus();
}

void TfrmUnSupportFormat::showFailedJobs()
{
    Ui &ui = *ui_;
    const QString &counts = run_.total == 1 ? texts_.runConvertedOne : texts_.runConverted;
    // The text is copied first because replace() changes a string in place and the stored text is
    // needed again at the next show. With 3 of 5 files converted, "%1 of %2 files converted"
    // becomes "3 of 5 files converted". Since replace() changes each occurrence it finds, a
    // translation may put the markers in either order or repeat one.
    ui.LabelRunCounts->setText(QString(counts)
                                   .replace(QStringLiteral("%1"), QString::number(run_.converted))
                                   .replace(QStringLiteral("%2"), QString::number(run_.total)));
    // A total of 0 means the counts are not known, as when ShowFailedFormats passes only the
    // extensions; the line is then hidden.
    ui.LabelRunCounts->setVisible(run_.total > 0);
    // Assistive tools read the counts as the list's name, so this has to follow the setText above.
    ui.ListFailedFiles->setAccessibleName(ui.LabelRunCounts->text());
    // The converted files are there to look at, whatever failed beside them.
    ui.ButtonOpenFolder->setVisible(run_.converted > 0 && !run_.outputFolder.isEmpty());
    ui.ListFailedFiles->setHorizontalHeaderLabels({texts_.fileColumn, texts_.reasonColumn});
    // clearContents deletes the old cells but leaves the header labels just set, which clear()
    // would remove as well. The row count then grows or shrinks to the new run.
    ui.ListFailedFiles->clearContents();
    ui.ListFailedFiles->setRowCount(int(run_.jobs.size()));
    // The rows' heights follow the reasons' width, which the list's own
    // layout sets only once it is shown: it is given here.
    ui.ListFailedFiles->setColumnWidth(1, ui.ListFailedFiles->width()
                                              - 2 * ui.ListFailedFiles->frameWidth()
                                              - ui.ListFailedFiles->columnWidth(0));
    for (int row = 0; row < ui.ListFailedFiles->rowCount(); ++row) {
        const FailedJob &job = run_.jobs.at(row);
        auto *name = new QTableWidgetItem(QFileInfo(job.path).fileName());
        // The cell shows only the file name, so the tooltip is where files of the same name in
        // different folders can be told apart.
        name->setToolTip(QDir::toNativeSeparators(job.path));
        auto *reason = new QTableWidgetItem(job.reason);
        reason->setToolTip(job.reason);
        for (QTableWidgetItem *item : {name, reason})
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The table takes ownership of both items and deletes them when the next show clears it,
        // so they must not be kept or freed elsewhere.
        ui.ListFailedFiles->setItem(row, 0, name);
        ui.ListFailedFiles->setItem(row, 1, reason);
    }
    // This has to come last: the heights are measured from the reasons as they wrap in column 1.
    // For a list 378 wide with a frame of 1, that column gets 378 - 2 - 120 = 256.
    ui.ListFailedFiles->resizeRowsToContents();
}

// Replaces the report text with the conversion log, read as UTF-8. If the log does not exist or
// cannot be opened, the box keeps the text it has.
void TfrmUnSupportFormat::LoadLogIntoReport()
{
    QFile log(services_.ConversionLogFile());
    if (!log.exists() || !log.open(QIODevice::ReadOnly))
        return;
    // Lines end at CR LF, a lone CR or a lone LF, as the engine wrote them;
    // the break that ends the last line opens no line of its own.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    // CR LF stands first in the pattern so that it counts as one break, not two. A log of "a", CR
    // LF, "b", CR splits into "a", "b" and an empty last part, which is dropped, giving two lines.
    // An empty log still yields one empty part, so last() has an element to read and the box ends
    // up empty.
    QStringList lines = QString::fromUtf8(log.readAll()).split(lineBreak);
    if (lines.last().isEmpty())
        lines.removeLast();
    ui_->RichEditErrorMsg->setPlainText(lines.join(u'\n'));
}

// Passes on the same formats the notice names. The dialog stays open, so a report can still be
// sent afterwards.
void TfrmUnSupportFormat::ButtonDownloadCodecsClick()
{
    services_.OpenCodecsPage(run_.formats);
}

void TfrmUnSupportFormat::ButtonOpenFolderClick()
{
    services_.OpenFolder(run_.outputFolder);
}

// Only hides the dialog; the object lives on, and the name, email and order number are still there
// at the next showing.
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
    // One report travels at a time; a further click while the poster is busy does nothing.
    if (poster_->IsBusy())
        return;
    // An empty email is the one field that holds the report back; the name and the order number
    // may be left empty.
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
    // The edit box gives its lines separated by LF, and the report carries CR LF. The text is
    // taken from the box rather than from the log, so whatever the user added or removed there is
    // what gets sent.
    report.debugInfo = ui_->RichEditErrorMsg->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    report.productName = services_.ReadProductName();
    // The window keeps painting while the report travels; the dialog waits.
    setEnabled(false);
    // Disabling comes before this call so that an answer signalled at once would still leave the
    // dialog enabled. In the opposite order it could stay disabled for good.
    poster_->Post(QUrl(services_.ErrorReportAddress()), report);
}

// Ends the wait begun by the send handler. The hide happens in the box's callback, because
// OpenMessageBox does not wait for the answer and a hide placed after it would run too early.
void TfrmUnSupportFormat::onReplied(const QString &text)
{
    setEnabled(true);
    // The dialog goes once its reply has been read.
    OpenMessageBox(this, text, QMessageBox::Ok, [this](QMessageBox::StandardButton) { hide(); });
}

// Unlike a reply, a failure leaves the dialog open with its fields as they were, so the user can
// try again.
void TfrmUnSupportFormat::onFailed(const QString &error)
{
    setEnabled(true);
    ShowErrorMessage(error);
}

// Returns setters, each tied to a key of this dialog's section. They capture the dialog's pointer,
// so they must not be called once it is gone. Those that fill texts_ only store the words, which
// show up at the next FormShow or the next email prompt.
LanguageBindings TfrmUnSupportFormat::languageBindings()
{
    const QString s = QStringLiteral("frmUnSupportFormat");
    // Captions go by the controls' names; the rest is listed here. The
    // notice's frame has no caption; the notice and the counts are made at
    // each show.
    LanguageBindings b = CaptionBindings(s, this,
                                         {QStringLiteral("GroupBoxNotice"),
                                          QStringLiteral("LabelUnSupportFormat"),
                                          QStringLiteral("LabelRunCounts")});
    b.append({s, QStringLiteral("caption"), [this](const QString &t) { setWindowTitle(t); }});
    b.append({s, QStringLiteral("msgUnSupportFormat"),
              [this](const QString &t) { texts_.messageTemplate = t; }});
    // Each key is paired with the member it fills; msgFailedFile, for example, sets fileColumn. A
    // further stored text needs a member in Texts and a line here.
    const QList<std::pair<const char *, QString Texts::*>> texts = {
        {"msgCodecsOffer", &Texts::codecsOffer},
        {"msgRunConverted", &Texts::runConverted},
        {"msgRunConvertedOne", &Texts::runConvertedOne},
        {"msgFailedFile", &Texts::fileColumn},
        {"msgFailedReason", &Texts::reasonColumn},
    };
    // The member pointer is captured by value because the setters are called after this loop and
    // its table are gone.
    for (const auto &[key, field] : texts)
        b.append({s, QString::fromLatin1(key), [this, field](const QString &t) { texts_.*field = t; }});
    b.append({s, QStringLiteral("msgPleaseInputEmail"),
              [this](const QString &t) { texts_.emailPrompt = t; }});
    return b;
}
