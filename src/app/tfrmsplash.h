#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class TfrmCommon;

// Pixels of this grey in the splash picture are see-through, so the picture
// gives the window its outline.
inline constexpr QRgb kSplashKeyColour = qRgb(128, 128, 128);

// False for a Windows bitmap whose pixels end beyond the end of the file
// (a cut-off copy), which image readers would show part black without a
// word; true for a complete one and for anything that is not a bitmap.
bool BitmapIsComplete(QByteArrayView file);

// The part of a window of the given size that stays visible under the
// picture drawn from its top-left corner: everything but the key-grey pixels.
QRegion SplashMask(const QImage &picture, const QSize &window);

// The splash window of the start: no frame, 420 x 300, the picture of the
// interface language drawn at its own size from the top-left corner. It fades
// in and out once, before the main window is shown. The fades are driven by
// the event loop: nothing waits in a loop of its own, and the start may
// prepare the hidden main window meanwhile.
class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFadeMs = 1000;

    explicit TfrmSplash(TfrmCommon &common, QWidget *parent = nullptr);

    QLabel *imageSplash = nullptr;

    // Shows the window fading in; once the fade is over, loads the picture
    // (the fade shows the bare background, the picture comes with the next
    // paint) and reports fadedIn. A missing or unreadable picture is shown by
    // the general error handler first.
    void FormShow();
    // Fades the window out; once the fade is over it is hidden, not
    // destroyed, and reports fadedOut.
    void FormCloseQuery();

    // Each starts its fade and returns; the window stays responsive meanwhile.
    void AnimateShow(int milliseconds);
    void AnimateHide(int milliseconds);

    // Puts the picture into imageSplash and cuts the window to its outline.
    // A picture that is missing, not a regular file, or does not decode
    // completely throws TaviroError("Unable to read <path>").
    void LoadPicture(const QString &path);

signals:
    void fadedIn();
    void fadedOut();

protected:
    // A close fades the window out first; it is always allowed.
    void closeEvent(QCloseEvent *event) override;

private:
    void fadeInOver();
    void fadeOutOver();

    TfrmCommon &common_;
    QPropertyAnimation *fadeIn_;
    QPropertyAnimation *fadeOut_;
};
