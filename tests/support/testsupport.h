#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QWidget;

class TfrmCommon;
class TfrmMain;

// Where the sources and the built app folder lie (set by CTest).
QString SourceDir();
QString BuiltAppDir();

QByteArray ReadFileBytes(const QString &path);
// The direct children of a process, from /proc (Linux).
QList<qint64> ChildrenOf(qint64 pid);
// Whether a process still runs (a zombie does not).
bool Alive(qint64 pid);
void WriteFileBytes(const QString &path, const QByteArray &bytes);

// A private app folder for one test: the language files and profiles of the
// sources, an empty config.ini unless the test writes one, and whatever else
// the test puts there. Nothing of the built app folder is changed.
class TempAppFolder
{
public:
    TempAppFolder();

    QString path() const;            // with a trailing separator
    QString file(const QString &relative) const;
    void writeConfig(const QByteArray &content) const;
    QByteArray config() const;
    // Copies a file or folder of the built app folder into this one.
    void copyFromBuild(const QString &relative) const;

private:
    QTemporaryDir dir_;
};

void CopyTree(const QString &from, const QString &to);

// The shared services and the main window of an app folder, started as the
// program starts them: dialogs created, shown, first paint done.
struct StartedMainWindow {
    std::unique_ptr<TfrmCommon> common;
    std::unique_ptr<TfrmMain> main;
    StartedMainWindow();
    StartedMainWindow(StartedMainWindow &&) noexcept;
    ~StartedMainWindow();
};
StartedMainWindow StartMainWindow(const TempAppFolder &app);

// A control of a window by its object name (the control's language key);
// window is a pointer to the window or a smart pointer holding it. There must
// be one: a test that names a missing control stops here.
template <typename T = QWidget, typename Window>
T *FindControl(const Window &window, const QString &objectName)
{
    const QObject *owner = std::to_address(window);
    T *control = owner->findChild<T *>(objectName);
    if (!control)
        qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(objectName));
    return control;
}
// A flag that turns true once the window thread has run everything queued to
// it before the call, queued calls and zero timers alike. A test that checks
// that a queued step did not happen waits on it with QTRY_VERIFY(*flag).
std::shared_ptr<const bool> AfterQueuedCalls();
