// Text files made on Windows: UTF-8 when the bytes are UTF-8, else the code
// page of the interface language.
#include "base/filetext.h"

#include <QTest>

class TestFileText : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void qtAndIconvAgree_data();
    void qtAndIconvAgree();
};

void TestFileText::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LegacyCodePage>("fallback");
    QTest::addColumn<QString>("text");

    const auto western = LegacyCodePage::Windows1252;
    const auto chinese = LegacyCodePage::Gbk;
    QTest::newRow("ASCII") << QByteArray("AVI[QUENSAR]avi") << chinese << "AVI[QUENSAR]avi";
    QTest::newRow("UTF-8 stays UTF-8 under either")
        << QByteArray("Vid\xC3\xA9o \xE8\xA7\x86\xE9\xA2\x91") << chinese << u"Vidéo 视频"_qs;
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("\xEF\xBB\xBFVid\xC3\xA9o") << western << u"Vidéo"_qs;
    QTest::newRow("Latin-1 name, Western") << QByteArray("Vid\xE9o") << western << u"Vidéo"_qs;
    QTest::newRow("Windows-1252 quotes and euro")
        << QByteArray("\x93" "AVI\x94 \x80" "5") << western << u"“AVI” €5"_qs;
    QTest::newRow("GBK, Chinese") << QByteArray("\xCA\xD3\xC6\xB5\xD1\xA1\xCF\xEE") << chinese
                                  << u"视频选项"_qs;
    QTest::newRow("GBK under a byte order mark")
        << QByteArray("\xEF\xBB\xBF\xC4\xE3\xBA\xC3") << chinese << u"你好"_qs;
    QTest::newRow("GBK read as Western") << QByteArray("\xC4\xE3\xBA\xC3") << western
                                         << u"ÄãºÃ"_qs;
    QTest::newRow("UTF-8 cut in the middle of a character")
        << QByteArray("caf\xC3") << western << u"cafÃ"_qs;
    QTest::newRow("empty") << QByteArray() << chinese << QString();
}

void TestFileText::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(LegacyCodePage, fallback);
    QFETCH(QString, text);
    QCOMPARE(DecodeFileText(bytes, fallback), text);
}

void TestFileText::qtAndIconvAgree_data()
{
    QTest::addColumn<LegacyCodePage>("page");
    QTest::addColumn<QByteArray>("bytes");

    // Every byte that Windows-1252 defines.
    QByteArray western;
    for (int b = 1; b < 256; ++b) {
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D)
            western.append(char(b));
    }
    QTest::newRow("Windows-1252") << LegacyCodePage::Windows1252 << western;
    // Every two-byte GBK pair, one lead byte a row.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        QByteArray pairs;
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F)
                pairs.append(char(lead)).append(char(trail));
        }
        QTest::addRow("GBK lead %02X", lead) << LegacyCodePage::Gbk << pairs;
    }
}

void TestFileText::qtAndIconvAgree()
{
    QFETCH(LegacyCodePage, page);
    QFETCH(QByteArray, bytes);
    if (!filetext_detail::DecodeWithQt({}, page) || !filetext_detail::DecodeWithIconv({}, page))
        QSKIP("only one of the two decoders is present here");
    // One character at a time (a single byte, or a GBK pair). Where the C
    // library knows no character (GBK's user-defined areas), Qt may give a
    // private-use one, as Windows does; everywhere else the two agree.
    const int width = page == LegacyCodePage::Gbk ? 2 : 1;
    int compared = 0;
    for (qsizetype at = 0; at < bytes.size(); at += width) {
        const QByteArrayView one = QByteArrayView(bytes).sliced(at, width);
        const QString iconv = *filetext_detail::DecodeWithIconv(one, page);
        if (iconv.contains(QChar::ReplacementCharacter))
            continue;
        QCOMPARE(*filetext_detail::DecodeWithQt(one, page), iconv);
        ++compared;
    }
    QVERIFY(compared > 0);
}

QTEST_GUILESS_MAIN(TestFileText)
#include "tst_filetext.moc"
