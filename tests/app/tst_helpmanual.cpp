// Help › User Manual when nothing can show the manual.
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/messagebox.h"
#include "support/testsupport.h"
#include "support/urlrecorder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>

// Checks that the manual command names the manual's path in a message box when the desktop cannot
// open it, and stays silent when it can. init() installs a responder that notes each text in
// boxes_ and answers OK in the person's place; cleanup() takes it away again.
// boxTextCanBeSelected() removes it early, because it needs a real box to look at.
class TestHelpManual : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { SetMessageBoxResponder({}); }
    void noBrowserTellsWhereTheManualIs_data();
    void noBrowserTellsWhereTheManualIs();
    void boxTextCanBeSelected();

private:
    QStringList boxes_;
};

void TestHelpManual::init()
{
    // Offscreen, the desktop has nothing to open a page with.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        QSKIP("needs QT_QPA_PLATFORM=offscreen, where no browser can be opened");
    boxes_.clear();
    SetMessageBoxResponder([this](const QString &text, QMessageBox::StandardButtons) {
        boxes_ << text;
        return QMessageBox::Ok;
    });
}

void TestHelpManual::noBrowserTellsWhereTheManualIs_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("manual");
    QTest::addColumn<QString>("message");
    QTest::newRow("English") << QByteArray("2") << "Taviro.html"
                             << "No web browser could be opened to show the user manual. You can open it yourself: ";
    QTest::newRow("Chinese") << QByteArray("1") << "Taviro_gb.html"
                             << "无法打开网页浏览器来显示帮助文档。您可以自行打开，文件位于：";
}

void TestHelpManual::noBrowserTellsWhereTheManualIs()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, manual);
    QFETCH(QString, message);
    TempAppFolder app;
    app.copyFromBuild(manual);
    app.writeConfig("[common]\nlanguage=" + language + "\n[setting]\ndisplayHelpDialog=0\n");
    StartedMainWindow started = StartMainWindow(app);
    const QString path = QDir::toNativeSeparators(app.file(manual));
    FindControl<QAction>(started.main, "N_LocalHelp")->trigger();
    QCOMPARE(boxes_, QStringList{message + path});

    // Where the desktop opens it, nothing is said.
    boxes_.clear();
    // Made only now: from here on the recorder takes the address in the desktop's place, so the
    // same command succeeds, while the first half needed it to fail.
    UrlRecorder recorder;
    FindControl<QAction>(started.main, "N_LocalHelp")->trigger();
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(app.file(manual))});
    QCOMPARE(boxes_, QStringList());
}

void TestHelpManual::boxTextCanBeSelected()
{
    SetMessageBoxResponder({});
    TempAppFolder app;
    TfrmCommon common(app.path());
    QWidget owner;
    owner.show();
    // Must return with the box still open; a call that waited for an answer would hang the test
    // here.
    common.OpenHelpFile(&owner);
    auto *box = owner.findChild<QMessageBox *>();
    QVERIFY(box);
    QVERIFY(box->isVisible()); // opened, not waited for
    // Only the end is compared, since the wording before the path depends on the language.
    QVERIFY(box->text().endsWith(QDir::toNativeSeparators(common.HelpFile())));
    QVERIFY(box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    box->close();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestHelpManual test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_helpmanual.moc"
