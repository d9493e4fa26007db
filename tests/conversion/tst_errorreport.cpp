/*
 * Checks how an error report becomes a form-encoded body, how the server's answer becomes a text,
 * how the codecs page address is built, and how the poster behaves over HTTP. The pure functions
 * are called directly with rows from their _data slots. The two posting tests run an
 * ErrorReportPoster against an HttpTestServer and watch its replied and failed signals, which
 * arrive only while the QTRY_ macros spin the event loop.
 */
#include "httptestserver.h"
#include "conversion/errorreport.h"

#include <QSignalSpy>
#include <QTest>

class TestErrorReport : public QObject
{
    Q_OBJECT
private slots:
    void encoding_data();
    void encoding();
    void bodyHasEveryPairInOrder();
    void replyText_data();
    void replyText();
    void codecsPage_data();
    void codecsPage();
    void postsToServer();
    void failures_data();
    void failures();
};

void TestErrorReport::encoding_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("letters and digits") << QByteArray("Az09") << QByteArray("Az09");
    QTest::newRow("spaces") << QByteArray("John  Smith") << QByteArray("John++Smith");
    QTest::newRow("comma") << QByteArray("12,34") << QByteArray("12%2C34");
    QTest::newRow("line break") << QByteArray("a\r\nb") << QByteArray("a%0D%0Ab");
    // Stricter than QUrl::toPercentEncoding, which by default leaves the first four of these as
    // they are: here only ASCII letters and digits pass unchanged, and a space becomes a plus.
    QTest::newRow("unreserved encoded too") << QByteArray("-._~*@") << QByteArray("%2D%2E%5F%7E%2A%40");
    QTest::newRow("utf-8 bytes") << QByteArray("视") << QByteArray("%E8%A7%86");
    // The explicit length keeps the NUL; built from the bare literal, the array would end at it
    // and be empty.
    QTest::newRow("nul and high") << QByteArray("\0\xff", 2) << QByteArray("%00%FF");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestErrorReport::encoding()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, encoded);
    QCOMPARE(EncodeFormValue(value), encoded);
}

void TestErrorReport::bodyHasEveryPairInOrder()
{
    const ErrorReport report{"Li Lei", "   ", "A,1", "line1\r\nline2", "Taviro Video Converter"};
    // Values are not trimmed, so three blanks travel as three pluses. Five values give six pairs:
    // reg_user_name is sent empty, and the last pair ends in an ampersand too.
    QCOMPARE(ErrorReportBody(report),
             QByteArray("user_name=Li+Lei&user_email=+++&order_id=A%2C1&debug_info=line1%0D%0Aline2&"
                        "reg_user_name=&product_name=Taviro+Video+Converter&"));
    QCOMPARE(ErrorReportBody(ErrorReport{"", "a", "", "", ""}),
             QByteArray("user_name=&user_email=a&order_id=&debug_info=&reg_user_name=&product_name=&"));
}

void TestErrorReport::replyText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("ok and line break") << QByteArray("OK\r\n") << "OK";
    QTest::newRow("empty") << QByteArray() << "Error";
    // Emptiness is judged before trimming: a body of no bytes reads "Error", one of blanks alone
    // reads as an empty text.
    QTest::newRow("only blanks") << QByteArray(" \t\r\n ") << "";
    // The leading control character goes with the blanks around the text; the double blank inside
    // stays.
    QTest::newRow("inner blanks kept") << QByteArray("\x01 Thank you  for it \n") << "Thank you  for it";
}

void TestErrorReport::replyText()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QCOMPARE(ErrorReportReplyText(body), text);
}

void TestErrorReport::codecsPage_data()
{
    QTest::addColumn<QString>("formats");
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("plain list") << ".mkv,.rm" << QByteArray("https://t.example/codecs.php?format=.mkv,.rm");
    QTest::newRow("empty entry") << ".avi,,.rm" << QByteArray("https://t.example/codecs.php?format=.avi,,.rm");
    // Left raw, a hash would end the query and an ampersand would start another parameter, cutting
    // the list short. Commas and dots stay readable.
    QTest::newRow("address characters")
        << ".a b,.c#d,.e&f=g,.h?i,.j%k" << QByteArray("https://t.example/codecs.php?format=.a%20b,.c%23d,.e%26f%3Dg,.h%3Fi,.j%25k");
    QTest::newRow("non-ascii and control") << ".视\n" << QByteArray("https://t.example/codecs.php?format=.%E8%A7%86%0A");
}

void TestErrorReport::codecsPage()
{
    QFETCH(QString, formats);
    QFETCH(QByteArray, url);
    const QUrl u = CodecsPageUrl("https://t.example/codecs.php", formats);
    QVERIFY(u.isValid());
    // The encoded form is compared because QUrl's readable form may show escapes decoded.
    QCOMPARE(u.toEncoded(), url);
    QCOMPARE(u.host(), QStringLiteral("t.example"));
}

void TestErrorReport::postsToServer()
{
    HttpTestServer server;
    server.reply = HttpTestServer::response(200, "OK\r\n");
    ErrorReportPoster poster;
    // Both spies connect before Post, so no signal can be missed.
    QSignalSpy replied(&poster, &ErrorReportPoster::replied);
    QSignalSpy failed(&poster, &ErrorReportPoster::failed);
    const ErrorReport report{"a b", "me@x", "7", "", "P"};
    poster.Post(QUrl(server.url("/bug_report_submit.php")), report);
    // No event loop has run since Post, so the answer cannot have been handled yet.
    QVERIFY(poster.IsBusy());
    QTRY_COMPARE(replied.size(), 1);
    QCOMPARE(replied.at(0).at(0).toString(), QStringLiteral("OK"));
    QCOMPARE(failed.size(), 0);
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests.at(0).method, QByteArray("POST"));
    QCOMPARE(server.requests.at(0).path, QByteArray("/bug_report_submit.php"));
    QCOMPARE(server.requests.at(0).contentType, QByteArray("application/x-www-form-urlencoded"));
    // The bytes sent are the ones bodyHasEveryPairInOrder pins down, so only their passage is
    // checked here.
    QCOMPARE(server.requests.at(0).body, ErrorReportBody(report));
    QVERIFY(!poster.IsBusy());
}

void TestErrorReport::failures_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("contains");
    QTest::newRow("server error") << HttpTestServer::response(500, "oops") << "500";
    QTest::newRow("redirect not followed")
        << HttpTestServer::response(302, "", "Location: /elsewhere\r\n") << "302";
    // An empty reply stands for a server that stays silent; the failure then comes from the
    // poster's own timeout, whose text speaks of seconds.
    QTest::newRow("no answer") << QByteArray() << "seconds";
}

void TestErrorReport::failures()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, contains);
    HttpTestServer server;
    server.reply = reply;
    ErrorReportPoster poster;
    // One second keeps the silent row short, and the ten-second wait below leaves ample room for
    // it.
    poster.setTimeoutMs(1000);
    QSignalSpy replied(&poster, &ErrorReportPoster::replied);
    QSignalSpy failed(&poster, &ErrorReportPoster::failed);
    poster.Post(QUrl(server.url("/bug_report_submit.php")), ErrorReport{"", "e", "", "", ""});
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
    QVERIFY2(failed.at(0).at(0).toString().contains(contains), qPrintable(failed.at(0).at(0).toString()));
    QCOMPARE(replied.size(), 0);
    QCOMPARE(server.requests.size(), 1); // the redirect's target was never asked
}

QTEST_GUILESS_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
