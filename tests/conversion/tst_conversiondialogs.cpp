/*
 * Works the overwrite question and the failed-input dialog through their real controls, found by
 * object name, and checks the answers, the texts and the report that goes out. init() diverts
 * message boxes and errors into two lists, so that no box holds up a test, and cleanup() ends
 * that. Reports travel to a local HTTP server whose address is written into a private
 * configuration. Its answer arrives through the event loop, so the tests that send a report wait
 * with the QTRY macros. The last test brings the real boxes back to see how they are shown.
 */
#include "httptestserver.h"
#include "app/tfrmcommon.h"
#include "base/errorhandler.h"
#include "base/language.h"
#include "base/messagebox.h"
#include "conversion/errorreport.h"
#include "conversion/tfrmoverwrite.h"
#include "conversion/tfrmunsupportformat.h"
#include "support/testsupport.h"
#include "support/urlrecorder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
// Gives the failed-input dialog its texts as a language file would.
void loadTexts(TfrmUnSupportFormat &dialog, const QByteArray &lines)
{
    // lines holds only key=value pairs of this dialog, as the section header is put in front here.
    ApplyLanguageBindings(IniDocument::fromBytes("[frmUnSupportFormat]\n" + lines),
                          dialog.languageBindings());
}

// The failed-input dialog of an app folder whose report address is a local
// server answering with reply.
struct ReportDialog {
    // The order counts: the server has its port once it is constructed, the configuration with
    // that port must be in the folder before TfrmCommon is built on it, and the dialog needs the
    // finished TfrmCommon.
    explicit ReportDialog(const QByteArray &reply)
    {
        server.reply = reply;
        app.writeConfig(("[web]\nErrorReportUrl=" + server.url("/bug_report_submit.php")).toUtf8());
        common = std::make_unique<TfrmCommon>(app.path());
        dialog = std::make_unique<TfrmUnSupportFormat>(*common);
    }

    // Members are destroyed from the last to the first, so the dialog goes before the TfrmCommon
    // it was given, and the server outlives them both.
    HttpTestServer server;
    TempAppFolder app;
    std::unique_ptr<TfrmCommon> common;
    std::unique_ptr<TfrmUnSupportFormat> dialog;
};
} // namespace

class TestConversionDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void overwriteCodes_data();
    void overwriteCodes();
    void overwriteCloseBoxSkips();
    void noticeText_data();
    void noticeText();
    void logIntoReport();
    void codecsButtonOpensPage();
    void emptyEmailAsksAndSendsNothing();
    void sendShowsReplyAndHides();
    void failedSendKeepsDialogOpen();
    void reportBoxesWaitForNobody_data();
    void reportBoxesWaitForNobody();

private:
    QStringList boxes_, errors_;
};

void TestConversionDialogs::init()
{
    // One test object serves all functions and data rows, and init() runs before each of them, so
    // texts of an earlier row must not stay.
    boxes_.clear();
    errors_.clear();
    // Answers Ok at once and keeps the text.
    SetMessageBoxResponder([this](const QString &text, QMessageBox::StandardButtons) {
        boxes_ << text;
        return QMessageBox::Ok;
    });
    SetErrorSink([this](const QString &text) { errors_ << text; });
}

void TestConversionDialogs::cleanup()
{
    SetMessageBoxResponder({});
    SetErrorSink({});
}

void TestConversionDialogs::overwriteCodes_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("forAll");
    QTest::addColumn<int>("code");
    // Ticking the box raises the code of skip by 2, from 0 to 2, but that of the other buttons by
    // 1, from 3 to 4 and from 5 to 6. No row expects 1.
    QTest::newRow("skip") << "buttonIgnore" << false << 0;
    QTest::newRow("skip all") << "buttonIgnore" << true << 2;
    QTest::newRow("overwrite") << "buttonOverWrite" << false << 3;
    QTest::newRow("overwrite all") << "buttonOverWrite" << true << 4;
    QTest::newRow("rename") << "buttonAutoName" << false << 5;
    QTest::newRow("rename all") << "buttonAutoName" << true << 6;
}

void TestConversionDialogs::overwriteCodes()
{
    QFETCH(QString, button);
    QFETCH(bool, forAll);
    QFETCH(int, code);
    TfrmOverWrite dialog;
    auto *notice = FindControl<QCheckBox>(&dialog, "checkBoxNotice");
    notice->setChecked(forAll);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.Ask();
    QVERIFY(dialog.isVisible()); // asked without waiting for the answer
    QTest::mouseClick(FindControl<QPushButton>(&dialog, button), Qt::LeftButton);
    // The click is handled before mouseClick() returns, so the answer can be read without waiting.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(int(dialog.choice()), code);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(notice->isChecked(), forAll); // kept for the next showing
}

void TestConversionDialogs::overwriteCloseBoxSkips()
{
    TfrmOverWrite dialog;
    auto *autoName = FindControl<QPushButton>(&dialog, "buttonAutoName");
    // The default button is the one that Enter presses in a dialog.
    QVERIFY(autoName->isDefault());
    dialog.Ask();
    autoName->click();
    QCOMPARE(int(dialog.choice()), 5);
    dialog.Ask();
    dialog.close();
    // The first showing ended with 5, so the 0 proves that closing the window does not leave the
    // earlier answer standing. dialogChoice() still gives the 5 of the button pressed before.
    QCOMPARE(int(dialog.choice()), 0);
    QCOMPARE(int(dialog.dialogChoice()), 5);
}

void TestConversionDialogs::noticeText_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("shown");
    // The list takes the place of %s as it stands. An empty list removes the placeholder all the
    // same, and a text without one is shown unchanged, leaving the list out.
    QTest::newRow("list") << "No decoder for %s." << ".mkv,.rm" << "No decoder for .mkv,.rm.";
    QTest::newRow("empty list") << "No decoder for %s." << "" << "No decoder for .";
    QTest::newRow("no placeholder") << "Failed." << ".avi" << "Failed.";
}

void TestConversionDialogs::noticeText()
{
    QFETCH(QString, format);
    QFETCH(QString, list);
    QFETCH(QString, shown);
    TempAppFolder app;
    TfrmCommon common(app.path());
    TfrmUnSupportFormat dialog(common);
    // Loaded before the showing, because the label is checked right after it.
    loadTexts(dialog, "msgUnSupportFormat=" + format.toUtf8());
    dialog.ShowFailedFormats(list);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.isModal());
    QCOMPARE(FindControl<QLabel>(&dialog, "LabelUnSupportFormat")->text(), shown);
}

void TestConversionDialogs::logIntoReport()
{
    TempAppFolder app;
    TfrmCommon common(app.path());
    TfrmUnSupportFormat dialog(common);
    auto *report = FindControl<QPlainTextEdit>(&dialog, "RichEditErrorMsg");
    report->setPlainText("typed by the user");
    // With no log written by the test yet, a showing must keep what the user typed.
    dialog.ShowFailedFormats(".avi");
    QCOMPARE(report->toPlainText(), QStringLiteral("typed by the user"));
    dialog.hide();
    WriteFileBytes(app.file("logFile.txt"), "libm9s.exe -i a\r\nline\r\r\nchunk\r\n");
    dialog.ShowFailedFormats(".avi");
    // The log has replaced the typed text. A lone \r ends a line just as \r\n does, so line\r\r\n
    // becomes line and an empty line, and the line end after chunk is dropped.
    QCOMPARE(report->toPlainText(), QStringLiteral("libm9s.exe -i a\nline\n\nchunk"));
}

void TestConversionDialogs::codecsButtonOpensPage()
{
    UrlRecorder recorder;
    TempAppFolder app;
    TfrmCommon common(app.path());
    TfrmUnSupportFormat dialog(common);
    dialog.ShowFailedFormats(".mkv,.rm");
    FindControl<QPushButton>(&dialog, "ButtonDownloadCodecs")->click();
    QCOMPARE(recorder.opened.size(), 1);
    // Compared in encoded form, so the dots and the comma of the list must stand in the query
    // unescaped; a comma sent as %2C would fail.
    QCOMPARE(recorder.opened.at(0).toEncoded(), common.CodecsPage().toUtf8() + "?format=.mkv,.rm");
    QVERIFY(dialog.isVisible());
    FindControl<QPushButton>(&dialog, "ButtonCancel")->click();
    QVERIFY(!dialog.isVisible());
}

void TestConversionDialogs::emptyEmailAsksAndSendsNothing()
{
    ReportDialog report(HttpTestServer::response(200, "OK"));
    HttpTestServer &server = report.server;
    TfrmUnSupportFormat &dialog = *report.dialog;
    loadTexts(dialog, "msgPleaseInputEmail=Please enter your e-mail");
    dialog.ShowFailedFormats(".avi");
    FindControl<QPushButton>(&dialog, "ButtonSendErrorReport")->click();
    // The address field was left empty. The box is asked for inside the click, so the list is
    // compared without a wait.
    QCOMPARE(boxes_, QStringList{"Please enter your e-mail"});
    QVERIFY(!dialog.IsSending()); // a report goes out only through a request under way
    QVERIFY(server.requests.isEmpty());
    QVERIFY(dialog.isVisible());
}

void TestConversionDialogs::sendShowsReplyAndHides()
{
    ReportDialog report(HttpTestServer::response(200, "  Thanks\r\n"));
    HttpTestServer &server = report.server;
    TfrmUnSupportFormat &dialog = *report.dialog;
    dialog.ShowFailedFormats(".avi");
    FindControl<QLineEdit>(&dialog, "EditUserName")->setText("Li Lei");
    // A single space is enough to count as an address: only an empty field is refused. It goes out
    // as + in the body below.
    FindControl<QLineEdit>(&dialog, "EditUserEmail")->setText(" ");
    FindControl<QLineEdit>(&dialog, "EditOrderID")->setText("1,2");
    FindControl<QPlainTextEdit>(&dialog, "RichEditErrorMsg")->setPlainText("a\nb");
    FindControl<QPushButton>(&dialog, "ButtonSendErrorReport")->click();
    QVERIFY(!dialog.isEnabled()); // waits for the answer without blocking the window
    // The server sent two spaces, the word and a line end; the user sees the reply trimmed.
    QTRY_COMPARE(boxes_, QStringList{"Thanks"});
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.isEnabled());
    QCOMPARE(server.requests.size(), 1);
    // The body is form-encoded: a space becomes +, a comma %2C and the line break of the report
    // %0D%0A. Empty fields are sent too, as reg_user_name shows, and an & follows the last field
    // as well. The comparison also fixes the order of the fields.
    QCOMPARE(server.requests.at(0).body,
             QByteArray("user_name=Li+Lei&user_email=+&order_id=1%2C2&debug_info=a%0D%0Ab&reg_user_name=&"
                        "product_name=Taviro+Video+Converter&"));
}

void TestConversionDialogs::failedSendKeepsDialogOpen()
{
    ReportDialog report(HttpTestServer::response(500, "no"));
    TfrmUnSupportFormat &dialog = *report.dialog;
    dialog.ShowFailedFormats(".avi");
    auto *email = FindControl<QLineEdit>(&dialog, "EditUserEmail");
    email->setText("me@example.org");
    FindControl<QPushButton>(&dialog, "ButtonSendErrorReport")->click();
    QTRY_COMPARE(errors_.size(), 1);
    // The server's status must reach the user in the error text.
    QVERIFY(errors_.first().contains("500"));
    QVERIFY(boxes_.isEmpty());
    // After a failure the user can try again: the dialog is still open and usable, and the address
    // is still filled in.
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.isEnabled());
    QCOMPARE(email->text(), QStringLiteral("me@example.org"));
}

void TestConversionDialogs::reportBoxesWaitForNobody_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("shownAfter");
    // shownAfter is the dialog's state once the box is answered: it stays open for the missing
    // address, but hides after a report that was sent.
    QTest::newRow("no address: asked for one") << "" << "Please enter your e-mail" << true;
    QTest::newRow("sent: the reply") << "me@example.org" << "Thanks" << false;
}

void TestConversionDialogs::reportBoxesWaitForNobody()
{
    QFETCH(QString, email);
    QFETCH(QString, told);
    QFETCH(bool, shownAfter);
    ReportDialog report(HttpTestServer::response(200, "Thanks"));
    TfrmUnSupportFormat &dialog = *report.dialog;
    loadTexts(dialog, "msgPleaseInputEmail=Please enter your e-mail");
    dialog.ShowFailedFormats(".avi");
    FindControl<QLineEdit>(&dialog, "EditUserEmail")->setText(email);
    SetMessageBoxResponder({}); // real boxes this time
    // The test itself runs no event loop: a box shown inside one waits in a
    // loop of its own. It is closed, so that the test fails instead of hanging.
    bool nested = false;
    QTimer guard;
    guard.callOnTimeout([&] {
        auto *box = dialog.findChild<QMessageBox *>();
        // loopLevel() counts the event loops entered with exec(). The QTRY macros process events
        // without entering one, so a level above 0 means that the box waits in its own loop.
        // reject() ends that loop and lets the test go on to its check.
        if (box && box->isVisible() && QThread::currentThread()->loopLevel() > 0) {
            nested = true;
            box->reject();
        }
    });
    // Must run before the click, since a box with its own loop would keep click() from returning
    // and nothing after it could step in.
    guard.start(20);

    FindControl<QPushButton>(&dialog, "ButtonSendErrorReport")->click();
    QMessageBox *box = nullptr;
    // With no address the box belongs to the click itself; with one it appears only after the
    // server's reply, so the lookup is repeated until it is there.
    QTRY_VERIFY((box = dialog.findChild<QMessageBox *>()) && box->isVisible());
    QVERIFY(!nested);
    QCOMPARE(box->text(), told);
    QVERIFY(dialog.isVisible()); // until the box is answered
    // The dialog reacts while this click is handled, so the next line reads its final state
    // without a wait.
    box->button(QMessageBox::Ok)->click();
    QCOMPARE(dialog.isVisible(), shownAfter);
    QVERIFY(!nested);
}

// Widgets need a QApplication, which this macro creates and the guiless one does not.
QTEST_MAIN(TestConversionDialogs)
#include "tst_conversiondialogs.moc"
