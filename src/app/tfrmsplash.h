#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QWidget>

class QLabel;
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
// in and out once, before the main window exists.
class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFadeMs = 1000;

    explicit TfrmSplash(TfrmCommon &common, QWidget *parent = nullptr);

    QLabel *imageSplash = nullptr;

    // Shows the window fading in, then loads the picture: the fade shows the
    // bare background, the picture comes with the next paint. A missing or
    // unreadable picture throws TaviroError after the fade.
    void FormShow();
    // Fades the window out and hides it; it is kept, not destroyed.
    void FormCloseQuery();

    // Each returns when its fade is over; painting goes on meanwhile, input
    // waits.
    void AnimateShow(int milliseconds);
    void AnimateHide(int milliseconds);

    // Puts the picture into imageSplash and cuts the window to its outline.
    // A picture that is missing, not a regular file, or does not decode
    // completely throws TaviroError("Unable to read <path>").
    void LoadPicture(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fade(qreal from, qreal to, int milliseconds);

    TfrmCommon &common_;
};
