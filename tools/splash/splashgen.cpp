// Draws the two splash pictures, "splash-en.bmp" and "splash-gb.bmp", into
// the folder given as the only argument. The pictures are 420 x 300; every
// pixel outside the clapperboard outline is the key grey RGB(128, 128, 128),
// which the splash window makes see-through, and no pixel inside it is.
//
// The output depends only on this code and the fonts found: missing fonts
// fall back to whatever the system has, so the build never fails for them.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <cstdio>

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 300;
constexpr QRgb kKey = qRgb(128, 128, 128);

struct Texts {
    QString fileName;
    QString name;
    QString subtitle;
    QString tagline;
    QString version;
    QStringList families; // in order of preference
};

QFont makeFont(const QStringList &families, int pixelSize, int weight)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The outline: a board with rounded corners and, above it, the clapper arm
// tilted open.
QPainterPath boardPath()
{
    QPainterPath board;
    board.addRoundedRect(QRectF(14, 92, 392, 196), 18, 18);
    return board;
}

QPainterPath armPath()
{
    QPainterPath arm;
    arm.addRoundedRect(QRectF(0, 0, 392, 40), 6, 6);
    QTransform place;
    place.translate(16, 86);
    place.rotate(-7);
    place.translate(0, -40);
    return place.map(arm);
}

QPainterPath hingePath()
{
    QPainterPath hinge;
    hinge.addRect(QRectF(14, 72, 40, 24));
    return hinge;
}

void drawArt(QPainter &p, const Texts &t)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The board: deep blue with a soft light from the upper left.
    const QPainterPath board = boardPath();
    QLinearGradient boardFill(0, 92, 0, 288);
    boardFill.setColorAt(0, QColor(0x23, 0x3a, 0x6e));
    boardFill.setColorAt(1, QColor(0x0f, 0x1a, 0x36));
    p.fillPath(board, boardFill);
    QRadialGradient glow(QPointF(110, 140), 260);
    glow.setColorAt(0, QColor(0x5a, 0x8c, 0xe6, 120));
    glow.setColorAt(1, QColor(0x5a, 0x8c, 0xe6, 0));
    p.fillPath(board, glow);

    // Chalk lines of a clapperboard across the lower board.
    p.setPen(QPen(QColor(0x8f, 0xa8, 0xd8, 90), 1.2));
    p.drawLine(QPointF(34, 244), QPointF(386, 244));
    p.drawLine(QPointF(150, 244), QPointF(150, 276));
    p.drawLine(QPointF(270, 244), QPointF(270, 276));

    // The arm: alternating stripes, like the real thing.
    const QPainterPath arm = armPath();
    p.save();
    p.setClipPath(arm);
    p.fillRect(QRect(0, 0, kWidth, 100), QColor(0xf4, 0xf6, 0xfb));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x16, 0x1c, 0x2c));
    for (int x = -60; x < kWidth + 60; x += 56) {
        QPolygonF stripe;
        stripe << QPointF(x, 100) << QPointF(x + 28, 100) << QPointF(x + 68, 0) << QPointF(x + 40, 0);
        p.drawPolygon(stripe);
    }
    p.restore();
    p.fillPath(hingePath(), QColor(0x16, 0x1c, 0x2c));
    p.setBrush(QColor(0xc9, 0xd3, 0xe6));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(30, 84), 5, 5);

    // A play sign turning into an arrow: the converter's mark.
    const QPointF centre(78, 168);
    QRadialGradient disc(centre - QPointF(10, 12), 52);
    disc.setColorAt(0, QColor(0xff, 0xb3, 0x47));
    disc.setColorAt(1, QColor(0xe0, 0x5a, 0x1c));
    p.setBrush(disc);
    p.drawEllipse(centre, 40, 40);
    p.setPen(QPen(QColor(0xff, 0xe3, 0xb8), 3));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(centre.x() - 32, centre.y() - 32, 64, 64), 30 * 16, 250 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPolygonF play;
    play << centre + QPointF(-12, -18) << centre + QPointF(20, 0) << centre + QPointF(-12, 18);
    p.drawPolygon(play);

    // The product's name and what it does.
    const QColor text(0xf7, 0xf9, 0xff);
    const QColor soft(0xb9, 0xc9, 0xea);
    p.setFont(makeFont(t.families, 50, QFont::Bold));
    p.setPen(QColor(0, 0, 0, 110));
    p.drawText(QRectF(136, 118, 260, 64), Qt::AlignLeft | Qt::AlignVCenter, t.name);
    p.setPen(text);
    p.drawText(QRectF(134, 116, 260, 64), Qt::AlignLeft | Qt::AlignVCenter, t.name);
    p.setFont(makeFont(t.families, 22, QFont::DemiBold));
    p.setPen(QColor(0xff, 0xb3, 0x47));
    p.drawText(QRectF(136, 178, 260, 30), Qt::AlignLeft | Qt::AlignVCenter, t.subtitle);
    p.setFont(makeFont(t.families, 12, QFont::Normal));
    p.setPen(soft);
    p.drawText(QRectF(136, 208, 256, 32), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               t.tagline);
    p.setFont(makeFont(t.families, 11, QFont::Normal));
    p.drawText(QRectF(282, 250, 110, 22), Qt::AlignRight | Qt::AlignVCenter, t.version);

    // A light rim inside the whole outline.
    QPainterPath outline = board.united(arm).united(hingePath());
    p.setClipPath(outline);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x9d, 0xb4, 0xe0), 4));
    p.drawPath(board);
    p.setPen(QPen(QColor(0x40, 0x4a, 0x60), 4));
    p.drawPath(arm);
}

QImage drawSplash(const Texts &t)
{
    // The art is drawn on its own; the outline then decides, pixel by pixel
    // and without smoothing, what is art and what is the key grey, so no
    // blended edge pixel comes near the key.
    QImage art(kWidth, kHeight, QImage::Format_RGB32);
    art.fill(QColor(0x16, 0x1c, 0x2c));
    {
        QPainter p(&art);
        drawArt(p, t);
    }
    QImage shape(kWidth, kHeight, QImage::Format_RGB32);
    shape.fill(Qt::black);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(boardPath().united(armPath()).united(hingePath()));
    }
    QImage out(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        const QRgb *a = reinterpret_cast<const QRgb *>(art.constScanLine(y));
        const QRgb *s = reinterpret_cast<const QRgb *>(shape.constScanLine(y));
        QRgb *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            if (qRed(s[x]) < 128)
                o[x] = kKey;
            else if ((a[x] | 0xff000000u) == kKey)
                o[x] = qRgb(129, 128, 128); // art that happens to hit the key stays solid
            else
                o[x] = a[x] | 0xff000000u;
        }
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QStringList latin = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                               QStringLiteral("Arial")};
    const QStringList chinese = {QStringLiteral("Noto Sans CJK SC"),
                                 QStringLiteral("Microsoft YaHei"), QStringLiteral("DejaVu Sans")};
    const Texts pictures[] = {
        {QStringLiteral("splash-en.bmp"), QStringLiteral("Taviro"),
         QStringLiteral("Video Converter"),
         QStringLiteral("Video and audio between all popular formats, in batches."),
         QStringLiteral("Version 1.0"), latin},
        {QStringLiteral("splash-gb.bmp"), QStringLiteral("Taviro"),
         QStringLiteral("视频转换器"), QStringLiteral("常见视频、音频格式之间的批量转换。"),
         QStringLiteral("版本 1.0"), chinese},
    };
    for (const Texts &t : pictures) {
        const QString path = folder.filePath(t.fileName);
        if (!drawSplash(t).save(path, "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
