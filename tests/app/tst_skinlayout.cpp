// Every window in every skin and both languages, at the program's font: no
// caption is cut off at the fixed window sizes.
#include "app/skintable.h"
#include "app/suiskinengine.h"
#include "app/tfrmcommon.h"
#include "app/tfrmhelpdialog.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "conversion/tfrmoverwrite.h"
#include "conversion/tfrmunsupportformat.h"
#include "jobs/joblistmodel.h"
#include "jobs/tfrmbatchadd.h"
#include "jobs/tfrmdirectory.h"
#include "support/testsupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QTest>
#include <QTreeView>
#include <memory>

namespace {

// Widths are measured on the shown text, as the ampersands would count as extra pixels. Each pair
// is consumed in one match, so "&Save && E&xit" becomes "Save & Exit"; a lone "&" at the very end
// has no character after it and stays.
QString Plain(QString text)
{
    // "&Yes" shows as "Yes"; "&&" as one "&".
    return text.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
}

// The controls of a window whose caption does not fit them.
QStringList Clipped(QWidget *window)
{
    // An empty list means that everything fits. Each entry reads "window/control: reason", so both
    // need an object name to be found again.
    QStringList out;
    const auto report = [&](QWidget *w, const QString &why) {
        out << QStringLiteral("%1/%2: %3").arg(window->objectName(), w->objectName(), why);
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // isVisibleTo() asks whether the control would show once the window does, so controls
        // hidden on purpose are left out. Unnamed widgets are skipped too, since a report could
        // not point to them.
        if (!w->isVisibleTo(window) || w->objectName().isEmpty())
            continue;
        const QFontMetrics fm = w->fontMetrics();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->text().isEmpty())
                continue;
            // A wrapped label may be narrower than its text as long as the wrapped text fits its
            // height; an unwrapped one is judged by width alone.
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height())
                    report(w, QStringLiteral("needs %1 lines of height").arg(label->heightForWidth(label->width())));
            } else if (label->sizeHint().width() > label->width()) {
                report(w, QStringLiteral("\"%1\" needs width %2 of %3")
                              .arg(label->text()).arg(label->sizeHint().width()).arg(label->width()));
            }
        } else if (auto *button = qobject_cast<QPushButton *>(w)) {
            QStyleOptionButton option;
            // Takes the button's size, state and font, so that the style below works with the real
            // geometry.
            option.initFrom(button);
            option.text = button->text();
            // The contents rectangle is what the style leaves after borders and padding. A skin
            // with wide padding can therefore clip a caption that fits the plain look.
            const QRect contents =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const int needed = fm.horizontalAdvance(Plain(button->text()));
            // The width must fit exactly, but the height has 2 px of tolerance, as a font's height
            // includes space above and below most letters: a 14 px font passes in 12 px and fails
            // in 11.
            if (needed > contents.width() || fm.height() > contents.height() + 2)
                report(w, QStringLiteral("\"%1\" needs %2x%3 of %4x%5")
                              .arg(button->text()).arg(needed).arg(fm.height())
                              .arg(contents.width()).arg(contents.height()));
        } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
            // The size hint already includes the indicator and its gap, not just the caption.
            if (check->sizeHint().width() > check->width())
                report(w, QStringLiteral("\"%1\" needs width %2 of %3")
                              .arg(check->text()).arg(check->sizeHint().width()).arg(check->width()));
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            // The title starts 8 px in, with 3 px of padding on either side.
            const int needed = 8 + 6 + fm.horizontalAdvance(group->title());
            // A title 40 px wide needs 8 + 6 + 40 = 54 px of group box.
            if (!group->title().isEmpty() && needed > group->width())
                report(w, QStringLiteral("title needs width %1 of %2").arg(needed).arg(group->width()));
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, combo);
            // Combo boxes are checked for height only; an entry wider than the field is not
            // reported.
            if (fm.height() > field.height() + 1)
                report(w, QStringLiteral("text needs height %1 of %2").arg(fm.height()).arg(field.height()));
        } else if (auto *tree = qobject_cast<QTreeView *>(w)) {
            QHeaderView *header = tree->header();
            // Without a shown header or a model there are no column captions to measure.
            if (header->isHidden() || !tree->model())
                continue;
            for (int c = 0; c < header->count(); ++c) {
                QStyleOptionHeader option;
                option.initFrom(header);
                option.section = c;
                option.text = tree->model()->headerData(c, Qt::Horizontal).toString();
                // The position does not matter, only the size: the style cuts its margins from
                // this rectangle to give the label's width.
                option.rect = QRect(0, 0, header->sectionSize(c), header->height());
                const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
                // Uses the header's own font, not the tree's, because a skin may style the two
                // differently.
                const int needed = header->fontMetrics().horizontalAdvance(option.text);
                // A hidden section has size 0 and would otherwise be reported with any caption.
                if (!header->isSectionHidden(c) && needed > label.width())
                    report(w, QStringLiteral("column %1 \"%2\" needs width %3 of %4")
                                  .arg(c).arg(option.text).arg(needed).arg(label.width()));
            }
        }
    }
    return out;
}

} // namespace

// Runs one layout check per language and skin, each on a freshly built main window in its own
// temporary program folder.
class TestSkinLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void nothingClipped_data();
    void nothingClipped();
};

void TestSkinLayout::initTestCase()
{
    // The program's own font (main.cpp).
    QFont font = QApplication::font();
    // A size in pixels, not points, keeps the text widths independent of the screen's resolution,
    // which the fixed window sizes rely on.
    font.setPixelSize(12);
    QApplication::setFont(font);
    // An error the program reports fails the running row. QFAIL returns from this lambda only, so
    // the program code that raised the error carries on.
    SetErrorSink([](const QString &text) { QFAIL(qPrintable(text)); });
}

// The style sheet belongs to the application and outlives the window; left in place, it would
// colour the next row, most of all a "no skin" one.
void TestSkinLayout::cleanup() { qApp->setStyleSheet(QString()); }

void TestSkinLayout::nothingClipped_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("skin");
    for (int language : {2, 1}) {
        // Starts at 0, so each language gets kSkinCount + 1 rows.
        for (int skin = 0; skin <= kSkinCount; ++skin) {
            // Skin 0 stands for no skin file at all: the plain look.
            const QString name = skin ? SkinFileName(skin) : QStringLiteral("no skin");
            QTest::addRow("%s %s", language == 1 ? "Chinese" : "English", qPrintable(name))
                << language << skin;
        }
    }
}

void TestSkinLayout::nothingClipped()
{
    QFETCH(int, language);
    QFETCH(int, skin);
    TempAppFolder app;
    // Leaving the folder out is what makes the plain look: index 0 alone would select the default
    // skin if its file were there.
    if (skin)
        CopyTree(SourceDir() + QStringLiteral("/data/skins"), app.file("skins"));
    // Written before TfrmCommon is built below, so that the settings are there when it starts.
    app.writeConfig(QStringLiteral("[common]\nlanguage=%1\n[skin]\nskin=%2\n[setting]\ndisplayHelpDialog=0\n")
                        .arg(language)
                        .arg(skin)
                        .toUtf8());
    // Declared before the main window, so it is destroyed after it.
    TfrmCommon common(app.path());
    TfrmMain main(common);
    main.CreateDialogs();
    main.show();
    // The skin is compared next without a further wait, so it must be in place by the time the
    // first paint is reported.
    QTRY_VERIFY(main.FirstPaintDone());
    if (skin)
        QCOMPARE(QFileInfo(main.skinEngine()->SkinFile()).fileName(), SkinFileName(skin));
    // The edit panel is shown over the list when a job is edited.
    FindControl<QGroupBox>(&main, "GroupBoxEditItem")->show();
    FindControl<QLabel>(&main, "LabelEditItemFileName")->setText(QStringLiteral("/home/user/Videos/clip.avi"));

    // Measured with the edit panel open and its file name filled in, since hidden controls and
    // empty labels are passed over.
    QStringList clipped = Clipped(&main);
    const QList<QWidget *> dialogs = {FindControl<TfrmHelpDialog>(&main, "frmHelpDialog"), FindControl<TfrmOverWrite>(&main, "frmOverWrite"), FindControl<TfrmUnSupportFormat>(&main, "frmUnSupportFormat"),
                                      FindControl<TFrmBatchAdd>(&main, "FrmBatchAdd"), FindControl<TFrmDirectory>(&main, "FrmDirectory")};
    for (QWidget *dialog : dialogs) {
        // Showing the dialog and running the event loop lets the style sheet and layout settle
        // before sizes are read.
        dialog->show();
        QApplication::processEvents();
        clipped += Clipped(dialog);
        dialog->hide();
    }
    // The findings of all windows are joined, so one run lists every clipped caption instead of
    // stopping at the first.
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    QCOMPARE(main.centralWidget()->size(), QSize(472, 495));

    // The columns fit the list: the file column takes what the others
    // leave, so no sideways scroll bar, also once the rows need a vertical
    // one, and a short file name still shows whole.
    FindControl<QGroupBox>(&main, "GroupBoxEditItem")->hide();
    QTreeView *list = FindControl<QTreeView>(&main, "listViewFiles");
    QHeaderView *header = list->header();
    // The checks return from this lambda only: a failure at the first call marks the row as
    // failed, but the test goes on to the second.
    const auto fits = [&](const char *when) {
        // The viewport is already narrowed by a vertical scroll bar, so the same check holds with
        // and without one. It is retried because the columns may be resized only after events have
        // run.
        QTRY_VERIFY2(header->length() <= list->viewport()->width(),
                     qPrintable(QStringLiteral("%1: columns %2 wide in a list of %3")
                                    .arg(when).arg(header->length()).arg(list->viewport()->width())));
        QVERIFY2(!list->horizontalScrollBar()->isVisible(), when);
        // The 8 px stand for the cell's margins: a name 66 px wide needs a column of 74.
        QVERIFY2(header->sectionSize(0) >= list->fontMetrics().horizontalAdvance(QStringLiteral("clip 12.avi")) + 8,
                 when);
    };
    fits("at start");
    // Thirty rows are meant to overflow the list; the wait for the vertical scroll bar below
    // proves that they did.
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("/home/user/Videos/a rather long folder name/clip %1.avi").arg(i);
    main.jobList()->AddJobFiles(many);
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    fits("with a vertical scroll bar");
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestSkinLayout test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_skinlayout.moc"
