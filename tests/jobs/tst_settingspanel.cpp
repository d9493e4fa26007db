#include "jobs/settingbox.h"
#include "jobs/settingspanel.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsPanel : public QObject
{
    Q_OBJECT
private slots:
    void fillSettingBox_data();
    void fillSettingBox();
    void refillReplacesWhatTheUserTyped();
    void profileFilesInNameOrder();
};

void TestSettingsPanel::fillSettingBox_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("choices");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("shown");

    QTest::newRow("-1 default selects auto")
        << false << "-1" << "xvid;mpeg4;-1" << true << QStringList{"xvid", "mpeg4", "auto"} << 2
        << "auto";
    QTest::newRow("empty choices dropped, last equal selected")
        << true << "128" << "128;192;;128;" << true << QStringList{"128", "192", "128"} << 2
        << "128";
    QTest::newRow("leading separator") << true << "a" << ";a;b" << true << QStringList{"a", "b"}
                                       << 0 << "a";
    QTest::newRow("editable shows a default not among its items")
        << true << "96" << "128;192" << true << QStringList{"128", "192"} << -1 << "96";
    QTest::newRow("pick-only shows nothing for it")
        << false << "mp3" << "aac;ac3" << true << QStringList{"aac", "ac3"} << -1 << "";
    QTest::newRow("comparison is case-sensitive")
        << false << "AAC" << "aac" << true << QStringList{"aac"} << -1 << "";
    QTest::newRow("choices are not trimmed")
        << true << "128" << " 128;128 " << true << QStringList{" 128", "128 "} << -1 << "128";
    QTest::newRow("auto text is not the -1 choice")
        << false << "auto" << "-1;aac" << true << QStringList{"auto", "aac"} << -1 << "";
    QTest::newRow("disabled keeps its value")
        << false << "352x288" << "352x288;-1" << false << QStringList{"352x288", "auto"} << 0
        << "352x288";
    QTest::newRow("no choices, editable") << true << "25" << "" << true << QStringList{} << -1
                                          << "25";
    QTest::newRow("no choices, pick-only") << false << "2" << ";;" << false << QStringList{}
                                           << -1 << "";
}

void TestSettingsPanel::fillSettingBox()
{
    QFETCH(bool, editable);
    QFETCH(QString, defaultValue);
    QFETCH(QString, choices);
    QFETCH(bool, enabled);
    QFETCH(QStringList, items);
    QFETCH(int, selected);
    QFETCH(QString, shown);

    QComboBox box;
    box.setEditable(editable);
    box.addItems({"old", "items"}); // what the previous profile left
    box.setCurrentIndex(1);
    box.setEnabled(!enabled);
    FillSettingBox(&box, defaultValue, choices, enabled);

    QStringList got;
    for (int i = 0; i < box.count(); ++i)
        got << box.itemText(i);
    QCOMPARE(got, items);
    QCOMPARE(box.currentIndex(), selected);
    // What the run reads is what the box shows.
    QCOMPARE(box.currentText(), shown);
    QCOMPARE(box.isEnabled(), enabled);
}

void TestSettingsPanel::refillReplacesWhatTheUserTyped()
{
    QComboBox box;
    box.setEditable(true);
    FillSettingBox(&box, "25", "25;30", true);
    box.lineEdit()->setText("abc");
    QCOMPARE(box.currentText(), QStringLiteral("abc"));
    FillSettingBox(&box, "", "25;30", true);
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(box.currentText(), QString());
}

void TestSettingsPanel::profileFilesInNameOrder()
{
    QTemporaryDir dir;
    for (const char *name : {"b.pf", "A.pf", "x.PF", ".hidden.pf", "notes.txt", "pf", "c.pf.bak"})
        WriteFileBytes(dir.filePath(name), "x");
    QDir(dir.path()).mkdir("folder.pf");
    QVERIFY(QFile::link(dir.filePath("folder.pf"), dir.filePath("link.pf")));
    QVERIFY(QFile::link(dir.filePath("missing"), dir.filePath("broken.pf")));
    QStringList names;
    for (const QString &path : ListProfileFiles(dir.path()))
        names << QDir(dir.path()).relativeFilePath(path);
    // A broken link is listed: loading it fails with the profile's own error.
    QCOMPARE(names, (QStringList{".hidden.pf", "A.pf", "b.pf", "broken.pf", "x.PF"}));
    QCOMPARE(ListProfileFiles(dir.filePath("none")), QStringList{});
    QCOMPARE(ProfileItemText("AVI", "avi"), QStringLiteral("AVI(*.avi)"));
}

QTEST_MAIN(TestSettingsPanel)
#include "tst_settingspanel.moc"
