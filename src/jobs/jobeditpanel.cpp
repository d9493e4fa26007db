/*
 * Runs the panel in which one job's start time and duration are edited. Open fills the two masked
 * fields from a row of the list model and remembers the row and the texts it put in. Key presses
 * reach eventFilter first, which turns Return and Escape into signals and does not call Accept or
 * Cancel itself. Accept writes both times back through the model and hides the panel; Cancel only
 * hides it.
 */
#include "jobeditpanel.h"

#include "joblistmodel.h"
#include "jobtimes.h"
#include "base/errors.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

JobEditPanel::JobEditPanel(QGroupBox *panel, QLabel *fileName, QLineEdit *start,
                           QLineEdit *duration, JobListModel *model, QObject *parent)
    : QObject(parent), panel_(panel), fileName_(fileName), start_(start), duration_(duration),
      model_(model)
{
    for (QLineEdit *field : {start_, duration_}) {
        field->setInputMask(QString::fromLatin1(kTimeInputMask));
        field->setText(QString::fromLatin1(JobListModel::kNewJobStart));
        field->installEventFilter(this);
    }
    fileName_->setTextFormat(Qt::PlainText);
}

void JobEditPanel::Open(int row, int top, bool takeFocus)
{
    if (row < 0 || row >= model_->count())
        return;
    const JobRow &job = model_->row(row);
    row_ = model_->index(row, 0);
    fileName_->setText(job.path);
    // A name may hold "<" or "&": shown as it is, never read as markup.
    fileName_->setToolTip(QStringLiteral("<p style='white-space:pre'>%1</p>")
                              .arg(job.path.toHtmlEscaped()));
    // Kept in the mask's form, because eventFilter compares them with the fields' text to tell
    // whether anything was changed.
    openedStart_ = TimeTextToMaskText(job.start);
    openedDuration_ = TimeTextToMaskText(
        job.duration.isEmpty() ? QString::fromLatin1(JobListModel::kNewJobStart) : job.duration);
    start_->setText(openedStart_);
    duration_->setText(openedDuration_);
    panel_->move(panel_->x(), top);
    panel_->show();
    panel_->raise();
    if (takeFocus) {
        start_->setFocus(Qt::OtherFocusReason);
        start_->selectAll();
    }
}

void JobEditPanel::Accept(const QString &incompleteMessage)
{
    // The job was removed while the panel was open, so there is nothing to store.
    if (!row_.isValid()) {
        panel_->hide();
        return;
    }
    // Both fields are checked before anything is written, so a half-filled duration does not leave
    // the job with a new start.
    for (QLineEdit *field : {start_, duration_}) {
        if (!field->hasAcceptableInput()) {
            field->setFocus();
            throw TaviroError(incompleteMessage);
        }
    }
    model_->SetJobTimes(row_.row(), StoredStartText(start_->text()),
                        StoredDurationText(duration_->text()));
    panel_->hide();
}

void JobEditPanel::Cancel()
{
    panel_->hide();
}

bool JobEditPanel::IsOpen() const
{
    return panel_->isVisible();
}

int JobEditPanel::Row() const
{
    return row_.isValid() ? row_.row() : -1;
}

bool JobEditPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || (watched != start_ && watched != duration_))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        // Escape first abandons the change of this field, then the panel.
        auto *field = static_cast<QLineEdit *>(watched);
        // A duration opened as 00:00:00 and changed to 00:00:30 goes back on the first Escape; the
        // second finds it unchanged and asks to cancel. A change in the other field is not looked
        // at.
        const QString &opened = field == start_ ? openedStart_ : openedDuration_;
        if (field->text() != opened)
            field->setText(opened);
        else
            emit cancelRequested();
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        emit acceptRequested();
        return true;
    }
    // Returning true swallows the key, so the field never sees it.
    if (watched == duration_ && !DurationKeyAccepted(key->text()))
        return true;
    return false;
}
