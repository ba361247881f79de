// The fonts the views name, and the default font, draw Han text with the
// Simplified Chinese face whatever the locale: ctest runs this file under
// C.UTF-8 and under en_US.UTF-8, where fontconfig alone picks the Japanese
// face. Characters such as 门, 骨, 直 and 默 have other forms there.

#include "platform/FontPreparation.h"

#include <QtTest>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>

namespace {

const QString kChineseFace = QStringLiteral("Noto Sans CJK SC");
const QString kJapaneseFace = QStringLiteral("Noto Sans CJK JP");
const QString kSample = QStringLiteral("门骨直默");

QImage rendered(QFont font, int weight)
{
    font.setPixelSize(40);
    font.setWeight(QFont::Weight(weight));
    QImage image(240, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setFont(font);
    painter.drawText(QPointF(4, 48), kSample);
    return image;
}

QFont faceDrawnDirectly(const QString &family)
{
    QFont font(family);
    // No substitution or fallback may stand in for the face itself.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

} // namespace

class FontFamiliesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hanTextTakesTheSimplifiedChineseFace_data();
    void hanTextTakesTheSimplifiedChineseFace();
};

void FontFamiliesTest::initTestCase()
{
    qInfo("locale %s (LC_ALL=%s)", qPrintable(QLocale::system().name()), qgetenv("LC_ALL").constData());
    QVERIFY2(QFontDatabase::hasFamily(kChineseFace), "fonts-noto-cjk is installed by scripts/setup");
    QVERIFY(QFontDatabase::hasFamily(kJapaneseFace));
    // The comparison can tell the two faces apart.
    QVERIFY(rendered(faceDrawnDirectly(kChineseFace), 400) != rendered(faceDrawnDirectly(kJapaneseFace), 400));
    // As the program starts: the database read on a thread of its own, the
    // families mapped on this one.
    FontPreparation fonts;
    fonts.finish();
}

void FontFamiliesTest::hanTextTakesTheSimplifiedChineseFace_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");

    QTest::newRow("Microsoft YaHei UI") << QStringLiteral("Microsoft YaHei UI") << 400;
    QTest::newRow("Microsoft YaHei UI, weight 590") << QStringLiteral("Microsoft YaHei UI") << 590;
    QTest::newRow("Segoe UI") << QStringLiteral("Segoe UI") << 400;
    // Most texts name no family and take the application's default font.
    QTest::newRow("default font") << QString() << 400;
    QTest::newRow("default font, weight 590") << QString() << 590;
}

void FontFamiliesTest::hanTextTakesTheSimplifiedChineseFace()
{
    QFETCH(QString, family);
    QFETCH(int, weight);

    const QFont font = family.isEmpty() ? QGuiApplication::font() : QFont(family);
    const QImage drawn = rendered(font, weight);
    QVERIFY2(drawn != rendered(faceDrawnDirectly(kJapaneseFace), weight), "drawn with the Japanese face");
    QVERIFY2(drawn == rendered(faceDrawnDirectly(kChineseFace), weight), "not drawn with the Simplified Chinese face");
}

QTEST_MAIN(FontFamiliesTest)
#include "tst_fontfamilies.moc"
