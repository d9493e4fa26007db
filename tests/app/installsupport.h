// What the tests of an installed program share: running programs, the state
// of a tree, a user of the system made for the test, and a person's use of
// the installed program.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct Finished {
    int exitCode = -1;
    QByteArray out; // standard error, then standard output
};

Finished RunProgram(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                    int timeoutMs = 120000);
bool Run(const QString &program, const QStringList &arguments);

// Every file and folder under root with its size and time: what would show
// anything written there.
QStringList TreeState(const QString &root);

// A user of the system made for one test when the test runs as root (where
// modes stop no write), removed with it.
class OrdinaryUser
{
public:
    OrdinaryUser();
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;

    bool made() const { return !name_.isEmpty(); }
    const QString &name() const { return name_; }
    // The command that runs program as this user, or as the test's own user
    // when there is none; env then hands the preloaded module to the program alone.
    QStringList command(const QString &program, const QString &preload) const;

private:
    QString name_;
    QString uid_;
    QString gid_;
};

// A person uses the installed program at program: the window, where the
// output folder typed in must be kept in the person's own settings, then a
// batch with the log turned on, whose output and log must land in the
// person's folders. Their home, clip and output go under stage, which
// everyone may read. Reports through QTest; the caller checks
// QTest::currentTestFailed().
void UseAsPerson(const OrdinaryUser &person, const QString &program, const QString &stage);
