// The desktop's view of the program: the menu entry offers it for every
// source type the job list takes, and an install holds the entry, the icon in
// every size the theme looks up, and the metainfo with the build's version.

#include "jobs/supportedfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kAppId = QStringLiteral("io.taviro.Taviro");

// The values of one key of the entry's main group, split at ";".
QStringList DesktopEntryList(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString prefix = key + u'=';
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).split(u';', Qt::SkipEmptyParts);
    }
    return {};
}

} // namespace

class TestDesktopEntry : public QObject {
    Q_OBJECT
private slots:
    void mimeTypesCoverSupportedExtensions();
    void stagedInstallHoldsDesktopFiles();
};

void TestDesktopEntry::mimeTypesCoverSupportedExtensions()
{
    const QStringList listed = DesktopEntryList(DESKTOP_FILE, QStringLiteral("MimeType"));
    QVERIFY(!listed.isEmpty());
    const QMimeDatabase db;
    QStringList uncovered;
    for (QString pattern : SupportedExtensions().split(u';', Qt::SkipEmptyParts)) {
        const QString name = QStringLiteral("clip") + pattern.remove(u'*');
        // Every type the shared database gives the name by its glob; a name
        // with several (".ts": translations and transport streams) needs one.
        const QList<QMimeType> types = db.mimeTypesForFileName(name);
        if (types.isEmpty())
            continue; // the database knows no type for it: nothing to offer
        bool covered = false;
        for (const QMimeType &type : types) {
            QStringList names = type.aliases();
            names << type.name();
            for (const QString &candidate : names)
                covered = covered || listed.contains(candidate);
        }
        if (!covered)
            uncovered << name + u' ' + types.first().name();
    }
    QVERIFY2(uncovered.isEmpty(), qPrintable(uncovered.join(u", ")));
    // A type the desktop does not know would offer the program for nothing.
    for (const QString &type : listed)
        QVERIFY2(db.mimeTypeForName(type).isValid(), qPrintable(type));
    // The translations of our own toolkit are no video.
    QVERIFY(!listed.contains(QStringLiteral("text/vnd.trolltech.linguist")));
}

void TestDesktopEntry::stagedInstallHoldsDesktopFiles()
{
    QTemporaryDir stage;
    QVERIFY(stage.isValid());
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), stage.path());
    install.setProcessEnvironment(env);
    install.start(CMAKE_PROGRAM, {QStringLiteral("--install"), BUILD_DIR, QStringLiteral("--prefix"),
                                  QStringLiteral("/usr")});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAllStandardError().constData());

    const QString share = stage.filePath(QStringLiteral("usr/share/"));
    const QString desktop = share + "applications/" + kAppId + ".desktop";
    QVERIFY2(QFileInfo::exists(desktop), qPrintable(desktop));
    QCOMPARE(DesktopEntryList(desktop, QStringLiteral("Icon")), QStringList{kAppId});
    QCOMPARE(DesktopEntryList(desktop, QStringLiteral("Exec")), QStringList{QStringLiteral("taviro %F")});
    QVERIFY(QFileInfo::exists(share + "icons/hicolor/scalable/apps/" + kAppId + ".svg"));
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString png = share + QStringLiteral("icons/hicolor/%1x%1/apps/").arg(size) + kAppId + ".png";
        const QImage image(png);
        QVERIFY2(!image.isNull(), qPrintable(png));
        QCOMPARE(image.size(), QSize(size, size));
        // Drawn, not blank: the corners are clear and the middle is not.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }

    QFile metainfo(share + "metainfo/" + kAppId + ".metainfo.xml");
    QVERIFY2(metainfo.open(QIODevice::ReadOnly), qPrintable(metainfo.fileName()));
    const QByteArray xml = metainfo.readAll();
    QVERIFY(xml.contains("<release version=\"" TAVIRO_VERSION "\""));
    QVERIFY(xml.contains("<launchable type=\"desktop-id\">io.taviro.Taviro.desktop</launchable>"));
    QVERIFY(!xml.contains('@')); // every placeholder filled
}

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
