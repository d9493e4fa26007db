#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Running the built engine and looking at what it wrote, with the real FFmpeg.

QString EnginePath(); // libm9s.exe in the built app folder

struct EngineResult
{
    bool finished = false;   // false: it did not end within the time given
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QByteArray out;          // the markers
    QByteArray err;          // the log
};

struct EngineOptions
{
    int timeoutMs = 120000;
    QString program = EnginePath();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString workingDirectory; // where -vstats and -pass leave their files
};

// Runs the engine to its end with its standard input held open (its end
// would stop the conversion).
EngineResult RunEngine(const QStringList &arguments, const EngineOptions &options = EngineOptions());

// A command line as the command assembly writes it: switches separated by
// blanks, "%SRC%" and "%OUT%" standing for the two paths.
QStringList EngineArguments(const QString &pattern, const QString &source, const QString &target);

// Makes a test clip with FFmpeg: `inputs` are FFmpeg's arguments before the
// output path. Returns FFmpeg's error text, empty on success.
QString MakeClip(const QStringList &inputs, const QString &path);

// A clip of the given length with a 160x120 picture at 25 frames per second
// (MPEG-4) and stereo sound at 44100 Hz, in an AVI file.
QString MakeAvClip(const QString &path, double seconds);

// ffprobe's view of a file: "format" and "streams", empty when it cannot read it.
QJsonObject Probe(const QString &path);
QJsonObject FirstStream(const QJsonObject &probe, const QString &type); // "video", "audio"
double Seconds(const QJsonObject &object, const QString &key);

// An encoder's name as profiles write it, as the codec ffprobe reports.
QString CodecOf(const QString &encoder);
// A muxer's name as the names ffprobe gives its files.
QStringList ContainersOf(const QString &muxer);

// True when FFmpeg decodes the whole file without a single error.
bool DecodesCleanly(const QString &path, QString *log);

// The lines of the engine's standard output that are not whole marker lines.
QStringList MalformedMarkerLines(const QByteArray &out);
QString DurationMarkerValue(const QByteArray &out);
// Every reason marker's text, in UTF-8 (a failure has one).
QStringList ReasonMarkerValues(const QByteArray &out);
QList<double> TimeMarkerValues(const QByteArray &out);

// A clip whose picture and sound carry the same clock: a white frame and a
// short beep at every whole second, on black and silence otherwise; 160x120
// (or size) at 25 frames per second (MPEG-4) and mono sound at 44100 Hz, in AVI.
QString MakeClockClip(const QString &path, double seconds, const QString &size = QStringLiteral("160x120"));

// Where a clock clip's marks lie in a converted file, in seconds from its
// start: the frames that are bright (the picture decoded frame by frame),
// and where each beep begins (the sound decoded at 8000 Hz).
struct ClockMarks
{
    int frames = 0;
    QList<double> flashes;
    QList<double> beeps;
    double soundSeconds = 0;
};
ClockMarks FindClockMarks(const QString &path);
