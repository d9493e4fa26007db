#pragma once

#include <QLabel>

// A one-line label that shows its text cut in the middle ("/home/…/clip.avi")
// when the text is wider than the label, so both ends of a path stay in
// view. text() stays the whole text (for screen readers and the tooltip);
// the cut is made afresh at every paint, so it follows the label's width.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The text as the label shows it at its current width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
