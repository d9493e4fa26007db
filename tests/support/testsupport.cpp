/*
 * Gives the tests their files, processes and main window. The two folders come from environment
 * variables, and TempAppFolder copies from them into a temporary folder that goes away with it.
 * StartMainWindow builds the services and window on such a folder, which must therefore outlive
 * the result. Helpers that cannot set up what a test needs abort through qFatal, while reading a
 * missing file just gives no bytes.
 */
#include "testsupport.h"

#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

QString SourceDir() { return qEnvironmentVariable("TAVIRO_SOURCE_DIR"); }
QString BuiltAppDir() { return qEnvironmentVariable("TAVIRO_APP_DIR"); }

// The direct children of a process, from /proc.
QList<qint64> ChildrenOf(qint64 pid)
{
    QList<qint64> children;
    // Linux lists children per thread, under the thread that started them, so the lists of all
    // threads are joined.
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        const QByteArray text = ReadFileBytes(tasks.next() + QStringLiteral("/children"));
        for (const QByteArray &word : text.split(' '))
            if (!word.trimmed().isEmpty())
                children << word.trimmed().toLongLong();
    }
    return children;
}

bool Alive(qint64 pid)
{
    // A zombie has not been reaped yet but runs no more.
    const QByteArray stat = ReadFileBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return false;
    // The second field is the program's name in parentheses and may itself hold spaces or
    // parentheses. In "12 (a) b) Z 1" the last parenthesis is the one before the state, which
    // stands two characters further on.
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

void CopyTree(const QString &from, const QString &to)
{
    const QFileInfo info(from);
    if (info.isFile()) {
        QDir().mkpath(QFileInfo(to).absolutePath());
        // QFile::copy does not overwrite, so an existing target has to go first.
        QFile::remove(to);
        QFile::copy(from, to);
        // The copy of a read-only source would be read-only too, and a test could not change it.
        QFile::setPermissions(to, QFile::permissions(from) | QFileDevice::WriteOwner);
        return;
    }
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        CopyTree(it.filePath(), QDir(to).filePath(it.fileName()));
    }
}

TempAppFolder::TempAppFolder()
{
    if (!dir_.isValid())
        qFatal("no temporary folder");
    CopyTree(SourceDir() + QStringLiteral("/data/language"), file(QStringLiteral("language")));
    CopyTree(SourceDir() + QStringLiteral("/data/profile"), file(QStringLiteral("profile")));
    WriteFileBytes(file(QStringLiteral("config.ini")), QByteArray());
}

QString TempAppFolder::path() const { return dir_.path() + QLatin1Char('/'); }
QString TempAppFolder::file(const QString &relative) const { return path() + relative; }
void TempAppFolder::writeConfig(const QByteArray &content) const
{
    WriteFileBytes(file(QStringLiteral("config.ini")), content);
}
QByteArray TempAppFolder::config() const { return ReadFileBytes(file(QStringLiteral("config.ini"))); }
void TempAppFolder::copyFromBuild(const QString &relative) const
{
    CopyTree(BuiltAppDir() + QLatin1Char('/') + relative, file(relative));
}

// Defined here because destroying the unique_ptr members needs the full types, which the header
// only declares.
StartedMainWindow::StartedMainWindow() = default;
StartedMainWindow::StartedMainWindow(StartedMainWindow &&) noexcept = default;
StartedMainWindow::~StartedMainWindow() = default;

StartedMainWindow StartMainWindow(const TempAppFolder &app)
{
    StartedMainWindow s;
    // The window holds on to the services, so they are made first. Members are destroyed in
    // reverse order, window before services, and a move leaves both objects at their addresses.
    s.common = std::make_unique<TfrmCommon>(app.path());
    s.main = std::make_unique<TfrmMain>(*s.common);
    s.main->CreateDialogs();
    s.main->show();
    if (!QTest::qWaitForWindowExposed(s.main.get()))
        qWarning("main window not exposed");
    if (!QTest::qWaitFor([&] { return s.main->FirstPaintDone(); }, 5000))
        qWarning("main window not painted");
    return s;
}

std::shared_ptr<const bool> AfterQueuedCalls()
{
    auto passed = std::make_shared<bool>(false);
    // A zero timer, as the steps it waits behind: queued calls and zero
    // timers run in the order they were made.
    QTimer::singleShot(0, QCoreApplication::instance(), [passed] { *passed = true; });
    // The timer's lambda shares the flag, so it stays valid even if the caller drops its copy
    // early.
    return passed;
}
