// Draws the program's own artwork: a rounded tile with a swept arrow of light,
// and an abstract icon and backdrop for each built-in game.
// Usage: vessin-assetmaker <assets folder>
#include "assetmaker/GameArtPainter.h"
#include "IconFileWriter.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

// Drawn in a space of 256 by 256 units scaled to the wanted size, so the coordinates below hold
// for each size. At 16 pixels the scale is 0.0625 and the tile is 15 pixels wide.
QImage drawEmblem(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the area outside the rounded tile is never painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 256.0, size / 256.0);

    QLinearGradient tile(0, 0, 256, 256);
    tile.setColorAt(0.0, QColor(0x12, 0x1a, 0x3a));
    tile.setColorAt(1.0, QColor(0x1d, 0x0f, 0x3f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 56, 56);

    // Painted over the same rounded rectangle as the tile, so the light cannot spill into the
    // transparent corners.
    QRadialGradient glow(QPointF(176, 80), 150);
    glow.setColorAt(0.0, QColor(0x3d, 0xe8, 0xff, 150));
    glow.setColorAt(1.0, QColor(0x3d, 0xe8, 0xff, 0));
    painter.setBrush(glow);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 56, 56);

    QPainterPath sweep;
    sweep.moveTo(56, 70);
    sweep.lineTo(104, 70);
    sweep.lineTo(132, 150);
    sweep.lineTo(170, 56);
    sweep.lineTo(206, 56);
    sweep.lineTo(146, 196);
    sweep.lineTo(118, 196);
    sweep.closeSubpath();
    QLinearGradient stroke(56, 56, 206, 196);
    stroke.setColorAt(0.0, QColor(0x5a, 0xf0, 0xff));
    stroke.setColorAt(1.0, QColor(0xa0, 0x6b, 0xff));
    painter.setBrush(stroke);
    painter.drawPath(sweep);
    painter.end();
    return image;
}

struct BuiltInGame
{
    // Both the file name and the seed of the artwork, so changing it also changes the pictures.
    const char *id;
    // Base hue in degrees, 0 to 359.
    int hue;
};

// The games whose pictures ship with the program, each with its own colour.
const BuiltInGame builtInGames[] = {
    {"apex", 8},   {"cs2", 32},  {"dnf", 280}, {"jx3", 170}, {"la", 200}, {"lol", 215},
    {"pubg", 45},  {"taris", 300}, {"val", 350}, {"wow", 230}, {"yj", 140}, {"ys", 190},
};

bool writeGamePictures(const QDir &assets)
{
    // mkpath also succeeds when the folder is already there, so the tool can run again over its
    // own output.
    if (!assets.mkpath("icons") || !assets.mkpath("bgs"))
        return false;
    for (const BuiltInGame &game : builtInGames) {
        const QString id = QString::fromLatin1(game.id);
        const GameArtPainter painter(id, game.hue);
        // Stops at the first picture that cannot be written; those saved before it stay.
        if (!painter.icon(256).save(assets.filePath("icons/" + id + ".jpg"), "JPG", 90)
            || !painter.background(1200, 620).save(assets.filePath("bgs/" + id + ".jpg"), "JPG", 85)) {
            std::fprintf(stderr, "cannot write the pictures of %s\n", game.id);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Built before the arguments are counted because Qt removes the options it knows, such as
    // -platform, from argc and argv.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vessin-assetmaker <assets folder>\n");
        return 2;
    }
    const QDir assets(QString::fromLocal8Bit(argv[1]));
    QList<QImage> icons;
    // Each size is drawn afresh rather than shrunk from a large one, then converted from
    // premultiplied to plain alpha for the icon file.
    for (int size : {16, 20, 24, 32, 40, 48, 64, 128, 256})
        icons.append(drawEmblem(size).convertToFormat(QImage::Format_ARGB32));
    // The assets folder has to exist by now: only its subfolders are created, and that happens
    // later in writeGamePictures.
    if (!IconFileWriter::write(assets.filePath("app.ico"), icons)) {
        std::fprintf(stderr, "cannot write app.ico\n");
        return 1;
    }
    if (!drawEmblem(512).save(assets.filePath("logo.png"))) {
        std::fprintf(stderr, "cannot write logo.png\n");
        return 1;
    }
    return writeGamePictures(assets) ? 0 : 1;
}
