#pragma once

#include <QObject>
#include <QString>

// The skin engine: restyles every window and dialog of the program, the
// standard ones included, from one skin file (a Qt style sheet applied to the
// whole application). Owned by the main window.
class TsuiSkinEngine : public QObject
{
    Q_OBJECT
public:
    explicit TsuiSkinEngine(QObject *parent = nullptr);

    // Loads the skin file at the path and applies it at once. Where no file
    // is found (the bare file name beside the executable is tried too) the
    // look stays as it is, without a message; a file that is there but cannot
    // be read throws TaviroError.
    void SetSkinFile(const QString &path);
    // The file of the skin in force; empty before the first skin.
    const QString &SkinFile() const { return skinFile_; }

private:
    QString skinFile_;
};
