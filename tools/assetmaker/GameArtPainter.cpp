/*
 * Paints an icon and a backdrop from layered gradients and shapes, both derived from a game id and
 * a base hue. Each picture starts its own random generator from seed() with its own salt, so the
 * two can be drawn in either order or repeatedly without affecting each other. Within a picture
 * the random draws form one sequence: adding, removing or moving one changes what is drawn after
 * it. Apart from some white light, colours come from tone(), which keeps a picture close to the
 * game's hue.
 */
#include "GameArtPainter.h"

#include <QCryptographicHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>

GameArtPainter::GameArtPainter(const QString &gameId, int hue)
    : m_gameId(gameId)
    , m_hue(hue)
{
}

// Hue shifts may be negative or pass a full turn, while fromHsl wants 0 to 359. The remainder of a
// negative number is negative in C++, hence the added 360: hue 8 shifted by -30 gives -22 and then
// 338, and 350 shifted by 40 gives 30.
QColor GameArtPainter::tone(int hueShift, int saturation, int lightness, int alpha) const
{
    return QColor::fromHsl(((m_hue + hueShift) % 360 + 360) % 360, saturation, lightness, alpha);
}

// Takes the first four bytes of a digest as one number, highest byte first. qHash would not do, as
// its result may differ between Qt versions or runs. The salt's product wraps within 32 bits,
// which is harmless because it only has to separate the pictures of one id.
quint32 GameArtPainter::seed(quint32 salt) const
{
    const QByteArray digest = QCryptographicHash::hash(m_gameId.toUtf8(), QCryptographicHash::Sha256);
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(digest.at(i));
    return value ^ (salt * 2654435761u);
}

// A square emblem: a deep gradient tile, soft orbs, a rotated polygon of light
// with an inner ring, and a glow at its centre.
QImage GameArtPainter::icon(int size) const
{
    QImage image(size, size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 256.0, size / 256.0);
    QRandomGenerator random(seed(1));

    QLinearGradient ground(0, 0, 256, 256);
    ground.setColorAt(0.0, tone(0, 170, 120));
    ground.setColorAt(1.0, tone(40, 150, 38));
    // Covers the whole canvas, so the image needs no fill beforehand.
    painter.fillRect(QRectF(0, 0, 256, 256), ground);

    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        const QPointF centre(random.bounded(256), random.bounded(256));
        // A radius of 30 to 99 units; orbs near the border are simply cut off.
        const qreal radius = 30 + random.bounded(70);
        QRadialGradient orb(centre, radius);
        orb.setColorAt(0.0, tone(random.bounded(-40, 40), 200, 170, 110));
        // The outer stop has no opacity, so an orb fades out instead of ending in a visible edge.
        orb.setColorAt(1.0, tone(0, 200, 170, 0));
        painter.setBrush(orb);
        painter.drawEllipse(centre, radius, radius);
    }

    // Three to six corners.
    const int corners = 3 + random.bounded(4);
    const qreal turn = random.bounded(360);
    QPainterPath polygon;
    // Runs one step past the last corner to come back to the first and close the outline. With
    // three corners the points lie at turn, turn + 120, + 240 and + 360 degrees.
    for (int i = 0; i <= corners; ++i) {
        const qreal angle = qDegreesToRadians(turn + 360.0 * i / corners);
        const QPointF point(128 + 78 * qCos(angle), 128 + 78 * qSin(angle));
        i == 0 ? polygon.moveTo(point) : polygon.lineTo(point);
    }
    QLinearGradient edge(40, 40, 216, 216);
    edge.setColorAt(0.0, tone(-30, 230, 200));
    edge.setColorAt(1.0, tone(60, 220, 150));
    painter.setBrush(tone(10, 180, 60, 120));
    painter.setPen(QPen(QBrush(edge), 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(polygon);

    painter.setPen(QPen(tone(-20, 200, 225, 200), 6));
    painter.setBrush(Qt::NoBrush);
    // With a pen 6 units wide the ring covers radii 31 to 37, leaving a narrow gap around the core
    // of radius 28.
    painter.drawEllipse(QPointF(128, 128), 34, 34);

    QRadialGradient core(QPointF(128, 128), 28);
    core.setColorAt(0.0, QColor(255, 255, 255, 230));
    core.setColorAt(1.0, tone(0, 230, 200, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(core);
    painter.drawEllipse(QPointF(128, 128), 28, 28);
    painter.end();
    return image;
}

// A wide backdrop: a dusky sky, a large glow, scattered points of light, light
// streaks and layered ridges that darken towards the bottom.
QImage GameArtPainter::background(int width, int height) const
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(seed(2));

    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0.0, tone(30, 120, 34));
    sky.setColorAt(0.55, tone(0, 150, 90));
    sky.setColorAt(1.0, tone(-20, 140, 30));
    painter.fillRect(image.rect(), sky);

    painter.setPen(Qt::NoPen);
    // Between 20 and 80 percent of the width and 25 and 45 percent of the height; at 1200 by 620
    // that is x from 240 to 960 and y from 155 to 279.
    const QPointF sun(width * (0.2 + 0.6 * random.generateDouble()), height * (0.25 + 0.2 * random.generateDouble()));
    QRadialGradient glow(sun, height * 0.6);
    glow.setColorAt(0.0, tone(-30, 230, 200, 220));
    glow.setColorAt(0.25, tone(-10, 210, 150, 120));
    glow.setColorAt(1.0, tone(0, 200, 120, 0));
    painter.setBrush(glow);
    // Beyond its radius a gradient continues with its last colour, here fully transparent, so the
    // rest of the sky is unchanged.
    painter.drawRect(image.rect());

    for (int i = 0; i < 140; ++i) {
        // Kept to the upper 60 percent; the ridges painted later hide the points that fall behind
        // them.
        const QPointF point(random.bounded(width), random.bounded(height * 0.6));
        const qreal radius = 0.6 + 1.8 * random.generateDouble();
        painter.setBrush(QColor(255, 255, 255, 60 + random.bounded(150)));
        painter.drawEllipse(point, radius, radius);
    }

    for (int i = 0; i < 4; ++i) {
        const qreal x = random.bounded(width);
        // The gradient follows the slant of the band, half the height to the right from top to
        // bottom, and is brightest midway.
        QLinearGradient streak(x, 0, x + height * 0.5, height);
        streak.setColorAt(0.0, tone(40, 220, 210, 0));
        streak.setColorAt(0.5, tone(40, 220, 210, 50));
        streak.setColorAt(1.0, tone(40, 220, 210, 0));
        painter.setBrush(streak);
        QPolygonF band;
        const qreal thickness = 18 + random.bounded(40);
        band << QPointF(x, 0) << QPointF(x + thickness, 0) << QPointF(x + thickness + height * 0.5, height)
             << QPointF(x + height * 0.5, height);
        painter.drawPolygon(band);
    }

    const int ridges = 4;
    // Painted from back to front, so each nearer ridge covers the one behind. Their base lines lie
    // at 0.52, 0.64, 0.76 and 0.88 of the height, and the waves get flatter as they come closer.
    for (int layer = 0; layer < ridges; ++layer) {
        const qreal base = height * (0.52 + 0.12 * layer);
        const qreal amplitude = height * (0.10 - 0.015 * layer);
        const qreal phase = random.generateDouble() * 2 * M_PI;
        const qreal frequency = 1.5 + layer + random.generateDouble() * 2;
        QPainterPath ridge;
        ridge.moveTo(0, height);
        // A point every 8 pixels is enough for these slow waves. At a width of 1200 the last one
        // falls exactly on the right edge.
        for (int x = 0; x <= width; x += 8) {
            const qreal t = qreal(x) / width;
            const qreal y = base - amplitude * (qSin(t * frequency * M_PI + phase) + 0.4 * qSin(t * frequency * 3.1 * M_PI + phase * 2));
            ridge.lineTo(x, y);
        }
        ridge.lineTo(width, height);
        ridge.closeSubpath();
        QLinearGradient fill(0, base - amplitude, 0, height);
        // The crest's lightness falls from 70 for the farthest ridge to 34 for the nearest.
        fill.setColorAt(0.0, tone(20 + 15 * layer, 130, 70 - 12 * layer));
        fill.setColorAt(1.0, tone(20 + 15 * layer, 120, 20));
        painter.setBrush(fill);
        painter.drawPath(ridge);
    }
    painter.end();
    return image;
}
