/*
 * Checks how settings in INI form are read and written, both in memory and on disk. Table rows
 * feed bytes to IniDocument and check the string or integer that comes out; the other tests mostly
 * go through IniFile on a real path and compare the resulting file byte for byte. Reading
 * forgives: a missing, unreadable or oversized file gives the caller's default. A write that
 * cannot be done raises TaviroError and leaves the file as it was. Tests that need files make
 * their own temporary folder, so nothing passes from one test to the next.
 */
#include "base/errors.h"
#include "base/inifile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void readRules_data();
    void readRules();
    void integers_data();
    void integers();
    void longValueIsCut();
    void badFilesGiveDefaults();
    void writeKeepsEveryOtherLine_data();
    void writeKeepsEveryOtherLine();
    void writeCreatesMissingFile();
    void everyReadSeesTheLatestWrite();
    void failedWriteRaisesAndKeepsFile();
    void lineBreakInValueIsRefused();
    void codePageFileIsReadAndRewrittenInUtf8();
};

// Qt Test runs this first, then readRules() once per row. Every row is asked for the same key, and
// "<default>" as the result means the key was not found.
void TestIniFile::readRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("[setting]\noutputFolder=/v\n") << "/v";
    QTest::newRow("other capitals") << QByteArray("[SETTING]\nOUTPUTFOLDER=/v\n") << "/v";
    QTest::newRow("blanks around") << QByteArray("  [ setting ]  \n  outputFolder  =  /v  \n") << "/v";
    // Blanks are trimmed outside the quotes only, so quoting is how a value keeps its leading and
    // trailing blanks.
    QTest::newRow("double quotes") << QByteArray("[setting]\noutputFolder=\" /v \"\n") << " /v ";
    QTest::newRow("single quotes") << QByteArray("[setting]\noutputFolder='/v'\n") << "/v";
    QTest::newRow("unmatched quote kept") << QByteArray("[setting]\noutputFolder=\"/v\n") << "\"/v";
    QTest::newRow("crlf") << QByteArray("[setting]\r\noutputFolder=/v\r\n") << "/v";
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF[setting]\noutputFolder=/v\n") << "/v";
    QTest::newRow("first duplicate wins") << QByteArray("[setting]\noutputFolder=/a\noutputFolder=/b\n") << "/a";
    // Sections of the same name act as one, whatever their capitals: the search goes on past the
    // first [setting], skips the key under [other] and finds /b.
    QTest::newRow("second section of same name")
        << QByteArray("[setting]\nx=1\n[other]\noutputFolder=/no\n[Setting]\noutputFolder=/b\n") << "/b";
    // A bare name does not count as the first duplicate, so the real line after it still wins.
    QTest::newRow("line without equals ignored") << QByteArray("[setting]\noutputFolder\noutputFolder=/v\n") << "/v";
    QTest::newRow("key outside any section") << QByteArray("outputFolder=/no\n") << "<default>";
    // A key that is present but empty gives an empty string, not the default.
    QTest::newRow("empty value") << QByteArray("[setting]\noutputFolder=\n") << "";
    QTest::newRow("equals inside value") << QByteArray("[setting]\noutputFolder=a=b\n") << "a=b";
    QTest::newRow("utf8 value") << QByteArray("[setting]\noutputFolder=/视频\n") << "/视频";
    QTest::newRow("comment line") << QByteArray("[setting]\n;outputFolder=/no\n") << "<default>";
    QTest::newRow("no trailing newline") << QByteArray("[setting]\noutputFolder=/v") << "/v";
}

void TestIniFile::readRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    const IniDocument doc = IniDocument::fromBytes(file);
    QCOMPARE(doc.readString(u"setting", u"outputFolder", QStringLiteral("<default>")), expected);
}

void TestIniFile::integers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << "12" << 12;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("plus") << "+4" << 4;
    QTest::newRow("0x") << "0x1" << 1;
    QTest::newRow("0X upper") << "0X1F" << 31;
    QTest::newRow("dollar") << "$ff" << 255;
    // Hex is taken as a 32-bit pattern, so all bits set is -1, though the same number in decimal
    // would be out of range.
    QTest::newRow("hex full pattern") << "$FFFFFFFF" << -1;
    QTest::newRow("word") << "yes" << 99;
    QTest::newRow("fraction") << "1.0" << 99;
    QTest::newRow("trailing junk") << "1x" << 99;
    QTest::newRow("empty") << "" << 99;
    QTest::newRow("only prefix") << "0x" << 99;
    QTest::newRow("overflow") << "2147483648" << 99;
    QTest::newRow("max") << "2147483647" << 2147483647;
    // Written as a subtraction because 2147483648 does not fit in an int.
    QTest::newRow("min") << "-2147483648" << int(-2147483647 - 1);
    // This needs 33 bits; it gives the default rather than being cut to its low 32 bits, which
    // would be 0.
    QTest::newRow("hex too wide") << "0x100000000" << 99;
    QTest::newRow("blanks") << "  7  " << 7;
}

// 99 is the default, and no row holds it as a value, so getting 99 means the text was refused as
// an integer.
void TestIniFile::integers()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    const IniDocument doc = IniDocument::fromBytes("[s]\nk=" + value.toUtf8() + "\n");
    QCOMPARE(doc.readInteger(u"s", u"k", 99), expected);
    QCOMPARE(IniDocument().readInteger(u"s", u"k", 99), 99);
}

void TestIniFile::longValueIsCut()
{
    // The value must be longer than kIniMaxValueLength for the cut to show.
    const QByteArray value(5000, 'x');
    const IniDocument doc = IniDocument::fromBytes("[s]\nk=" + value + "\n");
    QCOMPARE(doc.readString(u"s", u"k").size(), kIniMaxValueLength);
}

void TestIniFile::badFilesGiveDefaults()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.ini");
    QCOMPARE(IniFile(missing).ReadInteger(u"skin", u"skin", 10), 10);

    const QString binary = dir.filePath("binary.ini");
    QByteArray junk;
    // 7919 is odd, so the low byte runs through all 256 values before repeating: 0x00, 0xEF, 0xDE
    // and so on, zero bytes and line breaks included.
    for (int i = 0; i < 70000; ++i)
        junk.append(char((i * 7919) & 0xFF));
    WriteFileBytes(binary, junk);
    QCOMPARE(IniFile(binary).ReadString(u"setting", u"outputFolder", "d"), QStringLiteral("d"));

    // A folder where the file should be is unreadable, not a crash.
    QDir(dir.path()).mkdir("folder.ini");
    QCOMPARE(IniFile(dir.filePath("folder.ini")).ReadInteger(u"a", u"b", 5), 5);

    const QString huge = dir.filePath("huge.ini");
    {
        QFile f(huge);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[skin]\nskin=3\n");
        // Growing the file puts it over the limit while a valid skin=3 stays at its start. Getting
        // 10 below shows that the file is refused whole, not read up to the limit.
        f.resize(kIniMaxFileSize + 10);
    }
    QCOMPARE(IniFile(huge).ReadInteger(u"skin", u"skin", 10), 10);
}

void TestIniFile::writeKeepsEveryOtherLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // The key keeps the file's spelling, SKIN, but the blanks around the equals sign go.
    QTest::newRow("replace in place")
        << QByteArray("; mine\n[Skin]\nSKIN = 3\nother=1\n\n[x]\ny=2\n")
        << QByteArray("; mine\n[Skin]\nSKIN=7\nother=1\n\n[x]\ny=2\n");
    // The new key goes above the blank line, so the gap between the sections stays.
    QTest::newRow("add to section after its last line")
        << QByteArray("[skin]\nother=1\n\n[x]\ny=2\n")
        << QByteArray("[skin]\nother=1\nskin=7\n\n[x]\ny=2\n");
    QTest::newRow("new section at end")
        << QByteArray("[x]\ny=2\n") << QByteArray("[x]\ny=2\n\n[skin]\nskin=7\n");
    // The last line is ended first; otherwise the added text would run on from y=2.
    QTest::newRow("new section, no final newline")
        << QByteArray("[x]\ny=2") << QByteArray("[x]\ny=2\n\n[skin]\nskin=7\n");
    QTest::newRow("crlf kept")
        << QByteArray("[skin]\r\nskin=1\r\n[x]\r\n") << QByteArray("[skin]\r\nskin=7\r\n[x]\r\n");
    // Added lines, the blank one included, take the line ending the file already uses.
    QTest::newRow("crlf for new lines")
        << QByteArray("[x]\r\ny=2\r\n") << QByteArray("[x]\r\ny=2\r\n\r\n[skin]\r\nskin=7\r\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray("[skin]\nskin=7\n");
    QTest::newRow("bom kept")
        << QByteArray("\xEF\xBB\xBF[skin]\nskin=1\n") << QByteArray("\xEF\xBB\xBF[skin]\nskin=7\n");
    QTest::newRow("section header last line")
        << QByteArray("[skin]") << QByteArray("[skin]\nskin=7\n");
}

void TestIniFile::writeKeepsEveryOtherLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // The same change is checked twice: on bytes alone, then through a file on disk, which must
    // come out identical.
    QCOMPARE(IniSetValue(before, u"skin", u"skin", QStringLiteral("7")), after);

    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    WriteFileBytes(path, before);
    IniFile(path).WriteInteger(u"skin", u"skin", 7);
    QCOMPARE(ReadFileBytes(path), after);
}

void TestIniFile::writeCreatesMissingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    IniFile(path).WriteString(u"setting", u"outputFolder", "/home/a b");
    QCOMPARE(ReadFileBytes(path), QByteArray("[setting]\noutputFolder=/home/a b\n"));
    // Nothing but the file itself is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"});
}

// One IniFile is kept across a change made behind its back, so contents remembered from the first
// read would fail here. Each default differs from the value expected after a write, so it cannot
// pass for a real read.
void TestIniFile::everyReadSeesTheLatestWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    IniFile ini(path);
    QCOMPARE(ini.ReadInteger(u"setting", u"logfile", 0), 0);
    WriteFileBytes(path, "[setting]\nlogfile=1\n");
    QCOMPARE(ini.ReadInteger(u"setting", u"logfile", 0), 1);
    ini.WriteInteger(u"setting", u"logfile", 0);
    QCOMPARE(IniFile(path).ReadInteger(u"setting", u"logfile", 1), 0);
}

void TestIniFile::failedWriteRaisesAndKeepsFile()
{
    QTemporaryDir dir;
    const QString nowhere = dir.filePath("missing-folder/config.ini");
    QVERIFY_THROWS_EXCEPTION(TaviroError, IniFile(nowhere).WriteInteger(u"skin", u"skin", 4));
    QVERIFY(!QFile::exists(nowhere));

    // Permission bits do not stop root, so the rest could not fail as intended; the missing-folder
    // check above has run by then.
    if (geteuid() == 0)
        QSKIP("root writes into read-only folders");
    const QString path = dir.filePath("config.ini");
    WriteFileBytes(path, "[skin]\nskin=3\n");
    // Only the folder is made read-only, not the file: the write is expected to fail on that
    // alone.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    try {
        IniFile(path).WriteInteger(u"skin", u"skin", 4);
        // QFAIL returns from the test at once, so the permissions are put back before it;
        // QTemporaryDir cannot delete the file from a read-only folder.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFAIL("no error");
    } catch (const TaviroError &e) {
        QCOMPARE(e.text(), QStringLiteral("Unable to write to %1").arg(path));
    }
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(ReadFileBytes(path), QByteArray("[skin]\nskin=3\n"));
}

void TestIniFile::lineBreakInValueIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    WriteFileBytes(path, "[setting]\noutputFolder=/a\n");
    // Written as it stands, this value would end after /x and its other lines would be read back
    // as a section and a key of their own.
    QVERIFY_THROWS_EXCEPTION(TaviroError, IniFile(path).WriteString(u"setting", u"outputFolder",
                                                                    "/x\n[setting]\nlogfile=1"));
    QCOMPARE(ReadFileBytes(path), QByteArray("[setting]\noutputFolder=/a\n"));
}

void TestIniFile::codePageFileIsReadAndRewrittenInUtf8()
{
    // A settings file saved on a Chinese Windows: GBK, CRLF, a comment.
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    WriteFileBytes(path, "; \xC9\xE8\xD6\xC3\r\n[setting]\r\noutputFolder=D:\\\xCA\xD3\xC6\xB5\r\n"
                         "[skin]\r\nskin=3\r\n");
    // The code page matters only while the bytes are not valid UTF-8, as here.
    const IniFile ini(path, LegacyCodePage::Gbk);
    QCOMPARE(ini.ReadString(u"setting", u"outputFolder", {}), u"D:\\视频"_qs);

    // Our write leaves one encoding in the file: all of it UTF-8.
    ini.WriteInteger(u"skin", u"skin", 7);
    // The untouched comment and folder lines are converted too. With only the new line in UTF-8,
    // the old GBK bytes would keep the file from being valid UTF-8. The CRLF endings stay.
    QCOMPARE(ReadFileBytes(path), QByteArray("; \xE8\xAE\xBE\xE7\xBD\xAE\r\n[setting]\r\n"
                                             "outputFolder=D:\\\xE8\xA7\x86\xE9\xA2\x91\r\n"
                                             "[skin]\r\nskin=7\r\n"));
    QCOMPARE(ini.ReadString(u"setting", u"outputFolder", {}), u"D:\\视频"_qs);
    // Read as UTF-8 now, under either interface.
    QCOMPARE(IniFile(path).ReadString(u"setting", u"outputFolder", {}), u"D:\\视频"_qs);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
