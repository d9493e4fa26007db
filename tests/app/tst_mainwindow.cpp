#include "app/tfrmcommon.h"
#include "app/tfrmhelpdialog.h"
#include "app/tfrmmain.h"
#include "base/apptitle.h"
#include "base/errorhandler.h"
#include "base/errors.h"
#include "jobs/tfrmbatchadd.h"
#include "protocol/enginefiles.h"
#include "support/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QtEndian>
#include <memory>

#include <sys/stat.h>

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void frame();
    void menus();
    void firstShowLoadsLanguageAndFolder();
    void chineseCaptions();
    void storedFolderEqualToBuiltInWritesNothing();
    void engineExtractedAtShowOnlyWhenMissing();
    void welcomeAtFirstPaint_data();
    void welcomeAtFirstPaint();
    void unwritableSettingsShowErrorAndGoOn();
    void fifosInPlaceOfDataFiles_data();
    void fifosInPlaceOfDataFiles();
    void errorsInHandlersAreShown();
    void exitClosesAndRemovesTemporaryScript();

private:
    using Started = StartedMainWindow;
    Started start(const TempAppFolder &app);
    QStringList errors_;
};

void TestMainWindow::init()
{
    errors_.clear();
    SetErrorSink([this](const QString &text) { errors_ << text; });
}

void TestMainWindow::cleanup() { SetErrorSink({}); }

TestMainWindow::Started TestMainWindow::start(const TempAppFolder &app)
{
    return StartMainWindow(app);
}

void TestMainWindow::frame()
{
    TempAppFolder app;
    auto s = start(app);
    TfrmMain &m = *s.main;
    QCOMPARE(m.centralWidget()->size(), QSize(472, 495));
    QCOMPARE(m.minimumSize(), m.maximumSize());
    QVERIFY(!(m.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m.windowFlags() & Qt::WindowMinimizeButtonHint);
    const QList<std::pair<QWidget *, QRect>> areas = {
        {m.listViewFiles, {2, 2, 463, 137}},     {m.groupBoxButtons, {2, 140, 463, 38}},
        {m.groupBoxStatus, {2, 179, 463, 57}},   {m.GroupBoxFormat, {3, 240, 462, 41}},
        {m.groupBoxSettings, {2, 283, 463, 134}}, {m.groupBoxOutput, {2, 417, 463, 39}},
        {m.buttonConvert, {183, 459, 105, 33}},
    };
    for (const auto &[widget, rect] : areas)
        QCOMPARE(widget->geometry(), rect);
    QVERIFY(!m.GroupBoxEditItem->isVisible());
    QCOMPARE(m.GroupBoxEditItem->size(), QSize(453, 65));
    // Every child stays inside its parent: nothing clipped at the fixed size.
    for (QWidget *w : m.centralWidget()->findChildren<QWidget *>()) {
        if (w->isWindow() || !w->parentWidget() || w == m.GroupBoxEditItem)
            continue;
        QVERIFY2(w->parentWidget()->rect().contains(w->geometry()) || !w->isVisibleTo(&m),
                 qPrintable(w->objectName()));
    }
    QCOMPARE(m.editOutputFolder->isReadOnly(), true);
    QCOMPARE(m.ComboBoxAspect->count(), 3);
    QCOMPARE(m.ComboBoxAspect->currentText(), QStringLiteral("auto"));
    QVERIFY(!m.ComboBoxVideoCodec->isEditable());
    QVERIFY(m.comboBoxVideoBitrate->isEditable());
}

void TestMainWindow::menus()
{
    TempAppFolder app;
    auto s = start(app);
    TfrmMain &m = *s.main;
    const auto texts = [](QMenu *menu) {
        QStringList out;
        for (QAction *a : menu->actions())
            out << (a->isSeparator() ? "-" : a->objectName());
        return out;
    };
    QCOMPARE(texts(m.N_1), (QStringList{"ActionFileAdd", "ActionFileBatchAdd", "ActionFileDelete",
                                        "ActionFileClearAll", "-", "ActionFileMoveUp",
                                        "ActionFileMoveDown", "-", "ActionConvertNow", "-",
                                        "ActionExit"}));
    QCOMPARE(texts(m.popupMenuFiles),
             (QStringList{"ActionFileAdd", "ActionFileBatchAdd", "ActionFileDelete",
                          "ActionFileClearAll", "-", "ActionFileMoveUp", "ActionFileMoveDown"}));
    QCOMPARE(m.N_Skin->actions().size(), 18);
    QCOMPARE(m.N_Skin->actions().at(6)->text(), QStringLiteral("MP10"));
    QCOMPARE(texts(m.N_Help), (QStringList{"N_LocalHelp", "N_HomePage", "N_Support", "N_FeedBack",
                                           "N_Update"}));
    QStringList bar;
    for (QAction *a : m.menuBar()->actions())
        bar << a->menu()->objectName();
    QCOMPARE(bar, (QStringList{"N_1", "N_Skin", "N_Tools", "N_Help"}));
    // Buttons show their action's caption and run it.
    QCOMPARE(m.buttonAdd->text(), m.ActionFileAdd->text());
    QCOMPARE(m.buttonAdd->text(), QStringLiteral("Add"));
    int triggered = 0;
    connect(m.ActionFileMoveDown, &QAction::triggered, this, [&] { ++triggered; });
    m.ActionFileMoveDown->setEnabled(true);
    QTest::mouseClick(m.buttonMoveDown, Qt::LeftButton);
    QCOMPARE(triggered, 1);
    m.ActionFileMoveDown->setEnabled(false);
    QVERIFY(!m.buttonMoveDown->isEnabled());
}

void TestMainWindow::firstShowLoadsLanguageAndFolder()
{
    TempAppFolder app;
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    TfrmMain &m = *s.main;
    QCOMPARE(m.windowTitle(), QStringLiteral("Taviro Video Converter"));
    QCOMPARE(AppTitle(), QStringLiteral("Taviro"));
    QCOMPARE(m.labelCurrentInfo->text(), QStringLiteral("Ready"));
    QCOMPARE(m.FrmBatchAdd->windowTitle(), QStringLiteral("Add Folder"));
    // No stored folder: the default is shown and written at once.
    const QString shown = m.editOutputFolder->text();
    QVERIFY(!shown.isEmpty() && shown != QStringLiteral("C:\\"));
    QCOMPARE(IniFile(app.file("config.ini")).ReadString(u"setting", u"outputFolder", {}), shown);
    QVERIFY(app.config().startsWith("[setting]\ndisplayHelpDialog=0\n"));
    // A later change is written at once.
    m.editOutputFolder->setText("/tmp/out put");
    QCOMPARE(IniFile(app.file("config.ini")).ReadString(u"setting", u"outputFolder", {}),
             QStringLiteral("/tmp/out put"));
    // Showing again does not reload or rewrite.
    m.hide();
    m.show();
    QCOMPARE(m.editOutputFolder->text(), QStringLiteral("/tmp/out put"));
    QVERIFY(errors_.isEmpty());
}

void TestMainWindow::chineseCaptions()
{
    TempAppFolder app;
    app.writeConfig("[common]\nlanguage=1\n[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    QCOMPARE(s.main->windowTitle(), QStringLiteral("Taviro 视频转换器"));
    QCOMPARE(s.main->labelCurrentInfo->text(), QStringLiteral("准备就绪"));
    QCOMPARE(s.main->N_Help->title(), QStringLiteral("帮助(&H)"));
}

void TestMainWindow::storedFolderEqualToBuiltInWritesNothing()
{
    TempAppFolder app;
    const QByteArray config("[setting]\noutputFolder=C:\\\ndisplayHelpDialog=0\n");
    app.writeConfig(config);
    auto s = start(app);
    QCOMPARE(s.main->editOutputFolder->text(), QStringLiteral("C:\\"));
    QCOMPARE(app.config(), config);
}

void TestMainWindow::engineExtractedAtShowOnlyWhenMissing()
{
    const QByteArray engine("engine bytes");
    char count[4];
    qToLittleEndian<qint32>(engine.size() + 4, count);
    {
        TempAppFolder app;
        WriteFileBytes(app.file(kCarrierFileName), "head" + engine + QByteArray(count, 4));
        auto s = start(app);
        QCOMPARE(ReadFileBytes(app.file(kEngineFileName)), engine);
    }
    {
        TempAppFolder app;
        WriteFileBytes(app.file(kCarrierFileName), "head" + engine + QByteArray(count, 4));
        WriteFileBytes(app.file(kEngineFileName), "present");
        auto s = start(app);
        QCOMPARE(ReadFileBytes(app.file(kEngineFileName)), QByteArray("present"));
    }
    {
        TempAppFolder app; // neither file: start-up completes silently
        auto s = start(app);
        QVERIFY(!QFile::exists(app.file(kEngineFileName)));
        QVERIFY(errors_.isEmpty());
    }
}

void TestMainWindow::welcomeAtFirstPaint_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("shown");
    QTest::newRow("default") << QByteArray() << true;
    QTest::newRow("off") << QByteArray("[setting]\ndisplayHelpDialog=0\n") << false;
    QTest::newRow("2") << QByteArray("[setting]\ndisplayHelpDialog=2\n") << false;
}

void TestMainWindow::welcomeAtFirstPaint()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, shown);
    TempAppFolder app;
    app.writeConfig(config);
    auto s = start(app);
    QCOMPARE(s.main->frmHelpDialog->isVisible(), shown);
    if (shown)
        QVERIFY(!s.main->frmHelpDialog->isModal());
}

void TestMainWindow::unwritableSettingsShowErrorAndGoOn()
{
    TempAppFolder app;
    // A folder in the place of config.ini can be neither read nor replaced.
    QFile::remove(app.file("config.ini"));
    QDir().mkpath(app.file("config.ini"));
    auto s = start(app);
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(errors_.first(), QStringLiteral("Unable to write to %1").arg(s.common->ConfigFile()));
    // The write error ended that step only; later changes try again.
    s.main->editOutputFolder->setText("/elsewhere");
    QCOMPARE(errors_.size(), 2);
    QCOMPARE(s.main->editOutputFolder->text(), QStringLiteral("/elsewhere"));
}

void TestMainWindow::fifosInPlaceOfDataFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error"); // %1: the file's path
    // The settings file reads as missing, and is not replaced by a write.
    QTest::newRow("settings file") << "config.ini" << "Unable to write to %1";
    // A language file that cannot be read is like a missing one.
    QTest::newRow("language file") << "language/en.ini" << "";
    QTest::newRow("skin file") << "skins/Silver.ssk" << "Unable to read %1";
}

void TestMainWindow::fifosInPlaceOfDataFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, error);
    TempAppFolder app;
    const QString path = app.file(file);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    // Would block for ever in the open of the FIFO.
    auto s = start(app);
    QVERIFY(s.main->FirstPaintDone());
    QCOMPARE(errors_, error.isEmpty() ? QStringList() : QStringList{error.arg(QDir::toNativeSeparators(path))});
    QVERIFY(!s.main->editOutputFolder->text().isEmpty());
    QCOMPARE(s.main->ComboBoxFormatSelect->count(), QDir(app.file("profile")).entryList({"*.pf"}).size());
    if (file.startsWith("language"))
        QCOMPARE(s.main->windowTitle(), QString());
    QCOMPARE(s.common->ReadSkinIndex(), 10);
    QVERIFY(s.common->IsWelcomeEnabled());
    // Nothing took its place.
    QVERIFY(!QFileInfo(path).isFile() && QFileInfo::exists(path));
}

void TestMainWindow::errorsInHandlersAreShown()
{
    TempAppFolder app;
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    auto s = start(app);
    // An action of its own: the window's actions all open dialogs or ask.
    QAction probe(s.main.get());
    connect(&probe, &QAction::triggered, this,
            [] { Guarded([] { throw TaviroError("boom"); }); });
    probe.trigger();
    QCOMPARE(errors_, QStringList{"boom"});
    // An exception that reaches the event dispatch is shown too.
    QTimer::singleShot(0, s.main.get(), [] { throw TaviroError("late"); });
    QTRY_COMPARE(errors_.size(), 2);
    QCOMPARE(errors_.last(), QStringLiteral("late"));
    QVERIFY(s.main->isVisible());
}

void TestMainWindow::exitClosesAndRemovesTemporaryScript()
{
    TempAppFolder app;
    app.writeConfig("[setting]\ndisplayHelpDialog=0\n");
    const QString script = QDir(QDir::tempPath()).filePath("v9o.avs");
    WriteFileBytes(script, "x");
    auto s = start(app);
    s.main->ActionExit->trigger();
    QVERIFY(!s.main->isVisible());
    QVERIFY(!QFile::exists(script));
}

int main(int argc, char **argv)
{
    TaviroApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
