#include "suiskinengine.h"

#include "skintable.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QStyleFactory>

TsuiSkinEngine::TsuiSkinEngine(QObject *parent) : QObject(parent)
{
    // The skins are drawn over Fusion, which looks and measures the same on
    // every platform; over a native style, style sheets vary from one
    // system to the next.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        if (QApplication::style()->name() != fusion->name())
            QApplication::setStyle(fusion);
        else
            delete fusion;
    }
}

void TsuiSkinEngine::SetSkinFile(const QString &path)
{
    QString found = path;
    if (!QFileInfo::exists(found)) {
        const QString beside = QDir(QCoreApplication::applicationDirPath())
                                   .filePath(QFileInfo(path).fileName());
        if (!QFileInfo::exists(beside))
            return;
        found = beside;
    }
    const std::optional<QString> sheet = ReadSkinFile(found);
    if (!sheet)
        return;
    qApp->setStyleSheet(ResolveSkinUrls(*sheet, QFileInfo(found).absolutePath()));
    skinFile_ = found;
}
