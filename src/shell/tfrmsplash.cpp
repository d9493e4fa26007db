/*
 * Shows a frameless window that fades in, then takes its picture and is cut to the picture's
 * shape, and fades out before it closes. Both fades block their caller in a local event loop until
 * the animation is over. The picture is loaded after the fade-in, and one that cannot be read
 * raises an error with the window already on screen.
 */
#include "tfrmsplash.h"

#include "dialogframe.h"
#include "errorhandler.h"
#include "errors.h"
#include "tfrmcommon.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>

// Only key-coloured pixels are cut out. Window area beyond the picture stays: one of 400x300 in a
// 420x300 window leaves the right 20 columns visible.
QRegion SplashMask(const QImage &picture, const QSize &window)
{
    QRegion visible(QRect(QPoint(0, 0), window));
    if (picture.isNull())
        return visible;
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    // Key pixels become 1 bits; with this colour table they are color1, the
    // pixels a region made from the bitmap holds.
    QImage key = opaque.createMaskFromColor(kSplashKeyColour, Qt::MaskInColor);
    key.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    return visible - QRegion(QBitmap::fromImage(key));
}

TfrmSplash::TfrmSplash(TfrmCommon &common, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), common_(common)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(420, 300);
    // Where the picture does not reach, the window shows the button face.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    imageSplash = new QLabel(this);
    imageSplash->setObjectName(QStringLiteral("imageSplash"));
    imageSplash->setGeometry(0, 0, 420, 300);
    // The picture must sit unscaled at the window's top left corner, because SplashMask uses its
    // pixel positions as window positions.
    imageSplash->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TfrmSplash::FormShow()
{
    CentreOn(this, nullptr);
    AnimateShow(kFadeMs);
    update();
    activateWindow();
    LoadPicture(common_.SplashFile());
}

void TfrmSplash::FormCloseQuery()
{
    AnimateHide(kFadeMs);
}

void TfrmSplash::closeEvent(QCloseEvent *event)
{
    Guarded([this] { FormCloseQuery(); });
    event->accept();
}

void TfrmSplash::AnimateShow(int milliseconds)
{
    setWindowOpacity(0.0);
    show();
    raise();
    fade(0.0, 1.0, milliseconds);
}

void TfrmSplash::AnimateHide(int milliseconds)
{
    // A window already hidden is not faded again.
    if (!isVisible())
        return;
    // Starting from the present opacity keeps a half-shown window from jumping to full first.
    fade(windowOpacity(), 0.0, milliseconds);
    hide();
    // Reset only after hiding, so the window does not flash up again.
    setWindowOpacity(1.0);
}

void TfrmSplash::fade(qreal from, qreal to, int milliseconds)
{
    QPropertyAnimation animation(this, "windowOpacity");
    animation.setDuration(milliseconds);
    animation.setStartValue(from);
    animation.setEndValue(to);
    QEventLoop wait;
    connect(&animation, &QPropertyAnimation::finished, &wait, &QEventLoop::quit);
    animation.start();
    // An animation of no length is finished before start() returns. Its quit would come before
    // exec(), which would then wait for ever. User input is held back meanwhile, while timers and
    // painting go on.
    if (animation.state() == QAbstractAnimation::Running)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void TfrmSplash::LoadPicture(const QString &path)
{
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull())
        throw TaviroError(QStringLiteral("Unable to read %1").arg(QDir::toNativeSeparators(path)));
    imageSplash->setPixmap(QPixmap::fromImage(picture));
    setMask(SplashMask(picture, size()));
}
