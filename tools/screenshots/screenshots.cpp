// Renders every window of Taviro in every skin and both interface languages
// into PNG files, with one sheet per skin and one contact sheet per language,
// so that all the looks can be compared at a glance:
//
//   taviro_screenshots [--skins 1,7,18] [--languages en,gb] <app folder> <output folder>
//
// It runs offscreen (QT_QPA_PLATFORM=offscreen) on a private copy of the app
// folder; the app folder itself is not changed.
#include "app/skintable.h"
#include "app/tfrmcommon.h"
#include "app/tfrmhelpdialog.h"
#include "app/tfrmmain.h"
#include "app/tfrmsplash.h"
#include "app/whendone.h"
#include "base/apptitle.h"
#include "base/errorhandler.h"
#include "base/formattext.h"
#include "base/inifile.h"
#include "base/messagebox.h"
#include "conversion/conversionsession.h"
#include "conversion/timeleft.h"
#include "conversion/tfrmoutputnames.h"
#include "conversion/tfrmoverwrite.h"
#include "conversion/tfrmunsupportformat.h"
#include "jobs/joblistmodel.h"
#include "jobs/settingspanel.h"
#include "jobs/tfrmbatchadd.h"
#include "jobs/tfrmdirectory.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolTip>
#include <QTreeView>
#include <cstdio>

namespace {

// Sample rows, so the list shows its rows, header and scroll bar.
class SampleJobs : public JobListModel
{
public:
    using JobListModel::JobListModel;
    // Appends ten rows and doesn't clear first, so a second call on a filled list would double it;
    // showRun empties rows_ before calling. The reset around the appends makes an attached view
    // read the list anew.
    void fill()
    {
        beginResetModel();
        const char *names[] = {"holiday-2023.mp4", "interview.mov", "concert.mkv", "lecture 3.avi",
                               "podcast-episode-12.mp3", "trailer.flv", "wedding.vob",
                               "drone-footage.mts", "song.wma", "clip.3gp"};
        int i = 0;
        for (const char *name : names) {
            // Only row 1 gets a start and a duration. They are 00:01:30 and 00:05:00, which is why
            // the status text in the window's showRun reads 00:01:30-00:06:30, and the edit panel
            // is filled from this row too. Changing them here means changing that text.
            rows_.append({QStringLiteral("/home/user/Videos/") + QString::fromLatin1(name),
                          i == 1 ? QStringLiteral("00:01:30") : QStringLiteral("00:00:00"),
                          i == 1 ? QStringLiteral("00:05:00") : QString(), {}});
            ++i;
        }
        // A few states of an earlier run, so their icons show.
        rows_[0].state = JobState{JobStatus::Converted, 100, {}, {}};
        rows_[2].state = JobState{JobStatus::Failed, 0, QStringLiteral("Invalid data found when processing input"), {}};
        rows_[3].state = JobState{JobStatus::Interrupted, 0, {}, {}};
        rows_[5].state = JobState{JobStatus::Incomplete, 100, {}, {}};
        // Two jobs converting at once, one of them with its time left known,
        // and a stopped one.
        rows_[1].state = JobState{JobStatus::Converting, 42, {}, {}};
        rows_[1].state.timeLeft = QStringLiteral("about 1 min left");
        rows_[4].state = JobState{JobStatus::Converting, 7, {}, {}};
        rows_[4].state.paused = true;
        rows_[6].state = JobState{JobStatus::Stopped, 0,
                                  QStringLiteral("00:00:36 of 00:01:00 converted, file kept"), {}};
        endResetModel();
    }
    // The rows as a run shows them: the first converted, the second
    // converting with its time left (or paused), the rest waiting; running
    // false brings back fill's.
    void showRun(bool running, bool paused, const QString &timeLeft)
    {
        if (!running) {
            // fill only appends, so without this the list would grow to twenty rows.
            rows_.clear();
            fill();
            return;
        }
        beginResetModel();
        // Only the state is replaced; path, start and duration stay. Each row is set to waiting
        // first, so paused flags, time left and error texts from fill are gone before rows 0 and 1
        // get their own states.
        for (JobRow &row : rows_)
            row.state = JobState{JobStatus::Waiting, 0, {}, {}};
        rows_[0].state = JobState{JobStatus::Converted, 100, {}, {}};
        rows_[1].state = JobState{JobStatus::Converting, 42, {}, {}};
        rows_[1].state.timeLeft = timeLeft;
        rows_[1].state.paused = paused;
        endResetModel();
    }
    // What the media column shows once the files have been read: the
    // samples have no files to read.
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Made-up lengths that differ from row to row: minutes are 3 plus the row, seconds are 17
        // times the row modulo 60, both padded to two digits. Row 1 gives 00:04:17 and row 4, an
        // mp3, gives 00:07:08 with "audio" in place of a picture size. Other columns and roles go
        // to the base class.
        if (role == Qt::DisplayRole && index.column() == kMediaColumn && index.row() < rows_.size()) {
            const bool audio = rows_.at(index.row()).path.endsWith(QStringLiteral(".mp3"))
                               || rows_.at(index.row()).path.endsWith(QStringLiteral(".wma"));
            return QStringLiteral("00:%1:%2  ").arg(3 + index.row(), 2, 10, QLatin1Char('0')).arg(17 * index.row() % 60, 2, 10, QLatin1Char('0'))
                   + (audio ? QStringLiteral("audio") : QStringLiteral("1280\u00D7720"));
        }
        return JobListModel::data(index, role);
    }
    // The state words of the window's language, as the window's own list has them.
    void takeWords(const TfrmCommon &common)
    {
        // This model takes the place of the window's own list, so the words have to be loaded into
        // it separately. They are read from the language file that common names, with its code
        // page, and the pairing of keys and states comes from StatusCaptionKeys, so no second
        // table is kept here.
        const IniDocument file = IniDocument::fromFile(common.LanguageFile(), common.FileCodePage());
        for (const auto &[key, status] : StatusCaptionKeys())
            setStatusCaption(status, file.readString(u"frmMain", QString::fromLatin1(key)));
        StateTexts texts;
        texts.paused = file.readString(u"frmMain", u"msgJobPaused");
        setStateTexts(texts);
    }
};

// The window as a run shows it, paused or not, with the controls the run
// sets: what the window itself shows from the session's signals.
void showRun(TfrmMain &m, SampleJobs *jobs, bool running, bool paused)
{
    // The time left is formatted once and given to both the row and the progress bar, so the two
    // agree in the picture. It is built from the session's own texts and therefore follows the
    // window's language.
    const SessionTexts &words = m.session()->texts();
    const QString timeLeft = FormatText(words.timeLeft, SpokenDuration(80, words.units));
    jobs->showRun(running, paused, timeLeft);
    // These are object names, so renaming a control in the window must be followed here. The run
    // function holds the same list of five for its edit panel picture; keep the two alike.
    const QList<QWidget *> editing = {m.findChild<QTreeView *>("listViewFiles"), m.findChild<QGroupBox *>("groupBoxButtons"), m.findChild<QGroupBox *>("GroupBoxFormat"),
                                      m.findChild<QGroupBox *>("groupBoxSettings"), m.findChild<QGroupBox *>("groupBoxOutput")};
    for (QWidget *w : editing)
        w->setEnabled(!running);
    auto *pause = m.findChild<QAction *>("ActionPause");
    // Each value is set in both directions, so a call with running and paused both false takes the
    // buttons back to their idle state and captions.
    pause->setEnabled(running);
    pause->setChecked(paused);
    pause->setText(paused ? m.texts().StringResumeCaption : m.texts().StringPauseCaption);
    m.findChild<QAction *>("ActionConvertNow")->setText(running ? m.texts().StringStopCaption : m.texts().StringStartCaption);
    auto *bar = m.findChild<QProgressBar *>("progressBarCurrent");
    auto *status = m.findChild<QLabel *>("labelCurrentInfo");
    // Going idle restores the bar's format and the ready text but leaves the bar's value alone;
    // the caller sets that.
    if (!running) {
        bar->setFormat(QStringLiteral("%p%"));
        status->setText(m.texts().msgStatusReady);
        return;
    }
    bar->setValue(42);
    // QProgressBar replaces %p with the percentage, so this reads "42% · " followed by the time
    // left or the word for paused.
    bar->setFormat(QStringLiteral("%p% · ") + (paused ? m.texts().msgPaused : timeLeft));
    // "2/10" matches row 1 of the ten samples, counted from one. The folder is invented and long,
    // while the file name is the last part of the row's path, so the label and the list name the
    // same file.
    const QString doing = FormatText(m.texts().msgStatusRun,
                                     QStringLiteral("2/10 [00:01:30-00:06:30] /home/user/Videos/2024 summer in the mountains/raw footage/day 3/") + jobs->row(1).path.section(u'/', -1));
    // The paused text wraps the running one, so the file and its time range stay readable while
    // the job waits.
    status->setText(paused ? FormatText(m.texts().msgStatusPaused, doing) : doing);
}

// Copies files at any depth below from, keeping their relative paths. Only files are walked, so an
// empty subfolder is not recreated, and hidden files are passed over. If from doesn't exist, to is
// still created but stays empty.
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path relative to from gets a slash in front and is added to to: sub/a.bmp below from
        // becomes to/sub/a.bmp. Its parent folder is made next, because QFile::copy creates no
        // folders. It doesn't overwrite an existing target either.
        const QString target = to + QDir(from).relativeFilePath(file).prepend(QLatin1Char('/'));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

// Handling one event can post others, such as a layout change that leads to a repaint, so one pass
// may not be enough. The number of passes is fixed and nothing is waited for: a timer that is not
// yet due does not fire here.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The name does two jobs: it is the caption on the sheet and, with spaces and commas turned into
// hyphens, the PNG file name. Names must therefore differ within one skin, or one picture would
// overwrite another.
struct Shot {
    QString name;
    QImage image;
};

// Pending layout, style and text changes are let through first; otherwise the picture could show
// the state before them. The widget paints itself into the image, so nothing is read from a screen
// and a hidden widget can be grabbed as well.
QImage grabWindow(QWidget *w)
{
    settle();
    return w->grab().toImage();
}

// A window cut to its mask is shown on a checkerboard where it is see-through.
QImage withMask(const QImage &image, const QRegion &mask)
{
    QImage out(image.size(), QImage::Format_RGB32);
    QPainter p(&out);
    // Squares of 10 pixels alternate by the parity of column plus row: (0,0) gives 0 and is white,
    // (10,0) gives 1 and is grey, (10,10) gives 2 and is white again.
    for (int y = 0; y < out.height(); y += 10)
        for (int x = 0; x < out.width(); x += 10)
            p.fillRect(x, y, 10, 10, ((x + y) / 10) % 2 ? QColor(220, 220, 220) : Qt::white);
    // The clip is set only after the checkerboard is painted, so the board fills the whole image
    // and the window covers it just where the mask lets it.
    p.setClipRegion(mask);
    p.drawImage(0, 0, image);
    return out;
}

// Uses popup rather than exec, which would run its own event loop and not return until someone
// closed the menu. The menu is hidden again so it doesn't stay open during the next picture. With
// no highlighted action it is shown as it opens.
QImage grabMenu(QMenu *menu, QAction *highlighted = nullptr)
{
    menu->popup(QPoint(0, 0));
    if (highlighted)
        menu->setActiveAction(highlighted);
    QImage image = grabWindow(menu);
    menu->hide();
    return image;
}

QImage grabComboPopup(QComboBox *box)
{
    box->showPopup();
    settle();
    // The drop-down list sits in a top-level window of its own. Taking the view's window instead
    // of the view keeps the frame around the list in the picture.
    QWidget *popup = box->view()->window();
    QImage image = grabWindow(popup);
    box->hidePopup();
    return image;
}

// Qt gives no access to the tooltip's widget, so it is looked for among the top-level windows by
// its internal class name. If none is visible, the result is a null image, which cannot be saved,
// and the run then ends with an error.
QImage grabToolTip(QWidget *over, const QString &text)
{
    QToolTip::showText(over->mapToGlobal(QPoint(4, 4)), text, over);
    settle();
    QImage image;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel") && w->isVisible())
            image = grabWindow(w);
    }
    QToolTip::hideText();
    return image;
}

// Uses show instead of exec, so the call doesn't block waiting for an answer. The dialog is only
// hidden afterwards, keeps its contents and can be grabbed again for the next skin. Message boxes
// on the stack go through here too.
QImage grabDialog(QWidget *dialog)
{
    dialog->show();
    QImage image = grabWindow(dialog);
    dialog->hide();
    return image;
}

// Lays the shots out in rows no wider than maxWidth, each under its name.
QImage sheet(const QString &title, const QList<Shot> &shots, int maxWidth, qreal scale = 1.0)
{
    // All in pixels: the space between shots and at the edges, the strip for a name below each
    // shot, and the band for the title at the top.
    const int gap = 14, caption = 18, head = 30;
    struct Placed {
        QPoint at;
        const Shot *shot;
        QSize size;
    };
    // Works in two passes, since the size of the image must be known before it can be painted: the
    // first finds a place for each shot, the second draws. The pointers refer into the caller's
    // list, which must not change meanwhile.
    QList<Placed> placed;
    int x = gap, y = head + gap, rowHeight = 0, width = 0;
    for (const Shot &shot : shots) {
        const QSize size = (QSizeF(shot.image.size()) * scale).toSize();
        // With maxWidth 1500 and shots 420 wide, x runs 14, 448, 882, 1316; the fourth would end
        // at 1736, so it starts a new row. The test for x > gap keeps a shot wider than maxWidth
        // from leaving an empty row before it; such a shot stands at the left edge and makes the
        // sheet wider than maxWidth.
        if (x > gap && x + size.width() > maxWidth) {
            x = gap;
            // Moves down by the tallest shot of the finished row, not the last one. A row 300 high
            // advances y by 300 + 18 + 14 = 332.
            y += rowHeight + caption + gap;
            rowHeight = 0;
        }
        placed.append({QPoint(x, y), &shot, size});
        x += size.width() + gap;
        // x already includes the gap after the shot, so the right margin comes out as wide as the
        // left one.
        width = qMax(width, x);
        rowHeight = qMax(rowHeight, size.height());
    }
    // The minimum of 400 leaves room for the title over narrow shots. Even an empty list gives a
    // valid image, 400 by 76.
    QImage out(qMax(width, 400), y + rowHeight + caption + gap, QImage::Format_RGB32);
    out.fill(QColor(0x5b, 0x60, 0x68));
    QPainter p(&out);
    // Matters for the contact sheets, which are drawn at 0.6 of full size; plain pixel dropping
    // would make small text ragged.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = QApplication::font();
    font.setPixelSize(16);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(gap, 4, out.width() - 2 * gap, head), Qt::AlignVCenter, title);
    font.setPixelSize(12);
    font.setBold(false);
    p.setFont(font);
    for (const Placed &item : placed) {
        p.drawImage(QRect(item.at, item.size), item.shot->image);
        p.drawText(QRect(item.at.x(), item.at.y() + item.size.height() + 2, item.size.width(), caption),
                   Qt::AlignLeft | Qt::AlignTop, item.shot->name);
    }
    return out;
}

// Creates missing parent folders, names the path on stderr when writing fails and leaves it to the
// caller to decide whether to go on.
bool save(const QImage &image, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// Puts sample values into the controls that have none yet, so every kind of
// control shows text.
void fillSamples(TfrmMain &m)
{
    // A box is filled only if it holds at most one entry and shows no text. Boxes that already got
    // values from the copied profiles keep them, and a lone blank entry is removed before the
    // samples go in.
    const auto fill = [](QComboBox *box, const QStringList &items) {
        if (box->count() <= 1 && box->currentText().isEmpty()) {
            box->clear();
            box->addItems(items);
        }
    };
    fill(m.findChild<QComboBox *>("ComboBoxFormatSelect"), {"AVI(*.avi)", "MP4(*.mp4)", "MKV(*.mkv)", "MP3(*.mp3)",
                                  "WMV(*.wmv)", "FLV(*.flv)", "3GP(*.3gp)", "MOV(*.mov)"});
    fill(m.findChild<QComboBox *>("ComboBoxVideoCodec"), {"xvid", "mpeg4", "auto"});
    fill(m.findChild<QComboBox *>("comboBoxVideoBitrate"), {"1200", "800", "auto"});
    fill(m.findChild<QComboBox *>("comboBoxFrameRate"), {"25", "29.97", "auto"});
    fill(m.findChild<QComboBox *>("comboBoxVideoSize"), {"640x480", "320x240", "auto"});
    fill(m.findChild<QComboBox *>("ComboBoxAudioCodec"), {"mp3", "aac", "auto"});
    fill(m.findChild<QComboBox *>("comboBoxAudioBitrate"), {"128", "192", "auto"});
    fill(m.findChild<QComboBox *>("comboBoxSampleRate"), {"44100", "48000", "auto"});
    fill(m.findChild<QComboBox *>("comboBoxChannel"), {"2", "1", "auto"});
    m.findChild<QProgressBar *>("progressBarCurrent")->setValue(42);
    // Row 2 is concert.mkv, the failed job. The view must already hold the sample rows at this
    // point, as giving it another model drops the selection.
    m.findChild<QTreeView *>("listViewFiles")->setCurrentIndex(m.findChild<QTreeView *>("listViewFiles")->model()->index(2, 0));
    // The dialogs are found by object name as children of the window, so this has to run after
    // CreateDialogs.
    auto *failedInput = m.findChild<TfrmUnSupportFormat *>("frmUnSupportFormat");
    // The dialog writes its notice from the run it was shown with.
    failedInput->ShowFailedRun(FailedRun{
        QStringLiteral(".mkv,.ape"),
        {{QStringLiteral("/home/user/Videos/concert.mkv"), QStringLiteral("Invalid data found when processing input")},
         {QStringLiteral("/home/user/Music/live recording.ape"),
          QStringLiteral("FFmpeg ended with status 1 — Decoder (codec ape) not found for input stream #0:0")}},
        7, 10, QStringLiteral("/home/user/Videos/converted")});
    // Each of these dialogs is opened once to take its sample contents and hidden at once. The
    // pictures come later, when grabDialog shows it again in each skin.
    failedInput->hide();
    auto *question = m.findChild<TfrmOverWrite *>("frmOverWrite");
    question->Ask(QStringLiteral("/home/user/Videos/converted/holiday-2023.mp4"));
    question->hide();
    auto *names = m.findChild<TfrmOutputNames *>("frmOutputNames");
    names->Edit(TargetNaming{QStringLiteral("{date}/{folder}_{nn}_{name}"), true}, QStringLiteral("mp4"));
    names->hide();
    failedInput->findChild<QPlainTextEdit *>("RichEditErrorMsg")->setPlainText(
        QStringLiteral("libm9s -i clip.rmvb -y out.avi\nclip.rmvb: could not find codec parameters\n"));
    failedInput->findChild<QLineEdit *>("EditUserName")->setText(QStringLiteral("Li Wei"));
    m.findChild<TfrmOverWrite *>("frmOverWrite")->findChild<QCheckBox *>("checkBoxNotice")->setChecked(true);
    failedInput->findChild<QLineEdit *>("EditUserEmail")->setText(QStringLiteral("li.wei@example.com"));
}

// Fills a folder tree that has no model yet and leaves one that has. The model belongs to the tree
// and goes with it. It reads the folders of the machine the tool runs on, so these two pictures
// differ between computers.
void showFolders(QTreeView *tree)
{
    if (tree->model())
        return;
    auto *model = new QFileSystemModel(tree);
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // QFileSystemModel reads nothing until it is given a root path, and then works in the
    // background, so the folders appear only as later events are processed.
    model->setRootPath(QDir::rootPath());
    tree->setModel(model);
    // Columns after the first hold size, type and date; only the name is of use for choosing a
    // folder.
    for (int c = 1; c < model->columnCount(); ++c)
        tree->hideColumn(c);
    tree->setHeaderHidden(true);
    tree->expand(model->index(QDir::rootPath()));
}

// Makes one window per language and restyles it for each skin. Whatever a picture changes must
// therefore be put back before the next, or it shows up in all the later ones. The skin list must
// not be empty. Returns 0, or 1 as soon as the configuration cannot be written or a skin's
// pictures cannot all be saved.
int run(const QString &appFolder, const QString &outFolder, const QList<int> &skins,
        const QStringList &languages)
{
    // Collects each skin's main window by language for the contact sheets written at the end.
    // QImage shares its pixels, so keeping these costs no second copy.
    QMap<QString, QList<Shot>> contact;
    for (const QString &language : languages) {
        // Declared before common and the window, so it is destroyed after them: the folder is
        // removed only once nothing uses it any more.
        QTemporaryDir temp;
        for (const char *folder : {"language", "skins", "profile"})
            copyTree(appFolder + QLatin1Char('/') + QLatin1String(folder),
                     temp.filePath(QLatin1String(folder)));
        for (const char *file : {"splash-en.bmp", "splash-gb.bmp"})
            QFile::copy(appFolder + QLatin1Char('/') + QLatin1String(file),
                        temp.filePath(QLatin1String(file)));
        QFile config(temp.filePath(QStringLiteral("config.ini")));
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        // The file is written and closed before TfrmCommon is given the folder, so language and
        // skin are in place from the start. For gb with skins 7,18 it holds language=1 and skin=7;
        // a language other than gb gets 2.
        config.write(QStringLiteral("[common]\nlanguage=%1\n[setting]\ndisplayHelpDialog=0\n"
                                    "outputFolder=/home/user/Videos/Converted\n[skin]\nskin=%2\n")
                         .arg(language == QLatin1String("gb") ? 1 : 2)
                         .arg(skins.first())
                         .toUtf8());
        config.close();

        TfrmCommon common(temp.path());
        TfrmMain m(common);
        // The window is the parent and deletes the model, so it is not deleted here.
        auto *jobs = new SampleJobs(&m);
        jobs->fill();
        // The window's column widths stay: they are what a person sees.
        QTreeView *list = m.findChild<QTreeView *>("listViewFiles");
        // Read before setModel, because a new model can make the header set up its sections
        // afresh. Column 0 is read too but not restored: it stretches over the space the others
        // leave.
        QList<int> widths;
        for (int column = 0; column < JobListModel::kColumnCount; ++column)
            widths << list->columnWidth(column);
        list->setModel(jobs);
        for (int column = 1; column < JobListModel::kColumnCount; ++column)
            list->setColumnWidth(column, widths.at(column));
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        // Has to come before fillSamples and showFolders, which look up the dialogs and use them
        // directly.
        m.CreateDialogs();
        m.show();
        settle();
        jobs->takeWords(common);
        fillSamples(m);
        showFolders(m.findChild<TFrmBatchAdd *>("FrmBatchAdd")->findChild<QTreeView *>(QStringLiteral("ShellTreeView")));
        showFolders(m.findChild<TFrmDirectory *>("FrmDirectory")->findChild<QTreeView *>(QStringLiteral("ShellTreeView1")));

        TfrmSplash splash(common);
        // Loaded once per language. The skins don't touch it, so each skin's set gets the same
        // splash picture.
        Guarded([&] { splash.LoadPicture(common.SplashFile()); });

        for (int skin : skins) {
            m.PostApplySkin(skin);
            settle();
            // Drops the last four characters, the length of a dot and a three-letter extension.
            // Skin 7 in English then goes to en/07- plus that name; the padding to two digits
            // keeps folders in skin order when sorted by name.
            const QString skinName = SkinFileName(skin).chopped(4);
            const QString folder = QStringLiteral("%1/%2/%3-%4")
                                       .arg(outFolder, language)
                                       .arg(skin, 2, 10, QLatin1Char('0'))
                                       .arg(skinName);
            QList<Shot> shots;
            const QImage main = grabWindow(&m);
            shots.append({QStringLiteral("main window"), main});
            // The list as a first start shows it: empty, with its words.
            {
                auto *list = m.findChild<QTreeView *>("listViewFiles");
                // The window's own list takes its column captions from the sample model, so the
                // header reads the same with and without rows.
                for (int column = 0; column <= JobListModel::kMediaColumn; ++column)
                    m.jobList()->setColumnCaption(column, jobs->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
                list->setModel(m.jobList());
                shots.append({QStringLiteral("main window, empty list"), grabWindow(&m)});
                // Switching models twice can disturb the header, so widths and stretching are
                // applied again just as they were after the first setModel.
                list->setModel(jobs);
                for (int column = 1; column < JobListModel::kColumnCount; ++column)
                    list->setColumnWidth(column, widths.at(column));
                list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
            }

            // The same window during a run: editing controls disabled, the
            // edit panel open over the list.
            const QList<QWidget *> editing = {m.findChild<QTreeView *>("listViewFiles"), m.findChild<QGroupBox *>("groupBoxButtons"), m.findChild<QGroupBox *>("GroupBoxFormat"),
                                              m.findChild<QGroupBox *>("groupBoxSettings"), m.findChild<QGroupBox *>("groupBoxOutput")};
            for (QWidget *w : editing)
                w->setEnabled(false);
            // Keeps its horizontal place and moves to y = 40, where it lies over the list.
            m.findChild<QGroupBox *>("GroupBoxEditItem")->move(m.findChild<QGroupBox *>("GroupBoxEditItem")->x(), 40);
            m.findChild<QLabel *>("LabelEditItemFileName")->setText(jobs->row(1).path);
            m.findChild<QLineEdit *>("MaskEditFileStartTime")->setText(jobs->row(1).start);
            m.findChild<QLineEdit *>("MaskEditItemFileDuration")->setText(jobs->row(1).duration);
            m.findChild<QGroupBox *>("GroupBoxEditItem")->show();
            shots.append({QStringLiteral("main window, running, edit panel"), grabWindow(&m)});
            // Hiding the panel and enabling the controls undoes this state before showRun sets its
            // own.
            m.findChild<QGroupBox *>("GroupBoxEditItem")->hide();
            for (QWidget *w : editing)
                w->setEnabled(true);

            showRun(m, jobs, true, false);
            shots.append({QStringLiteral("main window, converting"), grabWindow(&m)});
            showRun(m, jobs, true, true);
            shots.append({QStringLiteral("main window, paused"), grabWindow(&m)});
            // The same, given more room.
            const QSize normal = m.size();
            m.resize(800, 640);
            shots.append({QStringLiteral("main window, grown, paused"), grabWindow(&m)});
            m.resize(normal);
            showRun(m, jobs, false, false);
            m.findChild<QProgressBar *>("progressBarCurrent")->setValue(42);
            {
                // A profile that changes the container only: its boxes say so.
                auto *panel = m.findChild<SettingsPanel *>("settingsPanel");
                auto *formats = m.findChild<QComboBox *>("ComboBoxFormatSelect");
                // The chosen format is remembered so it can be put back after the picture. The
                // handler is called explicitly after both changes, so that the settings boxes
                // follow the selection each time. Without a profile ending in _mp4_copy.pf this
                // picture is simply left out.
                const int shown = formats->currentIndex();
                for (int i = 0; i < formats->count(); ++i) {
                    if (formats->itemData(i).toString().endsWith(QLatin1String("_mp4_copy.pf"))) {
                        formats->setCurrentIndex(i);
                        panel->ComboBoxFormatSelectChange();
                        shots.append({QStringLiteral("main window, copy profile"), grabWindow(&m)});
                        formats->setCurrentIndex(shown);
                        panel->ComboBoxFormatSelectChange();
                        break;
                    }
                }
            }

            shots.append({QStringLiteral("File menu"), grabMenu(m.findChild<QMenu *>("N_1"), m.findChild<QAction *>("ActionFileAdd"))});
            shots.append({QStringLiteral("Skin menu"), grabMenu(m.findChild<QMenu *>("N_Skin"), m.findChild<QAction *>(QStringLiteral("N_Skin%1").arg(skin)))});
            shots.append({QStringLiteral("Help menu"), grabMenu(m.findChild<QMenu *>("N_Help"))});
            // The row's menu, its Resume entry as a stopped job offers it.
            if (auto *resume = m.findChild<QAction *>("ActionResumeJob")) {
                resume->setEnabled(true);
                shots.append({QStringLiteral("Row menu"), grabMenu(m.findChild<QMenu *>("popupMenuFiles"), resume)});
            }
            {
                // Power off chosen, on a computer that cannot suspend. The
                // menu asks the login manager nothing here: the picture shows
                // the same whatever this machine allows.
                auto *whenDone = m.findChild<WhenDone *>("whenDone");
                auto *menu = m.findChild<QMenu *>("N_WhenDone");
                auto *suspend = m.findChild<QAction *>("N_WhenDoneSuspend");
                whenDone->setAction(WhenDone::Action::PowerOff);
                suspend->setEnabled(false);
                // A menu announces itself with aboutToShow when it opens. Blocking its signals
                // keeps a handler from changing the disabled suspend entry just before the
                // picture; they are unblocked right afterwards.
                menu->blockSignals(true);
                shots.append({QStringLiteral("When done menu"),
                              grabMenu(menu, m.findChild<QAction *>("N_WhenDonePowerOff"))});
                menu->blockSignals(false);
                suspend->setEnabled(true);
                whenDone->startCountdown();
                shots.append({QStringLiteral("When done countdown"), grabDialog(m.findChild<QDialog *>("frmWhenDone"))});
                // Power off is still the chosen action here, so the countdown is cancelled before
                // more events are processed for other pictures. Only then is the action set back
                // to Nothing.
                whenDone->cancel();
                whenDone->setAction(WhenDone::Action::Nothing);
            }
            shots.append({QStringLiteral("format list"), grabComboPopup(m.findChild<QComboBox *>("ComboBoxFormatSelect"))});
            shots.append({QStringLiteral("tooltip"),
                          grabToolTip(m.findChild<QLabel *>("labelCurrentInfo"), m.findChild<QLabel *>("labelCurrentInfo")->text() + QStringLiteral(" — ") + AppTitle())});
            shots.append({QStringLiteral("welcome"), grabDialog(m.findChild<TfrmHelpDialog *>("frmHelpDialog"))});
            shots.append({QStringLiteral("file exists"), grabDialog(m.findChild<TfrmOverWrite *>("frmOverWrite"))});
            shots.append({QStringLiteral("failed input"), grabDialog(m.findChild<TfrmUnSupportFormat *>("frmUnSupportFormat"))});
            shots.append({QStringLiteral("add folder"), grabDialog(m.findChild<TFrmBatchAdd *>("FrmBatchAdd"))});
            shots.append({QStringLiteral("output folder"), grabDialog(m.findChild<TFrmDirectory *>("FrmDirectory"))});
            {
                auto *names = m.findChild<TfrmOutputNames *>("frmOutputNames");
                shots.append({QStringLiteral("output names"), grabDialog(names)});
                auto *edit = names->findChild<QLineEdit *>("editTemplate");
                // The template is put back after the second picture, so the next skin again starts
                // with an accepted one. The trial value begins with "../", a step up out of the
                // folder.
                const QString chosen = edit->text();
                edit->setText(QStringLiteral("../{name}"));
                shots.append({QStringLiteral("output names, refused"), grabDialog(names)});
                edit->setText(chosen);
            }
            {
                // The window as parent gives the box its skin. It lives on the stack and is gone
                // at the end of the block, so it doesn't pile up from skin to skin.
                QMessageBox box(QMessageBox::NoIcon, AppTitle(), m.texts().msgClearAll,
                                QMessageBox::Ok | QMessageBox::Cancel, &m);
                shots.append({QStringLiteral("message box"), grabDialog(&box)});
            }
            {
                QMessageBox box(QMessageBox::Critical, AppTitle(),
                                QStringLiteral("Unable to write to %1").arg(common.ConfigFile()),
                                QMessageBox::Ok, &m);
                shots.append({QStringLiteral("error message"), grabDialog(&box)});
            }
            shots.append({QStringLiteral("splash"), withMask(grabWindow(&splash), splash.mask())});

            bool ok = true;
            // save stands before && ok, so it still runs after an earlier failure: each picture is
            // tried and each failed path is reported before the function gives up. "main window,
            // running, edit panel" becomes main-window-running-edit-panel.png.
            for (const Shot &shot : shots)
                ok = save(shot.image,
                          folder + QLatin1Char('/') + QString(shot.name).replace(QRegularExpression("[ ,]+"), "-")
                              + QStringLiteral(".png"))
                     && ok;
            // The skin's own menu entry supplies its name in the window's language; the ampersand
            // that marks the shortcut letter is removed.
            const QString title = QStringLiteral("%1  %2  (%3)")
                                      .arg(skin)
                                      .arg(m.findChild<QAction *>(QStringLiteral("N_Skin%1").arg(skin))->text().remove(QLatin1Char('&')),
                                           language == QLatin1String("gb") ? "Chinese" : "English");
            // The sheet lies beside the folder of single pictures and has the same name with .png
            // added.
            ok = save(sheet(title, shots, 1500), folder + QStringLiteral(".png")) && ok;
            if (!ok)
                return 1;
            contact[language].append({title, main});
            std::printf("%s\n", qPrintable(folder));
            // Output to a pipe or file is buffered in blocks, so without the flush the finished
            // folders would show up late.
            std::fflush(stdout);
        }
        m.close();
    }
    // QMap goes through its keys in sorted order, so en comes before gb whatever order was asked
    // for.
    for (auto it = contact.cbegin(); it != contact.cend(); ++it) {
        const QString title = QStringLiteral("Taviro skins, %1")
                                  .arg(it.key() == QLatin1String("gb") ? "Chinese" : "English");
        if (!save(sheet(title, it.value(), 1700, 0.6),
                  QStringLiteral("%1/contact-%2.png").arg(outFolder, it.key())))
            return 1;
    }
    return 0;
}

} // namespace

// Ends with 0 on success, 1 if run fails and 2 for a wrong command line.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QFont font = QApplication::font(); // as the program itself sets it
    // A size in pixels doesn't depend on the screen's resolution, so text takes the same room on
    // different machines. It is set before the first widget is made, since widgets start from the
    // application font.
    font.setPixelSize(12);
    QApplication::setFont(font);
    // Nobody is there to close a message window, so errors are printed and questions are answered
    // with OK.
    SetErrorSink([](const QString &text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });
    SetMessageBoxResponder([](const QString &, QMessageBox::StandardButtons) { return QMessageBox::Ok; });

    QStringList args = QApplication::arguments().mid(1);
    QList<int> skins;
    QStringList languages = {QStringLiteral("en"), QStringLiteral("gb")};
    // An option and its value are removed together and i stays put, as the next argument moves
    // into its place. From "--skins 1,7 app out" only "app out" remains. An option at the very end
    // has no value, stays in the list and makes the count below wrong, which leads to the usage
    // text.
    for (int i = 0; i + 1 < args.size();) {
        if (args.at(i) == QLatin1String("--skins")) {
            // Repeated --skins options add up, whereas a later --languages replaces the earlier
            // one.
            for (const QString &n : args.at(i + 1).split(QLatin1Char(',')))
                skins.append(n.toInt());
            args.remove(i, 2);
        } else if (args.at(i) == QLatin1String("--languages")) {
            languages = args.at(i + 1).split(QLatin1Char(','));
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    // Takes all skins, numbered from 1, when none were named. This also ensures that run has a
    // first skin to write into the configuration.
    if (skins.isEmpty())
        for (int i = 1; i <= kSkinCount; ++i)
            skins.append(i);
    if (args.size() != 2) {
        std::fprintf(stderr,
                     "usage: taviro_screenshots [--skins 1,7] [--languages en,gb] <app folder> <output folder>\n");
        return 2;
    }
    return run(QFileInfo(args.at(0)).absoluteFilePath(), QFileInfo(args.at(1)).absoluteFilePath(),
               skins, languages);
}
