#include "tfrmmain.h"
#include "tfrmmain_ui.h"

#include "startmarks.h"
#include "suiskinengine.h"
#include "tfrmcommon.h"
#include "tfrmhelpdialog.h"
#include "tfrmwhendone.h"
#include "base/errorhandler.h"
#include "base/formattext.h"
#include "conversion/conversionsession.h"
#include "conversion/joboutput.h"
#include "conversion/tfrmoutputnames.h"
#include "conversion/tfrmoverwrite.h"
#include "conversion/tfrmunsupportformat.h"
#include "engine/tffmpeg.h"
#include "jobs/filedrop.h"
#include "jobs/folderscan.h"
#include "jobs/joblistmodel.h"
#include "jobs/jobliststore.h"
#include "jobs/mediaprobe.h"
#include "jobs/tfrmbatchadd.h"
#include "jobs/tfrmdirectory.h"
#include "protocol/enginefiles.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSet>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTreeView>

#include <utility>

TfrmMain::TfrmMain(TfrmCommon &common, QWidget *parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui>()), common_(common)
{
    setObjectName(QStringLiteral("frmMain"));
    // A window that grows: the job list takes the room.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    createControls();
    createActions();
    createMenus();
    connectSkinAndHelpMenus();

    // The session holds the job list that the list shows.
    createRun();
    jobList_ = session_->jobs();
    ui_->fileList->setModel(jobList_);
    // Each other column is as wide as what it shows (a time, "00:01:23
    // 1280×720", a state with its percentage); the file column takes what
    // they leave, so the columns always fit the list (whatever the skin's
    // frame and scroll bar) and no sideways scroll bar appears. A longer
    // name or state shows in full as a tooltip.
    QHeaderView *header = ui_->fileList->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(JobListModel::kFileColumn, QHeaderView::Stretch);
    const QFontMetrics metrics = ui_->fileList->fontMetrics();
    const int padding =
        2 * (ui_->fileList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ui_->fileList) + 1) + 2;
    const auto fit = [&](const QString &text) { return metrics.horizontalAdvance(text) + padding; };
    const int timeWidth = fit(QStringLiteral("00:00:00"));
    ui_->fileList->setColumnWidth(JobListModel::kStartColumn, timeWidth);
    ui_->fileList->setColumnWidth(JobListModel::kDurationColumn, timeWidth);
    ui_->fileList->setColumnWidth(JobListModel::kMediaColumn, fit(QStringLiteral("00:00:00  1280\u00D7720")));
    ui_->stateColumnWidth = fit(QStringLiteral("Converting 42%"));
    ui_->fileList->setColumnWidth(JobListModel::kStateColumn, ui_->stateColumnWidth);

    // What is in each listed file, read in the background, kept in the
    // cache folder of the program's layout.
    MediaProbe::Options probeOptions = MediaProbe::DefaultOptions();
    probeOptions.cacheFolder = common_.Layout().cacheFolder;
    mediaProbe_ = new MediaProbe(probeOptions, this);
    connect(mediaProbe_, &MediaProbe::cacheSetAside, this, &ShowErrorMessage);
    jobList_->setMediaProbe(mediaProbe_);

    connectGuarded(ui_->exitAction, &QAction::triggered, this, &TfrmMain::ActionExitExecute);
    // The folder is stored once its editing ends, not at every keystroke.
    connectGuarded(ui_->outputFolderEdit, &QLineEdit::editingFinished, this,
                   &TfrmMain::editOutputFolderExit);
    connectJobs();

    // The list of the last session comes back before the window shows; a
    // saved list that cannot be read is told at the show.
    jobListStore_ = new JobListStore(common_.JobListFile(), this);
    jobListError_ = jobListStore_->Restore(jobList_);
    connect(jobListStore_, &JobListStore::saveFailed, this, &ShowErrorMessage);

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // The list is written while it is still there; the run goes before the
    // window's parts it reports to.
    delete jobListStore_;
    jobListStore_ = nullptr;
    delete session_;
    session_ = nullptr;
}

void TfrmMain::FormCreate()
{
    // Files dropped from the desktop anywhere on the window reach the job list.
    setAcceptDrops(true);
    dropTarget_ = new FileDropTarget(this);
    connectGuarded(dropTarget_, &FileDropTarget::filesDropped, this, &TfrmMain::WMDropFiles);
    StartMark("controls");
    ActionLoadProfileExecute();
    StartMark("profiles");
}

void TfrmMain::CreateDialogs()
{
    ui_->helpDialog = new TfrmHelpDialog(common_, this);
    ui_->unsupportedFormatDialog = new TfrmUnSupportFormat(common_, this);
    ui_->overwriteDialog = new TfrmOverWrite(this);
    ui_->batchAddDialog = new TFrmBatchAdd(this);
    ui_->directoryDialog = new TFrmDirectory(this);
    ui_->whenDoneDialog = new TfrmWhenDone(whenDone_, this);
    ui_->outputNamesDialog = new TfrmOutputNames(this);
    connectJobDialogs();
    connectRunDialogs();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmMain::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    Guarded([this] { FormPaint(); });
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    Guarded([this] { FormClose(); });
    event->accept();
}

void TfrmMain::PrepareFirstShow()
{
    if (firstShowPrepared_)
        return;
    firstShowPrepared_ = true;
    LoadLanguage(common_.LanguageFile());
    showProfileStatus();
    StartMark("language");
    // A skin that cannot be read costs only the look, not the rest of the
    // start (output folder, engine check). Its error is told at the show,
    // where the first show's errors belong, even when this runs earlier.
    try {
        applySkin(common_.settings().value(kSkinIndex));
    } catch (const TaviroError &e) {
        skinError_ = e.text();
    }
    // Once the language and the skin have given the menu bar its height.
    restoreWindowSize();
    StartMark("skin");
}

void TfrmMain::FormShow()
{
    if (!firstPaintDone_) {
        PrepareFirstShow();
        if (!skinError_.isEmpty())
            ShowErrorMessage(std::exchange(skinError_, QString()));
        if (!jobListError_.isEmpty())
            ShowErrorMessage(std::exchange(jobListError_, QString()));
        showOutputFolder(ReadOutputFolder());
        readOutputNames();
        StartMark("output-folder");
        removeLeftovers();
    }
    // Only a portable folder unpacks its engine: an installed one has it
    // ready, in a folder that the user may not write.
    const QString engine = common_.EngineFile(QString::fromLatin1(kEngineFileName));
    if (common_.Layout().portable && !QFile::exists(engine))
        common_.ExtractAppendedFile(common_.EngineFile(QString::fromLatin1(kCarrierFileName)), engine);
    StartMark("engine-check");
}

void TfrmMain::removeLeftovers()
{
    // What an earlier session of ours left unfinished where it wrote (a
    // crash, a kill, a power cut): the output folder and the folders of the
    // kept jobs' outputs. Files that a live run holds stay.
    QSet<QString> folders;
    const QString output = ui_->outputFolderEdit->text().trimmed();
    if (!output.isEmpty())
        folders.insert(QDir::cleanPath(output));
    for (const JobRow &row : jobList_->rows()) {
        if (!row.state.output.isEmpty())
            folders.insert(QFileInfo(row.state.output).absolutePath());
    }
    for (const QString &folder : std::as_const(folders))
        RemoveLeftoversLater(folder);
}

void TfrmMain::FormPaint()
{
    if (firstPaintDone_)
        return;
    firstPaintDone_ = true;
    if (ui_->helpDialog && common_.settings().value(kDisplayHelpDialog)) {
        ui_->helpDialog->show();
    }
}

void TfrmMain::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    // The size is kept for the next start; a file that cannot be written
    // costs only that.
    Guarded([this] { saveWindowSize(); });
    // Stopped engines may take some seconds to finish their files; nothing
    // is left on screen to wait for meanwhile.
    for (QDialog *dialog : findChildren<QDialog *>())
        dialog->hide();
    hide();
    folderScanner_->Stop();
    // The run ends first, so the saved list tells its jobs as stopped (a
    // list saved while they convert tells them interrupted next time).
    session_->Abort();
    // The list stays saved as it is; emptying it below is the window's
    // farewell, not a change of the list.
    jobListStore_->detach();
    jobList_->ClearJobs();
    // Nothing of a run survives the window: the engine's temporary script goes too.
    const QString script = QDir(QDir::tempPath()).filePath(QStringLiteral("v9o.avs"));
    if (QFile::exists(script))
        QFile::remove(script);
}

void TfrmMain::ActionExitExecute()
{
    close();
}

QString TfrmMain::ReadOutputFolder() const
{
    return common_.settings().value(kOutputFolder);
}

void TfrmMain::SaveOutputFolder()
{
    const QString shown = ui_->outputFolderEdit->text();
    const Settings settings = common_.settings();
    if (settings.stored(kOutputFolder) != shown)
        settings.setValue(kOutputFolder, shown);
}

void TfrmMain::showOutputFolder(const QString &folder)
{
    outputFolderInUse_ = folder;
    // The same folder again changes nothing, in the field or in the file.
    if (folder == ui_->outputFolderEdit->text())
        return;
    ui_->outputFolderEdit->setText(folder);
    // A folder that cannot be stored is still the one in use.
    Guarded([this] { SaveOutputFolder(); });
}

void TfrmMain::editOutputFolderExit()
{
    const QString typed = ui_->outputFolderEdit->text().trimmed();
    if (typed == outputFolderInUse_ || typed.isEmpty()) {
        ui_->outputFolderEdit->setText(outputFolderInUse_);
        return;
    }
    if (!IsWritableFolder(typed)) {
        // The field is back before the message shows: the message's own
        // focus change ends the edit once more and finds nothing to do.
        ui_->outputFolderEdit->setText(outputFolderInUse_);
        throw TaviroError(FormatText(texts_.msgBadOutputFolder, typed));
    }
    outputFolderInUse_ = typed;
    ui_->outputFolderEdit->setText(typed);
    SaveOutputFolder();
}
