/*
 * Runs a splash window that fades in, shows a picture and fades out, with the event loop driving
 * both fades. FormShow starts the fade in; its end loads the picture and emits fadedIn. A close
 * request is turned into a fade out, whose end hides the window and emits fadedOut. Loading reads
 * the file into memory, checks a bitmap's headers against the byte count, decodes it, then cuts
 * the window's outline from the key-coloured pixels.
 */
#include "tfrmsplash.h"

#include "tfrmcommon.h"
#include "base/dialogframe.h"
#include "base/errorhandler.h"
#include "base/errors.h"
#include "base/regularfile.h"

#include <QBitmap>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>

namespace {

// A splash picture is a few hundred kilobytes; anything far larger is refused.
constexpr qint64 kSplashMaxFileSize = 32 * 1024 * 1024;

// The quint8 casts keep bytes above 127 from sign-extending into the higher ones. The caller must
// make sure that at + 3 lies inside the view. Bytes 36 00 0C 00 (hex) give 0x000C0036, or 786486.
quint32 Le32(QByteArrayView b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8
           | quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
}

quint16 Le16(QByteArrayView b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

} // namespace

bool BitmapIsComplete(QByteArrayView file)
{
    if (!file.startsWith("BM"))
        return true;
    const qint64 size = file.size();
    // The short header's last field read below ends at byte 25, so 26 bytes cover it.
    if (size < 26)
        return false;
    const qint64 declaredSize = Le32(file, 2);
    const qint64 offset = Le32(file, 10);
    const quint32 headerSize = Le32(file, 14);
    qint64 width, height, bitsPerPixel;
    quint32 compression = 0, imageSize = 0;
    if (headerSize == 12) { // the old OS/2 header
        width = Le16(file, 18);
        height = Le16(file, 20);
        bitsPerPixel = Le16(file, 24);
    } else {
        // imageSize occupies bytes 34 to 37, hence 38.
        if (size < 38)
            return false;
        width = qint32(Le32(file, 18));
        // A top-down bitmap stores a negative height, so the sign is kept here and dropped by qAbs
        // below.
        height = qint32(Le32(file, 22));
        bitsPerPixel = Le16(file, 28);
        compression = Le32(file, 30);
        imageSize = Le32(file, 34);
    }
    if (declaredSize > size || offset > size)
        return false;
    const qint64 available = size - offset;
    enum { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };
    if (compression == Rgb || compression == BitFields || compression == AlphaBitFields) {
        // Rows are padded to whole 32-bit words.
        const qint64 stride = ((qAbs(width) * bitsPerPixel + 31) / 32) * 4;
        // A 5-pixel row at 24 bits takes 120 bits, so the stride is 151 / 32 = 4 words, or 16
        // bytes. Dividing the available bytes avoids the overflow that rows * stride could reach
        // with huge header values, and a zero stride must not become the divisor.
        const qint64 rows = qAbs(height);
        return stride == 0 || rows <= available / stride;
    }
    // Compressed pixels: the header tells how many bytes they take.
    return imageSize <= available;
}

QRegion SplashMask(const QImage &picture, const QSize &window)
{
    QRegion visible(QRect(QPoint(0, 0), window));
    if (picture.isNull())
        return visible;
    // RGB32 makes the pixels opaque, so that they can equal the key colour, whose alpha is 255.
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    // Key pixels become 1 bits; with this colour table they are color1, the
    // pixels a region made from the bitmap holds.
    QImage key = opaque.createMaskFromColor(kSplashKeyColour, Qt::MaskInColor);
    key.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    return visible - QRegion(QBitmap::fromImage(key));
}

TfrmSplash::TfrmSplash(TfrmCommon &common, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), common_(common),
      fadeIn_(new QPropertyAnimation(this, "windowOpacity", this)),
      fadeOut_(new QPropertyAnimation(this, "windowOpacity", this))
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(420, 300);
    // Where the picture does not reach, the window shows the button face.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    imageSplash = new QLabel(this);
    imageSplash->setObjectName(QStringLiteral("imageSplash"));
    imageSplash->setGeometry(0, 0, 420, 300);
    imageSplash->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fadeIn_->setEndValue(1.0);
    fadeOut_->setEndValue(0.0);
    connect(fadeIn_, &QPropertyAnimation::finished, this, &TfrmSplash::fadeInOver);
    connect(fadeOut_, &QPropertyAnimation::finished, this, &TfrmSplash::fadeOutOver);
}

void TfrmSplash::FormShow()
{
    CentreOn(this, nullptr);
    AnimateShow(kFadeMs);
}

void TfrmSplash::fadeInOver()
{
    // A picture that fails to load ends inside Guarded, so fadedIn is still emitted and the start
    // goes on.
    update();
    activateWindow();
    Guarded([this] { LoadPicture(common_.SplashFile()); });
    emit fadedIn();
}

void TfrmSplash::FormCloseQuery()
{
    AnimateHide(kFadeMs);
}

void TfrmSplash::closeEvent(QCloseEvent *event)
{
    // The window goes once its fade is over.
    event->ignore();
    Guarded([this] { FormCloseQuery(); });
}

void TfrmSplash::AnimateShow(int milliseconds)
{
    // Both animations drive windowOpacity, so the other one must stop first. Zero opacity before
    // show() avoids a flash of the full window.
    fadeOut_->stop();
    setWindowOpacity(0.0);
    show();
    raise();
    fadeIn_->setDuration(milliseconds);
    fadeIn_->setStartValue(0.0);
    fadeIn_->start();
}

void TfrmSplash::AnimateHide(int milliseconds)
{
    // A repeated close must not restart the fade.
    if (fadeOut_->state() == QAbstractAnimation::Running)
        return;
    // Stopping a fade midway emits no finished signal, so closing early skips the picture and
    // fadedIn.
    fadeIn_->stop();
    if (!isVisible()) {
        emit fadedOut();
        return;
    }
    fadeOut_->setDuration(milliseconds);
    // Closed at opacity 0.4, the window fades from 0.4 rather than jumping to 1.
    fadeOut_->setStartValue(windowOpacity());
    fadeOut_->start();
}

void TfrmSplash::fadeOutOver()
{
    // Hidden first, so the restored opacity isn't seen.
    hide();
    setWindowOpacity(1.0);
    emit fadedOut();
}

void TfrmSplash::LoadPicture(const QString &path)
{
    const auto unreadable = [&] {
        return TaviroError(QStringLiteral("Unable to read %1").arg(QDir::toNativeSeparators(path)));
    };
    // Everything that can throw comes before the label and mask change, so a failure leaves both
    // as they were.
    std::optional<QByteArray> bytes = ReadRegularFile(path, kSplashMaxFileSize);
    if (!bytes || !BitmapIsComplete(*bytes))
        throw unreadable();
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage picture = reader.read();
    if (picture.isNull())
        throw unreadable();
    imageSplash->setPixmap(QPixmap::fromImage(picture));
    setMask(SplashMask(picture, size()));
}
