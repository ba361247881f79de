#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class FakeState;

// The pictures of the catalogue's games, as the service's picture host serves
// them: "/demo-assets/icons/<id>.jpg" (256×256) and "/demo-assets/bgs/<id>.jpg"
// (1200×620), JPEG drawn by GameArtPainter on first request and kept.
class FakeDemoPictures
{
public:
    static constexpr int iconSize = 256;
    static constexpr int backgroundWidth = 1200;
    static constexpr int backgroundHeight = 620;

    static bool isPicturePath(const QString &path);
    static QString iconPath(int gameId);
    static QString backgroundPath(int gameId);

    // The JPEG at path for a game the state knows; empty for anything else.
    QByteArray jpeg(const QString &path, const FakeState &state);

private:
    QHash<QString, QByteArray> m_drawn; // path -> JPEG
};
