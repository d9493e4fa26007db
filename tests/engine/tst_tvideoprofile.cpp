/*
 * Checks how one line of separated fields, plain or enciphered, becomes a TVideoProfile, and what
 * a failed load leaves behind. The tests take complete values from SampleFields, change the ones
 * they look at, join them with Line and store the bytes through write, so that LoadFromFile goes
 * through a real file. The failure tests catch the error text with ErrorOf and compare the profile
 * with a copy taken before the attempt. The files share one temporary folder, and a running number
 * keeps their names apart, so no test depends on another having run.
 */
#include "profileencipher.h"
#include "base/errors.h"
#include "base/inifile.h"
#include "engine/tvideoprofile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Registers ProfileOption with Qt's meta-type system, through which addColumn and QFETCH store a
// column and check its type. The macro has to come before the first such use.
Q_DECLARE_METATYPE(ProfileOption)

class TestVideoProfile : public QObject
{
    Q_OBJECT
private slots:
    void splitFields_data();
    void splitFields();
    void flagRule_data();
    void flagRule();
    void loadsPlainLine();
    void emptyFieldsAndGroups();
    void optionGroups_data();
    void optionGroups();
    void extraFieldsAndPartsAreIgnored();
    void onlyTheFirstLineCounts_data();
    void onlyTheFirstLineCounts();
    void loadsEncipheredLine();
    void badFilesChangeNothing_data();
    void badFilesChangeNothing();
    void unreadableFile_data();
    void unreadableFile();
    void windowsCodePages_data();
    void windowsCodePages();
    void passphraseComesFromConfig();

private:
    QString write(const QByteArray &content);
    QTemporaryDir dir_;
    int files_ = 0;
};

namespace {

// Fields 1 to 14 of a complete plain line; a test replaces what it looks at.
QStringList SampleFields()
{
    // List index and field number differ by one: index 8 is field 9, the video flag, and index 13
    // is field 14, the reserved flag. Fields 5 to 8 and 10 to 13 are option groups of default,
    // choices and flag, so "25|25;29.97|0" means default 25, two choices, switched off.
    return {QStringLiteral("AVI"), QStringLiteral("reserved"), QStringLiteral("avi"), QStringLiteral("avi"),
            QStringLiteral("mpeg4|mpeg4;msmpeg4;-1|1"), QStringLiteral("800|-1;800;1200|1"),
            QStringLiteral("25|25;29.97|0"), QStringLiteral("640x480|-1;640x480|1"), QStringLiteral("1"),
            QStringLiteral("libmp3lame|libmp3lame|1"), QStringLiteral("128|96;128|1"),
            QStringLiteral("44100|44100;48000|1"), QStringLiteral("2|1;2|0"), QStringLiteral("0")};
}

QByteArray Line(const QStringList &fields)
{
    return fields.join(QLatin1String(kProfileFieldSeparator)).toUtf8();
}

QString ErrorOf(const std::function<void()> &action)
{
    // Only TaviroError is caught; another exception would go on to the test framework. An empty
    // result stands for success, so an error without text could not be told from it.
    try {
        action();
    } catch (const TaviroError &e) {
        return e.text();
    }
    return {};
}

} // namespace

QString TestVideoProfile::write(const QByteArray &content)
{
    const QString path = dir_.filePath(QStringLiteral("p%1.pf").arg(++files_));
    WriteFileBytes(path, content);
    return path;
}

void TestVideoProfile::splitFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("empty text") << "" << "|" << QStringList{""};
    QTest::newRow("no separator") << "abc" << "|" << QStringList{"abc"};
    QTest::newRow("only separators") << "||" << "|" << QStringList{"", "", ""};
    QTest::newRow("at both ends") << "|a|" << "|" << QStringList{"", "a", ""};
    QTest::newRow("long separator") << "a[QUENSAR][QUENSAR]b" << "[QUENSAR]" << QStringList{"a", "", "b"};
    QTest::newRow("case matters") << "a[quensar]b" << "[QUENSAR]" << QStringList{"a[quensar]b"};
    // Matches do not overlap: the search goes on after the end of the last one. In "aaa" the
    // separator "aa" is found at 0, and the rest, from 2 on, is "a".
    QTest::newRow("overlapping text") << "aaa" << "aa" << QStringList{"", "a"};
}

void TestVideoProfile::splitFields()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, parts);
    QCOMPARE(SplitFields(text, separator), parts);
}

void TestVideoProfile::flagRule_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("hasVideo");
    // Only the exact text 0 switches a flag off. It is neither trimmed nor read as a number, so
    // 00, a 0 after a blank and an empty field all count as on.
    QTest::newRow("0") << "0" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("00") << "00" << true;
    QTest::newRow("blank 0") << " 0" << true;
    QTest::newRow("empty") << "" << true;
}

void TestVideoProfile::flagRule()
{
    QFETCH(QString, field);
    QFETCH(bool, hasVideo);
    QStringList fields = SampleFields();
    fields[8] = field;
    fields[13] = field;
    TVideoProfile p;
    p.LoadFromFile(write(Line(fields)), {});
    QCOMPARE(p.HasVideo(), hasVideo);
    QCOMPARE(p.ReservedFlag(), hasVideo);
}

void TestVideoProfile::loadsPlainLine()
{
    TVideoProfile p;
    p.LoadFromFile(write(Line(SampleFields()) + "\r\n"), {}); // no passphrase needed for a plain line
    QCOMPARE(p.ProfileName(), QStringLiteral("AVI"));
    QCOMPARE(p.ReservedText(), QStringLiteral("reserved"));
    QCOMPARE(p.Extension(), QStringLiteral("avi"));
    QCOMPARE(p.FormatName(), QStringLiteral("avi"));
    QCOMPARE(p.VideoCodecs(), (ProfileOption{"mpeg4", "mpeg4;msmpeg4;-1", true}));
    QCOMPARE(p.VideoBitrates(), (ProfileOption{"800", "-1;800;1200", true}));
    QCOMPARE(p.FrameRates(), (ProfileOption{"25", "25;29.97", false}));
    QCOMPARE(p.FrameSizes(), (ProfileOption{"640x480", "-1;640x480", true}));
    QVERIFY(p.HasVideo());
    QCOMPARE(p.AudioCodecs(), (ProfileOption{"libmp3lame", "libmp3lame", true}));
    QCOMPARE(p.AudioBitrates(), (ProfileOption{"128", "96;128", true}));
    QCOMPARE(p.SampleRates(), (ProfileOption{"44100", "44100;48000", true}));
    QCOMPARE(p.ChannelCounts(), (ProfileOption{"2", "1;2", false}));
    QVERIFY(!p.ReservedFlag());
}

void TestVideoProfile::emptyFieldsAndGroups()
{
    QStringList fields;
    for (int i = 1; i <= kProfileFieldCount; ++i)
        fields << ((i >= 5 && i <= 8) || (i >= 10 && i <= 13) ? QStringLiteral("||") : QString());
    TVideoProfile p;
    p.LoadFromFile(write(Line(fields)), {});
    QVERIFY(p.ProfileName().isEmpty() && p.ReservedText().isEmpty());
    QVERIFY(p.Extension().isEmpty() && p.FormatName().isEmpty());
    // The third part of "||" is empty, which is not 0, so an empty group is enabled. The two flags
    // below are on for the same reason.
    const ProfileOption emptyEnabled{QString(), QString(), true};
    for (const ProfileOption &o : {p.VideoCodecs(), p.VideoBitrates(), p.FrameRates(), p.FrameSizes(),
                                   p.AudioCodecs(), p.AudioBitrates(), p.SampleRates(), p.ChannelCounts()})
        QCOMPARE(o, emptyEnabled);
    QVERIFY(p.HasVideo());
    QVERIFY(p.ReservedFlag());
}

void TestVideoProfile::optionGroups_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<ProfileOption>("option");
    QTest::newRow("three choices") << "mpeg4|mpeg4;msmpeg4;-1|1" << ProfileOption{"mpeg4", "mpeg4;msmpeg4;-1", true};
    QTest::newRow("empty default, auto, off") << "|-1|0" << ProfileOption{"", "-1", false};
    // Blanks stay in each part, and that decides the flag as well: " 0" differs from "0", so this
    // option is enabled.
    QTest::newRow("kept verbatim") << " 96 | 96 ; 128 | 0" << ProfileOption{" 96 ", " 96 ; 128 ", true};
    QTest::newRow("fourth part ignored") << "a|b|0|extra" << ProfileOption{"a", "b", false};
}

void TestVideoProfile::optionGroups()
{
    QFETCH(QString, field);
    QFETCH(ProfileOption, option);
    QStringList fields = SampleFields();
    fields[11] = field;
    TVideoProfile p;
    p.LoadFromFile(write(Line(fields)), {});
    QCOMPARE(p.SampleRates(), option);
}

void TestVideoProfile::extraFieldsAndPartsAreIgnored()
{
    TVideoProfile p;
    p.LoadFromFile(write(Line(SampleFields() << QStringLiteral("15th"))), {});
    QCOMPARE(p, TVideoProfile::FromPlainLine(QString::fromUtf8(Line(SampleFields()))));
}

void TestVideoProfile::onlyTheFirstLineCounts_data()
{
    QTest::addColumn<QByteArray>("ending");
    QTest::newRow("end of file") << QByteArray();
    // The sample line ends with field 14, whose value is 0. If the break did not end the line,
    // that field would read 0 followed by the break and "second line", which is not 0, and
    // ReservedFlag would be true.
    QTest::newRow("lf") << QByteArray("\nsecond line[QUENSAR]");
    QTest::newRow("cr") << QByteArray("\rsecond line");
    QTest::newRow("crlf") << QByteArray("\r\nsecond line");
}

void TestVideoProfile::onlyTheFirstLineCounts()
{
    QFETCH(QByteArray, ending);
    TVideoProfile p;
    p.LoadFromFile(write(Line(SampleFields()) + ending), {});
    QVERIFY(!p.ReservedFlag()); // the 14th field ends at the line break
}

void TestVideoProfile::loadsEncipheredLine()
{
    const QByteArray plain = Line(SampleFields());
    TVideoProfile p;
    p.LoadFromFile(write(EncipherProfileLine(plain, "tulp") + "\r\n"), "tulp");
    QCOMPARE(p, TVideoProfile::FromPlainLine(QString::fromUtf8(plain)));
}

void TestVideoProfile::badFilesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("passphrase");
    // Part of the expected error text. %1 stands for the path of the file, and an empty message
    // means that the load must succeed.
    QTest::addColumn<QString>("message");

    QStringList thirteen = SampleFields();
    thirteen.removeLast();
    QStringList twoParts = SampleFields();
    twoParts[9] = QStringLiteral("mp3|mp3");
    QStringList nineParts = SampleFields();
    nineParts[9] = QStringLiteral("a|b|c|d|e|f|g|h|i");
    QStringList fortyFields = SampleFields();
    while (fortyFields.size() < 40)
        fortyFields << QStringLiteral("x");
    const QByteArray enciphered = EncipherProfileLine(Line(SampleFields()), "tulp");

    QTest::newRow("empty file") << QByteArray() << QByteArray("tulp") << "Invalid file format";
    QTest::newRow("empty first line") << QByteArray("\r\nAVI[QUENSAR]") << QByteArray("tulp") << "Invalid file format";
    // The literal is split after \x7F because a hex escape takes in all hex digits that follow,
    // and the E is one. The length 10 is given because the data holds zero bytes, where a C string
    // would end. The content has no field separator and is taken for enciphered text, hence the
    // Base64 message.
    QTest::newRow("binary") << QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0", 10) << QByteArray("tulp")
                            << "Invalid Base64 Character";
    QTest::newRow("one huge line") << QByteArray(3 * 1024 * 1024, 'A') << QByteArray("tulp") << "Invalid file format";
    QTest::newRow("Base64 of a wrong length") << enciphered.left(enciphered.size() - 5) << QByteArray("tulp")
                                              << "Invalid file format";
    // Seven digits and \x09 fill eight bytes, and left(8) keeps the first eight enciphered ones.
    // Deciphered, their last byte gives a count of 9, and counts above 7 are refused.
    QTest::newRow("final count above 7")
        << EncipherProfileBytes(QByteArray("1234567\x09", 8), DeriveProfileKey("tulp")).left(8).toBase64()
        << QByteArray("tulp") << "Invalid file format";
    QTest::newRow("enciphered, no passphrase") << enciphered << QByteArray()
                                               << "The profile \"%1\" is enciphered, but no passphrase is set";
    QTest::newRow("13 fields") << Line(thirteen) << QByteArray("tulp") << "field 14 (reserved flag) is missing";
    // Splits into "just" and an empty part, so fields 1 and 2 are there and field 3 is the first
    // one missing.
    QTest::newRow("one field") << QByteArray("just[QUENSAR]") << QByteArray("tulp") << "field 3 (extension) is missing";
    QTest::newRow("option group of 2 parts") << Line(twoParts) << QByteArray("tulp")
                                             << "field 10 (audio codecs) has 2 of its 3 parts";
    // Not an error, so the loaded values do change; listed for the contrast.
    QTest::newRow("option group of 9 parts") << Line(nineParts) << QByteArray("tulp") << "";
    QTest::newRow("40 fields") << Line(fortyFields) << QByteArray("tulp") << "";
}

void TestVideoProfile::badFilesChangeNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, passphrase);
    QFETCH(QString, message);

    // The earlier profile differs from the sample in its name only. Bad lines built from the
    // sample carry the name AVI, so a load that stored fields before it found the error would show
    // in the comparison at the end.
    QStringList earlierFields = SampleFields();
    earlierFields[0] = QStringLiteral("Earlier profile");
    TVideoProfile p;
    p.LoadFromFile(write(Line(earlierFields)), {});
    const TVideoProfile earlier = p;

    const QString path = write(content);
    const QString error = ErrorOf([&] { p.LoadFromFile(path, passphrase); });
    if (message.isEmpty()) {
        QCOMPARE(error, QString());
        QCOMPARE(p.ProfileName(), QStringLiteral("AVI"));
        return;
    }
    // arg is called only where there is a %1, since QString::arg prints a warning when it finds no
    // place to fill.
    QVERIFY2(error.contains(message.contains(u"%1") ? message.arg(path) : message), qPrintable(error));
    // Among many profiles, each message must say which file it is about.
    QVERIFY2(error.contains(QFileInfo(path).fileName()), qPrintable(error));
    QCOMPARE(p, earlier);
}

void TestVideoProfile::unreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "missing.pf";
    QTest::newRow("a folder") << "folder.pf";
    // Would block the read for ever, or never end.
    QTest::newRow("a FIFO") << "fifo.pf";
    QTest::newRow("a device") << "/dev/zero";
}

void TestVideoProfile::unreadableFile()
{
    QFETCH(QString, name);
    // The folder and the FIFO outlive a row, as dir_ is shared. A second mkdir merely returns
    // false, but a second mkfifo would fail because the name exists, so the FIFO is made once.
    QDir(dir_.path()).mkdir(QStringLiteral("folder.pf"));
    if (!QFileInfo::exists(dir_.filePath("fifo.pf")))
        QCOMPARE(::mkfifo(QFile::encodeName(dir_.filePath("fifo.pf")).constData(), 0600), 0);
    TVideoProfile p;
    p.LoadFromFile(write(Line(SampleFields())), {});
    const TVideoProfile before = p;
    const QString path = dir_.filePath(name);
    const QString error = ErrorOf([&] { p.LoadFromFile(path, "tulp"); });
    QVERIFY2(error.startsWith(QStringLiteral("Unable to read the profile \"%1\": ").arg(path)), qPrintable(error));
    QCOMPARE(p, before);
}

void TestVideoProfile::windowsCodePages_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("enciphered");
    QTest::addColumn<LegacyCodePage>("codePage");
    QTest::addColumn<QString>("expected");

    const auto western = LegacyCodePage::Windows1252;
    const auto chinese = LegacyCodePage::Gbk;
    // E9 begins a three-byte sequence in UTF-8, and the o after it cannot continue one. The name
    // is therefore not valid UTF-8, and the code page decides.
    QTest::newRow("Latin-1 made on Windows") << QByteArray("Vid\xE9o") << false << western << u"Vidéo"_qs;
    QTest::newRow("the same, enciphered") << QByteArray("Vid\xE9o") << true << western << u"Vidéo"_qs;
    QTest::newRow("GBK made on Windows") << QByteArray("\xCA\xD3\xC6\xB5") << false << chinese << u"视频"_qs;
    QTest::newRow("the same, enciphered") << QByteArray("\xCA\xD3\xC6\xB5") << true << chinese << u"视频"_qs;
    // The bytes C3 A9 are valid in GBK too, where they make one Chinese character. Expecting é
    // shows that a name valid as UTF-8 is read as UTF-8, whatever the code page.
    QTest::newRow("UTF-8 under the Chinese interface")
        << QByteArray("Vid\xC3\xA9o") << false << chinese << u"Vidéo"_qs;
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("\xEF\xBB\xBF\xE8\xA7\x86\xE9\xA2\x91") << false << western << u"视频"_qs;
}

void TestVideoProfile::windowsCodePages()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, enciphered);
    QFETCH(LegacyCodePage, codePage);
    QFETCH(QString, expected);
    QStringList fields = SampleFields();
    // Line can only write UTF-8, so a marker goes in first and the raw bytes replace it
    // afterwards. Enciphering comes last, to cover those bytes as they are.
    fields[0] = QStringLiteral("NAME");
    QByteArray line = Line(fields).replace("NAME", name);
    if (enciphered)
        line = EncipherProfileLine(line, "tulp");
    TVideoProfile p;
    p.LoadFromFile(write(line), "tulp", codePage);
    QCOMPARE(p.ProfileName(), expected);
    QCOMPARE(p.Extension(), QStringLiteral("avi"));
}

void TestVideoProfile::passphraseComesFromConfig()
{
    QCOMPARE(ReadProfilePassphrase(IniFile(SourceDir() + QStringLiteral("/data/config.ini"))), QByteArray("tulp"));

    TempAppFolder app;
    const QString profile = app.file(QStringLiteral("profile/enciphered.pf"));
    WriteFileBytes(profile, EncipherProfileLine(Line(SampleFields()), "another one"));
    // Made before the passphrase is written and used again afterwards, so the second load succeeds
    // only if ReadProfilePassphrase sees the new contents of the file through the same object.
    const IniFile config(app.file(QStringLiteral("config.ini")));
    TVideoProfile p;
    QVERIFY(ErrorOf([&] { p.LoadFromFile(profile, ReadProfilePassphrase(config)); }).contains(u"no passphrase"));

    app.writeConfig("[Profile]\npassphrase = another one\n");
    p.LoadFromFile(profile, ReadProfilePassphrase(config));
    QCOMPARE(p.ProfileName(), QStringLiteral("AVI"));
}

QTEST_GUILESS_MAIN(TestVideoProfile)
#include "tst_tvideoprofile.moc"
