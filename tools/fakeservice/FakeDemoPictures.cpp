/*
 * Draws the JPEG icons and backgrounds of the state's games and builds the paths they are served
 * under. iconPath() and backgroundPath() write the form that the pattern in jpeg() reads back, so
 * they must change together. jpeg() looks in m_drawn before it checks, draws and encodes a
 * picture.
 */
#include "FakeDemoPictures.h"

#include "assetmaker/GameArtPainter.h"
#include "fakeservice/FakeState.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

namespace {

const QString pictureRoot = QStringLiteral("/demo-assets/");

bool isKnownGame(const QString &gameId, const FakeState &state)
{
    for (const FakeGame &game : state.games) {
        // Going through QVariant lets a numeric id and a text id both compare as text, so "007"
        // does not match 7.
        if (game.record.value(QStringLiteral("id")).toVariant().toString() == gameId)
            return true;
    }
    return false;
}

QByteArray encoded(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "JPG", quality) ? bytes : QByteArray();
}

} // namespace

bool FakeDemoPictures::isPicturePath(const QString &path)
{
    return path.startsWith(pictureRoot);
}

QString FakeDemoPictures::iconPath(int gameId)
{
    return pictureRoot + QStringLiteral("icons/%1.jpg").arg(gameId);
}

QString FakeDemoPictures::backgroundPath(int gameId)
{
    return pictureRoot + QStringLiteral("bgs/%1.jpg").arg(gameId);
}

QByteArray FakeDemoPictures::jpeg(const QString &path, const FakeState &state)
{
    if (const auto drawn = m_drawn.constFind(path); drawn != m_drawn.constEnd())
        return *drawn;

    // Nine digits at most keep the id within int.
    static const QRegularExpression pattern(
        QLatin1Char('^') + QRegularExpression::escape(pictureRoot) + QStringLiteral("(icons|bgs)/(\\d{1,9})\\.jpg$"));
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch() || !isKnownGame(match.captured(2), state))
        return {};

    // The hue the client gives the game's letter tile, so that both look alike.
    const int gameId = match.captured(2).toInt();
    // Id 12 gives 444 % 360 = 84. The 64-bit product cannot overflow for nine digits.
    const GameArtPainter painter(match.captured(2), int(qint64(gameId) * 37 % 360));
    const QByteArray bytes = match.captured(1) == QLatin1String("icons")
        ? encoded(painter.icon(iconSize), 90)
        : encoded(painter.background(backgroundWidth, backgroundHeight), 85);
    // A failed encoding is not kept, so the next request tries again.
    if (!bytes.isEmpty())
        m_drawn.insert(path, bytes);
    return bytes;
}
