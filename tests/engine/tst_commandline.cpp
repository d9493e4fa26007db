// The command builder, and the engine's reading of what it builds.
#include "engine/jobcommand.h"
#include "engine/tffmpeg.h"
#include "enginecommand.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Lets a QVariant hold the job, which addColumn() and QFETCH() rely on. It has to stand at global
// scope, ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(JobCommandInput)

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void switchTable();
    void videoBlock();
    void assemble_data();
    void assemble();
    void nothingCarriesOverToTheNextJob();
    void argumentsAreNeverResplit();
    void engineReadsEverySetting_data();
    void engineReadsEverySetting();
    void logRecordsTheText();
    void engineReceivesEachArgumentWhole();
};

namespace {

// The job most tests start from. They copy it and change only the fields they are about, so a
// change here alters the expected text of many rows.
JobCommandInput Job()
{
    JobCommandInput job;
    // The values are assigned by position: video codec, video bitrate, frame rate, size, aspect,
    // audio codec, audio bitrate, sample rate, channels. Swapping two of them would still compile,
    // but would send values to the wrong switches.
    job.boxes = {QStringLiteral("libx264"), QStringLiteral("800"), QStringLiteral("25"),
                 QStringLiteral("640x480"), QStringLiteral("auto"), QStringLiteral("aac"),
                 QStringLiteral("128"), QStringLiteral("44100"), QStringLiteral("2")};
    job.outputFormatName = QStringLiteral("mp4");
    job.outputExtension = QStringLiteral("mp4");
    job.hasVideo = true;
    job.programFolder = QStringLiteral("/opt/taviro/");
    job.sourcePath = QStringLiteral("/in/a.avi");
    job.targetPath = QStringLiteral("/out/a.mp4");
    job.startText = QStringLiteral("00:00:00");
    return job;
}

// Builds with a fresh TFFMpeg, no logging and an empty sink, so no row depends on the one before.
// The test for carry-over keeps its own object instead.
EngineCommand Assemble(const JobCommandInput &job)
{
    TFFMpeg ffmpeg;
    return AssembleJobCommand(ffmpeg, job, false, {});
}

} // namespace

void TestCommandLine::switchTable()
{
    QCOMPARE(int(kFFSwitchTable.size()), 84);
    int flags = 0;
    // Each flag adds one to the sum. Flags are the switches without a value, and their number is
    // checked apart from the table's size, so a row that changes its kind is noticed.
    for (const FFSwitchRow &row : kFFSwitchTable)
        flags += IsFlagSwitch(row.id);
    QCOMPARE(flags, 21);

    // Every switch set, each text option to "v" and its row number: each
    // follows the engine's name in the order of the switch list as written
    // down, with its own blanks, and the output path ends the line.
    TFFMpeg all;
    // Values are numbered from 1, so "v1" belongs to -i. A number missing from the expected text
    // is a row that takes no value: row 2 is -y, so there is no "v2".
    for (int i = 0; i < int(kFFSwitchCount); ++i) {
        const auto id = FFSwitch(i);
        // -vn would drop the whole video block from the line, as videoBlock() shows, and with it
        // most of the switches checked here. It is row 65, between -vtag v64 and -ab v66.
        if (id == FFSwitch::NoVideo)
            continue;
        if (IsFlagSwitch(id))
            all.setFlag(id, true);
        else
            all.setText(id, QStringLiteral("v%1").arg(i + 1));
    }
    // Two blanks follow each switch except the first, -i, which has a blank before the next one as
    // well. The last row, v84, is the output path and has no switch name. No folder is set, so the
    // engine's bare file name starts the line.
    const QString expected = QStringLiteral(
        "libm9s.exe -i v1  -y  -f v3  -t v4  -ss v5  -title v6  -author v7  -copyright v8  -comment v9  "
        "-target v10  -hq  -itsoffset v12  -b v13  -r v14  -s v15  -aspect v16  -croptop v17  "
        "-cropbottom v18  -padtop v19  -padbottom v20  -padleft v21  -padright v22  -padcolor v23  "
        "-bt v24  -maxrate v25  -minrate v26  -bufsize v27  -vcodec v28  -sameq  -pass v30  "
        "-passlogfile v31  -g v32  -intra  -qscale v34  -qmin v35  -qmax v36  -qdiff v37  -qblur v38  "
        "-qcomp v39  -rc_init_cplx v40  -b_qfactor v41  -i_qfactor v42  -b_qoffset v43  -i_qoffset v44  "
        "-rc_eq v45  -me v46  -dct_algo v47  -idct_algo v48  -er v49  -ec v50  -bf v51  -mdb v52  -4mv  "
        "-part  -bug v55  -strict v56  -aic  -umv  -deinterlace  -interlace  -psnr  -vstats  -vhook v63  "
        "-vtag v64  -ab v66  -ar v67  -ac v68  -an  -acodec v70  -vd v71  -vc v72  -tvstd v73  -dv1394  "
        "-av v75  -map v76  -debug  -benchmark  -hex  -bitexact  -ps v81  -re  -loop  v84");
    QCOMPARE(all.BuildCommandLine(), expected);
    QVERIFY(expected.startsWith(QLatin1String("libm9s.exe -i v1  -y  -f v3  -t v4  -ss v5  -title v6 ")));
    // Spot checks of the table against the switch list as written down.
    QVERIFY(expected.contains(u" -aspect v16  -croptop v17 "));
    // These pieces repeat parts of the long text above, so a slip made while editing that text
    // shows up here too.
    QVERIFY(expected.contains(u" -vcodec v28  -sameq  -pass v30  -passlogfile v31  -g v32  -intra  -qscale v34 "));
    QVERIFY(expected.contains(u" -mdb v52  -4mv  -part  -bug v55  -strict v56  -aic  -umv  -deinterlace "));
    QVERIFY(expected.contains(u" -vtag v64  -ab v66  -ar v67  -ac v68  -an  -acodec v70  -vd v71 "));
    QVERIFY(expected.endsWith(u" -bitexact  -ps v81  -re  -loop  v84"));
    // The arguments are the same words, each whole.
    QCOMPARE(all.BuildArguments(), expected.split(u' ', Qt::SkipEmptyParts).mid(1));
}

// With -vn set, the rows from Title to VideoTag are left out and -vn takes their place. The first
// and last row of the block are both set, so a limit that is off by one would show.
void TestCommandLine::videoBlock()
{
    TFFMpeg f;
    // This row lies before the video block, so it must still be there once -vn is set.
    f.setText(FFSwitch::StartTime, QStringLiteral("00:00:00"));
    f.setText(FFSwitch::Title, QStringLiteral("t"));         // first row of the video block
    f.setFlag(FFSwitch::HighQuality, true);
    f.setVideoCodec(QStringLiteral("mpeg4"));
    f.setText(FFSwitch::VideoTag, QStringLiteral("XVID"));   // last row of the video block
    // -an does not work like -vn: the audio codec set after it is still written.
    f.setFlag(FFSwitch::NoAudio, true);
    f.setAudioCodec(QStringLiteral("mp2"));
    f.setOutputFile(QStringLiteral("o"));
    QCOMPARE(f.BuildCommandLine(),
             QStringLiteral("libm9s.exe -ss 00:00:00  -title t  -hq  -vcodec mpeg4  -vtag XVID  -an  -acodec mp2  o"));
    // The same object is built again with its video values still set, so they are dropped when the
    // line is built and need not be cleared first.
    f.setNoVideo(true);
    QCOMPARE(f.BuildCommandLine(), QStringLiteral("libm9s.exe -ss 00:00:00  -vn  -an  -acodec mp2  o"));
    QCOMPARE(f.BuildArguments(),
             (QStringList{"-ss", "00:00:00", "-vn", "-an", "-acodec", "mp2", "o"}));
}

void TestCommandLine::assemble_data()
{
    QTest::addColumn<JobCommandInput>("job");
    // The exact log text, with its double blanks. A changed blank fails the row even though the
    // arguments would be the same.
    QTest::addColumn<QString>("text");

    // Bitrates get a "k" added, so 800 becomes 800k and 128 becomes 128k, while the frame rate and
    // sample rate go out as typed. An aspect of "auto" writes no switch, and a start of zero is
    // still written.
    QTest::newRow("new job: start, no duration")
        << Job()
        << "/opt/taviro/libm9s.exe -i /in/a.avi  -y  -f mp4  -ss 00:00:00  -b 800k  -r 25  -s 640x480  "
           "-vcodec libx264  -ab 128k  -ar 44100  -ac 2  -acodec aac  /out/a.mp4";

    JobCommandInput audio = Job();
    audio.hasVideo = false;
    // Blanks, tabs and line ends around the times must not reach the command line.
    audio.startText = QStringLiteral(" 00:01:00\t");
    audio.durationText = QStringLiteral("00:00:30 \r\n");
    // An aspect is chosen but must not appear, since without video the whole video block gives way
    // to -vn.
    audio.boxes.aspect = QStringLiteral("16:9");
    QTest::newRow("audio only, trimmed times: -t before -ss, then -vn")
        << audio
        << "/opt/taviro/libm9s.exe -i /in/a.avi  -y  -f mp4  -t 00:00:30  -ss 00:01:00  -vn  -ab 128k  "
           "-ar 44100  -ac 2  -acodec aac  /out/a.mp4";

    JobCommandInput autos = Job();
    autos.boxes = {QStringLiteral("Auto"), QStringLiteral("auto"), QStringLiteral("AUTO"), QStringLiteral("aUtO"),
                   QStringLiteral("4:3"), QStringLiteral("LIBMP3LAME"), QStringLiteral("auto"),
                   QStringLiteral("auto"), QStringLiteral("auto")};
    // With an empty format name -f is left out as well, rather than written without a value.
    autos.outputFormatName.clear();
    QTest::newRow("auto in any case, aspect, capitals kept, no format")
        << autos
        << "/opt/taviro/libm9s.exe -i /in/a.avi  -y  -ss 00:00:00  -aspect 4:3  -acodec LIBMP3LAME  /out/a.mp4";

    JobCommandInput aspects = Job();
    // The aspect has a blank at its end and so does not count as "4:3". It is dropped, not trimmed
    // as the times are.
    aspects.boxes = {QString(), QString(), QString(), QString(), QStringLiteral("4:3 "), QString(), QString(),
                     QString(), QString()};
    QTest::newRow("aspect compared exactly; empty boxes give no switch")
        << aspects << "/opt/taviro/libm9s.exe -i /in/a.avi  -y  -f mp4  -ss 00:00:00  /out/a.mp4";

    JobCommandInput asf = Job();
    // The extension field brings in the MP4S tag, not the target path, which still ends in ".mp4"
    // in this row.
    asf.outputExtension = QStringLiteral("asf");
    asf.outputFormatName = QStringLiteral("asf");
    asf.boxes = {QStringLiteral("mpeg4"), QStringLiteral("auto"), QStringLiteral("auto"), QStringLiteral("auto"),
                 QStringLiteral("auto"), QStringLiteral("wmav2"), QStringLiteral("auto"),
                 QStringLiteral("auto"), QStringLiteral("auto")};
    QTest::newRow("asf: tag after the output path")
        << asf
        << "/opt/taviro/libm9s.exe -i /in/a.avi  -y  -f asf  -ss 00:00:00  -vcodec mpeg4  -acodec wmav2  "
           "/out/a.mp4 -vtag MP4S";

    JobCommandInput sharing = asf;
    // The thread count comes after everything else, even the tag. The row above leaves the count
    // at its default, and no -threads is written there.
    sharing.threads = 2;
    QTest::newRow("a job among several: its threads at the end")
        << sharing
        << "/opt/taviro/libm9s.exe -i /in/a.avi  -y  -f asf  -ss 00:00:00  -vcodec mpeg4  -acodec wmav2  "
           "/out/a.mp4 -vtag MP4S -threads 2";

    JobCommandInput upperAsf = asf;
    // The extension is compared with its case, so "ASF" does not bring the tag.
    upperAsf.outputExtension = QStringLiteral("ASF");
    QTest::newRow("ASF in capitals: no tag")
        << upperAsf
        << "/opt/taviro/libm9s.exe -i /in/a.avi  -y  -f asf  -ss 00:00:00  -vcodec mpeg4  -acodec wmav2  "
           "/out/a.mp4";

    JobCommandInput noSource = Job();
    // The switch goes together with its value. An -i left alone would take the following -y as its
    // source.
    noSource.sourcePath.clear();
    noSource.boxes = asf.boxes;
    QTest::newRow("empty source path: no -i")
        << noSource
        << "/opt/taviro/libm9s.exe -y  -f mp4  -ss 00:00:00  -vcodec mpeg4  -acodec wmav2  /out/a.mp4";
}

void TestCommandLine::assemble()
{
    QFETCH(JobCommandInput, job);
    QFETCH(QString, text);
    const EngineCommand command = Assemble(job);
    // Compared blank for blank, while the check of the arguments below splits the text and skips
    // the empty pieces between double blanks.
    QCOMPARE(command.text, text);
    // With no blanks in any value, the arguments are the text's words.
    QCOMPARE(command.argv, text.split(u' ', Qt::SkipEmptyParts));
    QCOMPARE(command.program(), QStringLiteral("/opt/taviro/libm9s.exe"));
}

// Both jobs go through one TFFMpeg, so a value left over from the first would show up in the
// second job's line.
void TestCommandLine::nothingCarriesOverToTheNextJob()
{
    TFFMpeg ffmpeg;
    JobCommandInput first = Job();
    first.boxes.aspect = QStringLiteral("4:3");
    first.durationText = QStringLiteral("00:00:10");
    first.outputExtension = QStringLiteral("asf");
    // Makes sure that the first job really wrote its aspect, otherwise finding none in the second
    // would prove little.
    QVERIFY(AssembleJobCommand(ffmpeg, first, false, {}).text.contains(u" -aspect 4:3 "));

    JobCommandInput second = Job();
    // The first job wrote a bitrate of 800k. "AUTO" must clear it, not merely leave the old value
    // standing.
    second.boxes.videoBitrate = QStringLiteral("AUTO");
    const EngineCommand next = AssembleJobCommand(ffmpeg, second, false, {});
    QVERIFY(!next.text.contains(u"-aspect"));
    // The blanks around the switch keep the search from matching longer names that begin the same
    // way, such as -title.
    QVERIFY(!next.text.contains(u" -t "));
    QVERIFY(!next.text.contains(u" -b "));
    QVERIFY(!next.text.contains(u"-vtag"));
    // The line has to end with the output path, with no blank left where the first job had its
    // tag.
    QVERIFY(!next.text.endsWith(u' '));
}

// Values with blanks, semicolons and what looks like switches must each stay a single argument.
// The list is built from the values themselves, not by cutting up the text.
void TestCommandLine::argumentsAreNeverResplit()
{
    JobCommandInput job = Job();
    job.programFolder = QStringLiteral("/home/ann/My Programs/Taviro/");
    job.sourcePath = QStringLiteral("/home/ann/Videos/summer holiday.avi");
    job.targetPath = QStringLiteral("/home/ann/Out put/summer holiday.mp4");
    // The "k" goes after the whole value, so the single argument becomes "800 -f null /tmp/xk".
    job.boxes.videoBitrate = QStringLiteral("800 -f null /tmp/x");
    job.boxes.frameRate = QStringLiteral("25;rm -rf ~");
    // Brings in the tag after the output path, so the arguments behind a target with blanks are
    // checked too.
    job.outputExtension = QStringLiteral("asf");
    const EngineCommand command = Assemble(job);

    QCOMPARE(command.program(), QStringLiteral("/home/ann/My Programs/Taviro/libm9s.exe"));
    QCOMPARE(command.arguments(),
             (QStringList{"-i", "/home/ann/Videos/summer holiday.avi", "-y", "-f", "mp4", "-ss", "00:00:00",
                          "-b", "800 -f null /tmp/xk", "-r", "25;rm -rf ~", "-s", "640x480", "-vcodec", "libx264",
                          "-ab", "128k", "-ar", "44100", "-ac", "2", "-acodec", "aac",
                          "/home/ann/Out put/summer holiday.mp4", "-vtag", "MP4S"}));
    // The log line shows them as typed.
    QVERIFY(command.text.startsWith(u"/home/ann/My Programs/Taviro/libm9s.exe -i /home/ann/Videos/summer holiday.avi  -y "));
    // In the text a value with blanks looks like several words, so the text cannot be split back
    // into arguments. It serves the log, and the list is what gets run.
    QVERIFY(command.text.contains(u" -b 800 -f null /tmp/xk  -r 25;rm -rf ~  -s "));
}

void TestCommandLine::engineReadsEverySetting_data()
{
    QTest::addColumn<JobCommandInput>("job");
    // These are FFmpeg's own arguments, without a program name in front.
    QTest::addColumn<QStringList>("ffmpeg"); // what the engine runs FFmpeg with

    // Splits at each single blank, so the texts below must not hold double blanks, and a value
    // with blanks cannot be written this way. The last row spells out its list for that reason.
    const auto words = [](const char *text) { return QString::fromLatin1(text).split(u' '); };
    // A start of 00:00:00 leaves no -ss behind. The old switch names become stream-specific ones,
    // such as -b to -b:v and -ab to -b:a, and the size moves behind the audio settings.
    QTest::newRow("new job")
        << Job()
        << words("-y -discard:v all -discard:V none -i /in/a.avi -f mp4 -b:v 800k -r 25 -c:v libx264 -b:a 128k "
                 "-ar 44100 -ac 2 -c:a aac -s 640x480 -pix_fmt yuv420p -sn -dn /out/a.mp4");

    JobCommandInput audio = Job();
    audio.hasVideo = false;
    // The engine turns the times into seconds, so 00:01:00 arrives as 60 and 00:00:30 as 30. Both
    // stand before -i, where FFmpeg applies them to the input.
    audio.startText = QStringLiteral("00:01:00");
    audio.durationText = QStringLiteral("00:00:30");
    audio.boxes.aspect = QStringLiteral("16:9");
    QTest::newRow("audio only, start and duration")
        << audio
        << words("-y -t 30 -ss 60 -i /in/a.avi -f mp4 -vn -b:a 128k -ar 44100 -ac 2 -c:a aac -sn -dn /out/a.mp4");

    JobCommandInput autos = Job();
    autos.boxes = {QStringLiteral("Auto"), QStringLiteral("auto"), QStringLiteral("AUTO"), QStringLiteral("aUtO"),
                   QStringLiteral("4:3"), QStringLiteral("LIBMP3LAME"), QStringLiteral("auto"),
                   QStringLiteral("auto"), QStringLiteral("auto")};
    autos.outputFormatName.clear();
    // With no size chosen, a filter rounds each side down to an even number of at least 2, so 641
    // becomes 640 and 1 becomes 2. yuv420p halves the colour planes and needs even sides. The
    // backslash keeps FFmpeg from reading the comma as the end of a filter.
    QTest::newRow("automatic settings, aspect, no format")
        << autos
        << words("-y -discard:v all -discard:V none -i /in/a.avi -aspect 4:3 -c:a libmp3lame "
                 "-vf scale=w=max(2\\,trunc(iw/2)*2):h=max(2\\,trunc(ih/2)*2) -pix_fmt yuv420p -sn -dn /out/a.mp4");

    JobCommandInput asf = Job();
    asf.outputExtension = QStringLiteral("asf");
    asf.outputFormatName = QStringLiteral("asf");
    asf.boxes = {QStringLiteral("mpeg4"), QStringLiteral("auto"), QStringLiteral("auto"), QStringLiteral("auto"),
                 QStringLiteral("auto"), QStringLiteral("wmav2"), QStringLiteral("auto"),
                 QStringLiteral("auto"), QStringLiteral("auto")};
    // The builder writes the tag after the output path, but the engine must still pass it on
    // before the target, as FFmpeg applies output options to the file that follows them.
    QTest::newRow("asf tag after the output path")
        << asf
        << words("-y -discard:v all -discard:V none -i /in/a.avi -f asf -c:v mpeg4 -tag:v MP4S -c:a wmav2 -sn -dn "
                 "/out/a.mp4");

    JobCommandInput sharing = audio;
    // One count arrives in three places: for the filters, before the input for decoding, and
    // before the output for encoding.
    sharing.threads = 1;
    QTest::newRow("threads of a job among several")
        << sharing
        << words("-y -filter_threads 1 -threads 1 -t 30 -ss 60 -i /in/a.avi -f mp4 -vn -b:a 128k -ar 44100 -ac 2 "
                 "-c:a aac -sn -dn -threads 1 /out/a.mp4");

    JobCommandInput blanks = Job();
    blanks.sourcePath = QStringLiteral("/home/ann/Videos/summer holiday.avi");
    blanks.targetPath = QStringLiteral("/home/ann/Out put/summer holiday.mp4");
    blanks.boxes.videoBitrate = QStringLiteral("800 -f null /tmp/x");
    // A value that starts with a dash must be taken as the frame rate and not be read as a switch
    // of its own.
    blanks.boxes.frameRate = QStringLiteral("-25");
    QTest::newRow("values with blanks and dashes stay values")
        << blanks
        << QStringList{"-y", "-discard:v", "all", "-discard:V", "none", "-i", "/home/ann/Videos/summer holiday.avi", "-f", "mp4", "-b:v", "800 -f null /tmp/xk",
                       "-r", "-25", "-c:v", "libx264", "-b:a", "128k", "-ar", "44100", "-ac", "2", "-c:a", "aac",
                       "-s", "640x480", "-pix_fmt", "yuv420p", "-sn", "-dn", "/home/ann/Out put/summer holiday.mp4"};
}

// What the builder writes, the engine reads as meant: each setting of the
// job arrives at FFmpeg as its own switch.
void TestCommandLine::engineReadsEverySetting()
{
    QFETCH(JobCommandInput, job);
    QFETCH(QStringList, ffmpeg);
    // The engine takes its arguments as bytes, as the system hands them over.
    ArgumentList arguments;
    for (const QString &argument : Assemble(job).arguments())
        arguments.push_back(argument.toStdString());
    // The parser gets the arguments without the program name, just as the builder's arguments()
    // returns them.
    const ParsedCommand parsed = ParseEngineCommandLine(arguments);
    QVERIFY2(parsed.ok(), parsed.error.c_str());
    // Source and target must come back exactly as the job gave them, blanks included.
    QCOMPARE(QString::fromStdString(parsed.command.source), job.sourcePath);
    QCOMPARE(QString::fromStdString(parsed.command.target), job.targetPath);
    QStringList ffmpegArguments;
    for (const std::string &argument : parsed.command.ffmpegArguments())
        ffmpegArguments << QString::fromStdString(argument);
    QCOMPARE(ffmpegArguments, ffmpeg);
}

// The switch for logging decides whether the sink is called at all. The command itself must be the
// same either way.
void TestCommandLine::logRecordsTheText()
{
    TFFMpeg ffmpeg;
    QStringList log;
    const auto sink = [&](const QString &line) { log << line; };
    const EngineCommand off = AssembleJobCommand(ffmpeg, Job(), false, sink);
    QVERIFY(log.isEmpty());
    const EngineCommand on = AssembleJobCommand(ffmpeg, Job(), true, sink);
    // The whole command goes to the sink in a single call, word for word as in the command's text.
    QCOMPARE(log, QStringList{on.text});
    QCOMPARE(on.text, off.text);
}

// Runs a real process to see that the arguments survive the way through the system, beyond
// comparing lists within the test.
void TestCommandLine::engineReceivesEachArgumentWhole()
{
#ifdef Q_OS_WIN
    QSKIP("uses a shell script as the engine");
#else
    // A stand-in engine in a folder with blanks that writes each argument on
    // a line of its own.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("my apps")) + u'/';
    // The script takes the engine's own file name, so the path that the builder puts together
    // leads to it.
    const QString engine = folder + TFFMpeg::EngineFileName();
    // The quoted "$@" hands the script its arguments uncut. Without the quotes the shell would
    // split them at blanks and the test would fail for a reason of its own.
    WriteFileBytes(engine, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
    // The script needs the execute permission, or the process would not start.
    QFile::setPermissions(engine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    JobCommandInput job = Job();
    job.programFolder = folder;
    // If a shell read this name, the part after the semicolon would run as a command and create a
    // file named "pwned".
    job.sourcePath = dir.filePath(QStringLiteral("a b.avi; touch pwned"));
    job.boxes.audioBitrate = QStringLiteral("$(touch pwned) 128");
    const EngineCommand command = Assemble(job);

    QProcess process;
    // A file made under a relative name would land in this folder, which is where the last check
    // looks for it.
    process.setWorkingDirectory(dir.path());
    // The program and its list of arguments are handed over separately, so no shell takes part and
    // blanks, semicolons and "$(" keep no special meaning.
    process.start(command.program(), command.arguments());
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    const QString printed = QString::fromUtf8(process.readAllStandardOutput());
    // One line of output stands for one argument. Skipping empty parts removes the piece after the
    // last line break, which works because no argument here is empty or holds a line break.
    QCOMPARE(printed.split(u'\n', Qt::SkipEmptyParts), command.arguments());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
#endif
}

// QProcess needs an application object but no GUI, so the test also runs on a machine without a
// display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
