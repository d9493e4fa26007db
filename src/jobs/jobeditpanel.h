#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

class JobListModel;
class QGroupBox;
class QLabel;
class QLineEdit;

// The edit panel over the job list: shows one job's path, start time and
// duration in two masked fields and stores them back into that job.
class JobEditPanel : public QObject
{
    Q_OBJECT
public:
    JobEditPanel(QGroupBox *panel, QLabel *fileName, QLineEdit *start, QLineEdit *duration,
                 JobListModel *model, QObject *parent = nullptr);

    // Fills the panel from the row and shows it with its top edge at top;
    // with takeFocus the start field gets the keyboard.
    void Open(int row, int top, bool takeFocus = false);
    // Stores the fields into the job the panel shows and hides the panel.
    // Throws TaviroError(incompleteMessage) when a field is not complete; the
    // panel then stays open with that field focused.
    void Accept(const QString &incompleteMessage);
    void Cancel();

    bool IsOpen() const;
    // The row the panel shows, -1 once that job is gone.
    int Row() const;

signals:
    // Return in a field: the panel's OK.
    void acceptRequested();
    // Escape in a field that holds what the panel opened with: its Cancel.
    void cancelRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QGroupBox *panel_;
    QLabel *fileName_;
    QLineEdit *start_;
    QLineEdit *duration_;
    JobListModel *model_;
    // Follows the job when rows move or are removed, so OK never writes into
    // another job than the one shown.
    QPersistentModelIndex row_;
    QString openedStart_;
    QString openedDuration_;
};
