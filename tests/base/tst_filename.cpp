// Names that are not UTF-8: Qt cannot carry them, so they are kept apart and
// shown with their bytes.
#include "base/filename.h"

#include <QFile>
#include <QTest>

class TestFileName : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
};

void TestFileName::names_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("survives");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ASCII") << QByteArray("clip.avi") << true << QStringLiteral("clip.avi");
    QTest::newRow("UTF-8") << QByteArray("\xC3\xA9t\xC3\xA9.avi") << true << QStringLiteral("été.avi");
    QTest::newRow("four-byte UTF-8") << QByteArray("\xF0\x9F\x8E\xAC.mp4") << true
                                     << QStringLiteral("🎬.mp4");
    // A name may hold the replacement character itself, written as UTF-8.
    QTest::newRow("U+FFFD in UTF-8") << QByteArray("\xEF\xBF\xBD.avi") << true
                                     << QStringLiteral("\uFFFD.avi");
    QTest::newRow("Latin-1") << QByteArray("caf\xE9.avi") << false << QStringLiteral("caf\\xE9.avi");
    QTest::newRow("a lone continuation byte") << QByteArray("\x80x") << false
                                              << QStringLiteral("\\x80x");
    QTest::newRow("cut short at the end") << QByteArray("a\xE2\x82") << false
                                          << QStringLiteral("a\\xE2\\x82");
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false
                                    << QStringLiteral("\\xC0\\xAF");
    QTest::newRow("a surrogate in UTF-8") << QByteArray("\xED\xA0\x80") << false
                                          << QStringLiteral("\\xED\\xA0\\x80");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false
                                     << QStringLiteral("\\xF4\\x90\\x80\\x80");
    // What is UTF-8 around a bad byte stays readable.
    QTest::newRow("good, bad, good") << QByteArray("\xE2\x82\xAC\xFF\xE2\x82\xAC") << false
                                     << QStringLiteral("€\\xFF€");
    QTest::newRow("CP1252 and UTF-16 bytes") << QByteArray("\xFF\xFE" "a") << false
                                             << QStringLiteral("\\xFF\\xFEa");
}

void TestFileName::names()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, survives);
    QFETCH(QString, shown);
    QCOMPARE(SurvivesDecoding(raw), survives);
    const QString name = DecodeFileName(raw);
    QCOMPARE(HasUndecodedBytes(name), !survives);
    QCOMPARE(ShownFileName(name), shown);
    // A name that survives is just what Qt reads; Qt itself loses the others.
    if (survives)
        QCOMPARE(name, QFile::decodeName(raw));
    else
        QVERIFY(QFile::encodeName(QFile::decodeName(raw)) != raw);
}

QTEST_GUILESS_MAIN(TestFileName)
#include "tst_filename.moc"
