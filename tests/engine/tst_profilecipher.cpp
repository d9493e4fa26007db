/*
 * Checks the ciphering of profile lines in three steps: the 8-byte key made from a passphrase, the
 * way of a line through enciphering and back, and the errors for lines that cannot be deciphered.
 * Keys and one ciphertext are fixed values, so a mistake shared by both directions still shows.
 * Each _data function fills a table, and Qt Test calls the function of the same name once per row.
 */
#include "profileencipher.h"
#include "base/errors.h"
#include "engine/profilecipher.h"

#include <QTest>

class TestProfileCipher : public QObject
{
    Q_OBJECT
private slots:
    void deriveProfileKey_data();
    void deriveProfileKey();
    void roundTrip_data();
    void roundTrip();
    void knownCiphertext();
    void bytesAfterLastWholeBlockAreIgnored();
    void wrongPassphraseGivesNoPlainLine();
    void refuses_data();
    void refuses();
};

// Gives the key as lower-case hex pairs with a blank between them, the form in which
// deriveProfileKey_data writes its keys.
static QByteArray Hex(const ProfileKey &key)
{
    return QByteArray(reinterpret_cast<const char *>(key.data()), qsizetype(key.size())).toHex(' ');
}

void TestProfileCipher::deriveProfileKey_data()
{
    // Keys measured with a separate implementation of the same derivation.
    QTest::addColumn<QByteArray>("passphrase");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("tulp") << QByteArray("tulp") << QByteArray("7f a4 4d e5 ae 58 3c 8d");
    QTest::newRow("empty") << QByteArray() << QByteArray("0b d1 32 aa 83 1c 56 ac");
    QTest::newRow("one byte") << QByteArray("a") << QByteArray("84 5e b2 94 87 58 dc 94");
    QTest::newRow("7 bytes, one padding byte") << QByteArray("1234567") << QByteArray("24 fc 3c db 60 45 55 98");
    QTest::newRow("8 bytes, a full padding block") << QByteArray("tulptulp") << QByteArray("b5 04 58 15 4b 1c 0d 32");
    QTest::newRow("9 bytes") << QByteArray("123456789") << QByteArray("c1 9b 40 cf e7 41 e4 dd");
    QTest::newRow("long") << QByteArray("Taviro profile passphrase") << QByteArray("e0 44 d9 6c 82 36 eb dd");
    // The length 5 is given because a zero byte stands inside; taken as a C string, the passphrase
    // would end before it.
    QTest::newRow("high and zero bytes") << QByteArray("\xE4\xB8\xAD\x00\xFF", 5) << QByteArray("2d c6 0a 8c 47 e0 fb 5b");
}

void TestProfileCipher::deriveProfileKey()
{
    QFETCH(QByteArray, passphrase);
    QFETCH(QByteArray, key);
    QCOMPARE(Hex(DeriveProfileKey(passphrase)), key);
    QCOMPARE(Hex(DeriveProfileKey(passphrase)), key); // nothing carried over between derivations
}

void TestProfileCipher::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    // The size is plain / 8 * 8 + 8 in whole numbers, as the final block keeps one byte for its
    // count and so takes at most 7 bytes of text: 7 bytes fit into 8, while 8 bytes need 16.
    QTest::addColumn<int>("cipherBytes");
    QTest::newRow("empty") << QByteArray() << 8;
    QTest::newRow("1 byte") << QByteArray("x") << 8;
    QTest::newRow("7 bytes") << QByteArray("1234567") << 8;
    QTest::newRow("8 bytes") << QByteArray("12345678") << 16;
    QTest::newRow("9 bytes") << QByteArray("123456789") << 16;
    QTest::newRow("16 bytes: two blocks and a count block") << QByteArray("abcdefghijklmnop") << 24;
    QTest::newRow("zero and high bytes") << QByteArray("a\0b\xFF\x80[QUENSAR]", 14) << 16;
    const QByteArray line("AVI[QUENSAR][QUENSAR]avi[QUENSAR]avi[QUENSAR]mpeg4|mpeg4;-1|1[QUENSAR]800|800|1"
                      "[QUENSAR]25|25|1[QUENSAR]320x240|320x240|1[QUENSAR]1[QUENSAR]mp3|mp3|1"
                      "[QUENSAR]128|128|1[QUENSAR]44100|44100|1[QUENSAR]2|2|1[QUENSAR]1");
    QTest::newRow("profile line") << line << int(line.size() / 8 * 8 + 8);
}

void TestProfileCipher::roundTrip()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, cipherBytes);
    const QByteArray line = EncipherProfileLine(plain, "tulp");
    QCOMPARE(QByteArray::fromBase64(line).size(), cipherBytes);
    // Base64 turns each started group of 3 bytes into 4 characters: 8 bytes give (8 + 2) / 3 * 4 =
    // 12, and 24 bytes give 32.
    QCOMPARE(line.size(), (cipherBytes + 2) / 3 * 4);
    QCOMPARE(DecipherProfileLine(line, QByteArrayView("tulp")), plain);
}

void TestProfileCipher::knownCiphertext()
{
    // "abcdefghijklmnop" under the key of "tulp", enciphered by a second DES
    // implementation: 24 bytes, 32 Base64 characters.
    const QByteArray line("ebo0IR8nPJJ8+uOHfdWOtC0uQwgM2dtJ");
    QCOMPARE(DecipherProfileLine(line, QByteArrayView("tulp")), QByteArray("abcdefghijklmnop"));
}

void TestProfileCipher::bytesAfterLastWholeBlockAreIgnored()
{
    // 24 bytes of ciphertext, then three more that make no whole block.
    const QByteArray line = EncipherProfileLine("abcdefghijklmnop", "tulp");
    // 24 is a multiple of 3, so the line ends without padding and QUJD can follow as one more
    // group. Behind a padded line it would leave padding inside the text, which refuses_data lists
    // as an error.
    QCOMPARE(DecipherProfileLine(line + "QUJD", QByteArrayView("tulp")), QByteArray("abcdefghijklmnop"));
}

// Under a wrong key the count in the last block may or may not be in range, so two outcomes pass:
// a text without the separator, or the format error. An error with another message fails.
void TestProfileCipher::wrongPassphraseGivesNoPlainLine()
{
    const QByteArray plain("a[QUENSAR]b[QUENSAR]c");
    const QByteArray line = EncipherProfileLine(plain, "tulp");
    try {
        QVERIFY(!DecipherProfileLine(line, QByteArrayView("pult")).contains("[QUENSAR]"));
    } catch (const TaviroError &e) {
        QCOMPARE(e.text(), QStringLiteral("Invalid file format"));
    }
}

void TestProfileCipher::refuses_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("message");
    const QString badChar = QStringLiteral("Invalid Base64 Character");
    const QString badFormat = QStringLiteral("Invalid file format");
    const ProfileKey key = DeriveProfileKey("tulp");

    QTest::newRow("empty") << QByteArray() << badFormat;
    QTest::newRow("3 bytes") << QByteArray("QUJD") << badFormat;
    QTest::newRow("7 bytes") << QByteArray("QUJDREVGRw==") << badFormat;
    // Nine characters are no whole number of groups either, so this row also settles which error
    // wins: the character is reported, not the length.
    QTest::newRow("blank") << QByteArray("QUJD REVG") << badChar;
    QTest::newRow("below +") << QByteArray("QUJD*EVGREVG") << badChar;
    QTest::newRow("above z") << QByteArray("QUJD{EVGREVG") << badChar;
    QTest::newRow("tilde") << QByteArray("QUJD~EVGREVG") << badChar;
    // Minus and underscore belong to the URL-safe Base64 alphabet. Both lie between + and z in
    // ASCII, so a check of that range alone would let them through.
    QTest::newRow("minus, between + and z") << QByteArray("QUJD-EVGREVG") << badChar;
    QTest::newRow("underscore, between + and z") << QByteArray("QUJD_EVGREVG") << badChar;
    QTest::newRow("high byte") << QByteArray("QUJD\xC3\xA9VGREVG") << badChar;
    QTest::newRow("lower-case separator") << QByteArray("a[quensar]b") << badChar;
    QTest::newRow("not whole groups") << QByteArray("QUJDREVGREVGRE") << badFormat;
    QTest::newRow("padding inside") << QByteArray("QU==REVGREVG") << badFormat;
    QTest::newRow("three padding characters") << QByteArray("QUJDREVGR===") << badFormat;
    // left(8) keeps just the block made here, so its last byte is read as the count; 8 is the
    // first value too large.
    QTest::newRow("count 8 in the final block")
        << QByteArray(EncipherProfileBytes(QByteArray("1234567\x08", 8), key).left(8).toBase64())
        << badFormat;
    // Read as a signed char, 255 is -1 and would slip past a check that looks only for values
    // above 7.
    QTest::newRow("count 255 after a whole block")
        << QByteArray(EncipherProfileBytes(QByteArray("abcdefgh1234567\xFF", 16), key).left(16).toBase64())
        << badFormat;
}

void TestProfileCipher::refuses()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, message);
    try {
        DecipherProfileLine(line, QByteArrayView("tulp"));
        QFAIL("deciphered");
    } catch (const TaviroError &e) {
        QCOMPARE(e.text(), message);
    }
}

QTEST_GUILESS_MAIN(TestProfileCipher)
#include "tst_profilecipher.moc"
