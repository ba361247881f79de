#pragma once

#include <QImage>
#include <QString>

// Abstract artwork for the built-in games: a square icon and a wide backdrop
// per game id, drawn from shapes and gradients in the game's own colours. The
// same id always gives the same pictures.
class GameArtPainter
{
public:
    GameArtPainter(const QString &gameId, int hue);

    QImage icon(int size) const;
    QImage background(int width, int height) const;

private:
    QColor tone(int hueShift, int saturation, int lightness, int alpha = 255) const;
    quint32 seed(quint32 salt) const;

    QString m_gameId;
    int m_hue;
};
