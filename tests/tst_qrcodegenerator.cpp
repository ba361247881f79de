/*
 * Checks the PNG data URLs of the QR code generator from the outside, by decoding the picture
 * again. One path hands the saved picture to the external program zbarimg and compares the text it
 * reads; another measures pixels; a third samples the picture into a module matrix, rebuilds it
 * under the seven other masks and compares penalty scores. Symbol sizes, mask rules and format
 * bits are computed here independently, so a mistake in the generator is not mirrored in the
 * expected values. The reader path depends on initTestCase, which Qt Test runs first, for the
 * program's location and a usable temporary directory.
 */
#include "clients/QrCodeGenerator.h"
#include "support/TestEnvironment.h"

#include <QtTest>

#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <array>
#include <functional>

namespace {

const QString kPrefix = QStringLiteral("data:image/png;base64,");

// Gives a null image for a wrong prefix, for broken base64 and for data that is no PNG. The empty
// string returned for a too long text fails at the prefix, so callers check isNull() before they
// use pixels.
QImage imageOf(const QString &dataUrl)
{
    if (!dataUrl.startsWith(kPrefix))
        return {};
    // The default decoding skips invalid characters; the abort option turns a damaged URL into a
    // failure instead.
    const auto decoded = QByteArray::fromBase64Encoding(dataUrl.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    QImage image;
    image.loadFromData(*decoded, "PNG");
    return image;
}

// A text of exactly n UTF-8 bytes that looks like a payment URL.
QString textOfLength(int n)
{
    const QString base = QStringLiteral("weixin://wxpay/bizpayurl?pr=");
    QString text = base.left(n);
    for (int i = text.size(); i < n; ++i)
        text.append(QLatin1Char("AbCdEf0123456789xyz"[i % 19]));
    return text;
}

// The limits are the byte capacities of versions 1 to 5 at level L, and the side is 17 + 4 *
// version: 33 bytes need version 3, so 29 modules. Anything above 78 gives 37, so the result holds
// only up to 106 bytes.
int modulesForLength(int n)
{
    if (n <= 17)
        return 21;
    if (n <= 32)
        return 25;
    if (n <= 53)
        return 29;
    if (n <= 78)
        return 33;
    return 37;
}

// Module colours (1 dark) read back from the picture at each module's centre.
using Matrix = std::vector<std::vector<int>>;

// The quiet zone is given in modules and the scale in pixels per module. With quiet 4 and scale 5,
// module 0 covers pixels 20 to 24 and is sampled at 22. The matrix is indexed row first, while
// pixel() takes x, the column, first.
Matrix modulesOf(const QImage &image, int size, int quiet, int scale)
{
    Matrix matrix(std::size_t(size), std::vector<int>(std::size_t(size), 0));
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const QRgb pixel = image.pixel((quiet + column) * scale + scale / 2, (quiet + row) * scale + scale / 2);
            matrix[std::size_t(row)][std::size_t(column)] = qGray(pixel) < 128 ? 1 : 0;
        }
    }
    return matrix;
}

// The modules that data placement skips: finders with separators and format areas,
// timing lines, the alignment pattern and the dark module.
bool isFunctionModule(int size, int row, int column)
{
    const int version = (size - 17) / 4;
    if (row <= 8 && column <= 8)
        return true;
    if (row <= 8 && column >= size - 8)
        return true;
    if (row >= size - 8 && column <= 8)
        return true;
    if (row == 6 || column == 6)
        return true;
    if (version >= 2) {
        // Versions 2 to 6 have a single alignment pattern, centred 7 modules from the far edges:
        // version 2 gives 18 in a symbol of 25. Larger versions have more patterns and would need
        // more cases here.
        const int centre = 4 * version + 10;
        if (std::abs(row - centre) <= 2 && std::abs(column - centre) <= 2)
            return true;
    }
    return false;
}

// True means the mask inverts the module. The case numbers must match the mask numbers stored in
// the format bits, because the mask read from the picture is passed in directly. For mask 4, row 2
// and column 3 give 1 + 1 = 2, which is even, so that module is inverted.
bool maskCondition(int mask, int row, int column)
{
    switch (mask) {
    case 0: return (row + column) % 2 == 0;
    case 1: return row % 2 == 0;
    case 2: return column % 3 == 0;
    case 3: return (row + column) % 3 == 0;
    case 4: return (row / 2 + column / 3) % 2 == 0;
    case 5: return (row * column) % 2 + (row * column) % 3 == 0;
    case 6: return ((row * column) % 2 + (row * column) % 3) % 2 == 0;
    default: return ((row + column) % 2 + (row * column) % 3) % 2 == 0;
    }
}

// Appends the ten BCH check bits to the five data bits and applies the fixed format mask. For mask
// 0 the data is 8, the remainder 0x3D6 and the joined value 0x23D6, which becomes 0x77C4 after the
// XOR.
int formatBitsFor(int mask)
{
    const int data = (1 << 3) | mask; // level L
    int remainder = data;
    for (int i = 0; i < 10; ++i)
        remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537);
    return ((data << 10) | remainder) ^ 0x5412;
}

// (row, column) of format bit i in each copy.
std::array<QPoint, 2> formatPositions(int size, int i)
{
    // The first copy runs around the top left finder. Bit 6 sits in row 7 and bit 8 in column 7,
    // because row 6 and column 6 belong to the timing lines.
    QPoint first;
    if (i <= 5)
        first = {i, 8};
    else if (i == 6)
        first = {7, 8};
    else if (i == 7)
        first = {8, 8};
    else if (i == 8)
        first = {8, 7};
    else
        first = {8, 14 - i};
    // The second copy is split between the top right and bottom left finders. At size 21, bit 7 is
    // at column 13 and bit 8 at row 14, which leaves the dark module at row 13 untouched.
    const QPoint second = i < 8 ? QPoint(8, size - 1 - i) : QPoint(size - 15 + i, 8);
    return {first, second}; // QPoint(x = row, y = column) here
}

int readFormatBits(const Matrix &m, int copy)
{
    const int size = int(m.size());
    int bits = 0;
    for (int i = 0; i < 15; ++i) {
        const QPoint p = formatPositions(size, i)[std::size_t(copy)];
        bits |= m[std::size_t(p.x())][std::size_t(p.y())] << i;
    }
    return bits;
}

// Removes one mask and applies another in a single step: a module changes only where the two
// conditions differ. The matrix is taken by value, so the caller's copy keeps the mask it was read
// with.
Matrix withMask(Matrix m, int fromMask, int toMask)
{
    const int size = int(m.size());
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            if (!isFunctionModule(size, row, column)
                && maskCondition(fromMask, row, column) != maskCondition(toMask, row, column))
                m[std::size_t(row)][std::size_t(column)] ^= 1;
        }
    }
    // Both copies are rewritten because format modules take part in the penalty too; leaving the
    // old bits would score a symbol that cannot occur.
    const int bits = formatBitsFor(toMask);
    for (int i = 0; i < 15; ++i) {
        for (const QPoint &p : formatPositions(size, i))
            m[std::size_t(p.x())][std::size_t(p.y())] = (bits >> i) & 1;
    }
    return m;
}

// Scores each inner module by how many of its eight neighbours share its colour. Six equal
// neighbours add 4, seven add 5 and eight add 6; five or fewer add nothing. Edge modules count as
// neighbours but are never centres themselves.
int neighbourPenalty(const Matrix &m)
{
    const int size = int(m.size());
    int penalty = 0;
    for (int row = 1; row < size - 1; ++row) {
        for (int column = 1; column < size - 1; ++column) {
            int equal = 0;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    if ((dr || dc) && m[std::size_t(row + dr)][std::size_t(column + dc)] == m[std::size_t(row)][std::size_t(column)])
                        ++equal;
            if (equal > 5)
                penalty += equal - 2;
        }
    }
    return penalty;
}

} // namespace

class QrCodeGeneratorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsBackWithAReader_data();
    void readsBackWithAReader();
    void pictureSizes_data();
    void pictureSizes();
    void tooLongTextGivesEmptyString_data();
    void tooLongTextGivesEmptyString();
    void maskIsTheLowestNeighbourPenalty_data();
    void maskIsTheLowestNeighbourPenalty();
    void deterministic();
    void callableFromQmlWithOneToThreeArguments();

private:
    QString readSymbol(const QString &dataUrl);

    QString m_zbarimg;
    QTemporaryDir m_dir;
    // Grows across all rows, so each picture gets a file name of its own in the shared directory.
    int m_fileCounter = 0;
};

void QrCodeGeneratorTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Stays empty when the program is not found; that skips the reader test alone, and the others
    // still run.
    m_zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
}

// Decodes the picture with zbarimg (a child process) and returns the symbol's bytes as UTF-8.
QString QrCodeGeneratorTest::readSymbol(const QString &dataUrl)
{
    const QImage image = imageOf(dataUrl);
    const QString path = m_dir.filePath(QStringLiteral("qr%1.png").arg(++m_fileCounter));
    // Failures come back as text in angle brackets, so the caller's comparison fails and shows the
    // cause.
    if (image.isNull() || !image.save(path, "PNG"))
        return QStringLiteral("<no picture>");

    QProcess zbar;
    zbar.start(m_zbarimg, {"--raw", "-q", "--nodbus", "-Sbinary", path});
    if (!zbar.waitForFinished(30000) || zbar.exitStatus() != QProcess::NormalExit || zbar.exitCode() != 0)
        return QStringLiteral("<unreadable: exit %1 %2>").arg(zbar.exitCode()).arg(QString::fromLocal8Bit(zbar.readAllStandardError()));
    QByteArray output = zbar.readAllStandardOutput();
    // Drops one closing newline at most, so a text under test must not end in a newline itself.
    if (output.endsWith('\n'))
        output.chop(1);
    return QString::fromUtf8(output);
}

void QrCodeGeneratorTest::readsBackWithAReader_data()
{
    QTest::addColumn<QString>("text");

    // The lengths lie on both sides of each capacity limit, 17/18, 32/33, 53/54 and 78/79, and end
    // at the largest accepted length.
    for (const int n : {1, 17, 18, 32, 33, 53, 54, 78, 79, 106})
        QTest::addRow("%d bytes", n) << textOfLength(n);
    QTest::newRow("payment url") << QStringLiteral("weixin://wxpay/bizpayurl?pr=AbCdEf123");
    QTest::newRow("utf-8") << QStringLiteral("会员支付 · 订单 Nº 42 ✓");
    QTest::newRow("35 Chinese characters (105 bytes)") << QString(35, QChar(0x4E2D));
    QTest::newRow("punctuation and Latin-1") << QStringLiteral("é%&<>\"' \t~^`{|}");
}

void QrCodeGeneratorTest::readsBackWithAReader()
{
    if (m_zbarimg.isEmpty())
        QSKIP("zbarimg (zbar-tools) is not installed");
    QFETCH(QString, text);

    QrCodeGenerator generator;
    const QString url = generator.toDataUrl(text, 260, 4);
    QVERIFY(url.startsWith(kPrefix));
    QCOMPARE(readSymbol(url), text);

    // The default size reads back as well.
    QCOMPARE(readSymbol(generator.toDataUrl(text)), text);
}

void QrCodeGeneratorTest::pictureSizes_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("quietZone");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("side");

    // The expected scale is the pixel size divided by modules plus both quiet zones, rounded down
    // but at least 1. For 17 bytes that is 240 / (21 + 8) = 8, so the side is 8 * 29 = 232 rather
    // than 240.
    QTest::newRow("defaults, 17 bytes") << 17 << 240 << 4 << 8 << 232;
    QTest::newRow("defaults, empty text") << 0 << 240 << 4 << 8 << 232;
    QTest::newRow("defaults, 18 bytes") << 18 << 240 << 4 << 7 << 231;
    QTest::newRow("defaults, 106 bytes") << 106 << 240 << 4 << 5 << 225;
    QTest::newRow("dialog, 33 bytes") << 33 << 260 << 4 << 7 << 259;
    QTest::newRow("dialog, 53 bytes") << 53 << 260 << 4 << 7 << 259;
    QTest::newRow("dialog, 54 bytes") << 54 << 260 << 4 << 6 << 246;
    QTest::newRow("pixel size raised to 120") << 17 << 50 << 4 << 4 << 116;
    QTest::newRow("negative pixel size") << 17 << -1 << 4 << 4 << 116;
    QTest::newRow("quiet zone raised to 2") << 17 << 240 << 0 << 9 << 225;
    QTest::newRow("negative quiet zone") << 17 << 240 << -7 << 9 << 225;
    // Here 21 + 120 = 141 modules do not fit into 120 pixels, so the scale stops at 1 and the
    // picture grows.
    QTest::newRow("wide quiet zone: scale 1, larger than asked") << 17 << 120 << 60 << 1 << 141;
}

void QrCodeGeneratorTest::pictureSizes()
{
    QFETCH(int, bytes);
    QFETCH(int, pixelSize);
    QFETCH(int, quietZone);
    QFETCH(int, scale);
    QFETCH(int, side);

    QrCodeGenerator generator;
    const QImage image = imageOf(generator.toDataUrl(textOfLength(bytes), pixelSize, quietZone));
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(side, side));

    // White quiet zone, dark finder corner, and nothing but black and white.
    const int quiet = side / scale - modulesForLength(bytes);
    // The margin is derived from the picture, so rows with a raised quiet zone work too: 225 / 9 -
    // 21 = 4, which is 2 modules on each side. An odd total could not be centred.
    QCOMPARE(quiet % 2, 0);
    const int q = quiet / 2;
    QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(q * scale - 1, q * scale - 1), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(q * scale, q * scale), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(side - 1, side - 1), qRgb(255, 255, 255));
    for (int y = 0; y < side; y += 3)
        for (int x = 0; x < side; x += 3)
            QVERIFY(image.pixel(x, y) == qRgb(0, 0, 0) || image.pixel(x, y) == qRgb(255, 255, 255));
}

void QrCodeGeneratorTest::tooLongTextGivesEmptyString_data()
{
    QTest::addColumn<QString>("text");
    // One byte above the limit of 106. The next row shows that UTF-8 bytes count, not characters.
    QTest::newRow("107 bytes") << textOfLength(107);
    QTest::newRow("36 Chinese characters (108 bytes)") << QString(36, QChar(0x4E2D));
    QTest::newRow("400 bytes") << textOfLength(400);
}

void QrCodeGeneratorTest::tooLongTextGivesEmptyString()
{
    QFETCH(QString, text);
    QrCodeGenerator generator;
    const QString url = generator.toDataUrl(text, 260, 4);
    QVERIFY(url.isEmpty());
    QVERIFY(generator.toDataUrl(text).isEmpty());
}

void QrCodeGeneratorTest::maskIsTheLowestNeighbourPenalty_data()
{
    QTest::addColumn<QString>("text");
    for (const int n : {0, 5, 17, 25, 40, 60, 90, 106})
        QTest::addRow("%d bytes", n) << textOfLength(n);
    // Six base 36 digits with leading zeros keep each text at 34 bytes and so at 29 modules; i = 1
    // ends in "00063z".
    const auto orderUrl = [](int i) {
        return QStringLiteral("weixin://wxpay/bizpayurl?pr=%1").arg(i * 7919, 6, 36, QLatin1Char('0'));
    };
    for (int i = 0; i < 24; ++i)
        QTest::addRow("order %d", i) << orderUrl(i);
    // Texts where a lower mask scores the same as the best one: the lower mask must win.
    for (const int i : {392, 455, 536, 1712})
        QTest::addRow("tie, order %d", i) << orderUrl(i);
}

// Every other mask's candidate is rebuilt from the picture (data modules re-masked, format
// bits rewritten); the chosen one must score lowest, and lower masks must score higher.
void QrCodeGeneratorTest::maskIsTheLowestNeighbourPenalty()
{
    QFETCH(QString, text);
    QrCodeGenerator generator;
    const QImage image = imageOf(generator.toDataUrl(text, 240, 4));
    const int size = modulesForLength(int(text.toUtf8().size()));
    // The 8 is the quiet zone of 4 modules on both sides; 34 bytes give 222 / 37 = 6.
    const int scale = image.width() / (size + 8);
    const Matrix matrix = modulesOf(image, size, 4, scale);

    const int format = readFormatBits(matrix, 0);
    QCOMPARE(readFormatBits(matrix, 1), format);
    // After the XOR the mask is in bits 10 to 12 and the level in bits 13 and 14. 0x77C4 becomes
    // 0x23D6, which yields mask 0 and level value 1.
    const int mask = ((format ^ 0x5412) >> 10) & 7;
    QCOMPARE((format ^ 0x5412) >> 13, 1); // level L
    QCOMPARE(format, formatBitsFor(mask));
    QCOMPARE(matrix[std::size_t(size - 8)][8], 1); // the dark module

    const int chosen = neighbourPenalty(matrix);
    for (int other = 0; other < 8; ++other) {
        if (other == mask)
            continue;
        const int penalty = neighbourPenalty(withMask(matrix, mask, other));
        // A tie with a lower mask is an error, since that mask should have been chosen; a tie with
        // a higher one is allowed.
        if (other < mask)
            QVERIFY2(penalty > chosen, qPrintable(QStringLiteral("mask %1 scores %2, chosen mask %3 scores %4")
                                                      .arg(other).arg(penalty).arg(mask).arg(chosen)));
        else
            QVERIFY2(penalty >= chosen, qPrintable(QStringLiteral("mask %1 scores %2, chosen mask %3 scores %4")
                                                       .arg(other).arg(penalty).arg(mask).arg(chosen)));
    }
}

// Uses two separate objects, so a result that depended on per-object state such as an address
// would show up.
void QrCodeGeneratorTest::deterministic()
{
    QrCodeGenerator first;
    QrCodeGenerator second;
    const QString text = QStringLiteral("weixin://wxpay/bizpayurl?pr=AbCdEf123");
    QCOMPARE(first.toDataUrl(text, 260, 4), second.toDataUrl(text, 260, 4));
}

void QrCodeGeneratorTest::callableFromQmlWithOneToThreeArguments()
{
    QrCodeGenerator generator;
    QQmlEngine engine;
    // The context does not take ownership; the generator is declared before the engine and
    // therefore outlives it.
    engine.rootContext()->setContextProperty(QStringLiteral("qrCodeGenerator"), &generator);
    const auto evaluate = [&engine](const QString &expression) {
        QQmlExpression qml(engine.rootContext(), nullptr, expression);
        bool failed = false;
        const QString result = qml.evaluate(&failed).toString();
        // A script error returns its message, so it cannot pass for the empty string expected from
        // a too long text.
        return failed ? QStringLiteral("<error: %1>").arg(qml.error().toString()) : result;
    };

    const QString text = QStringLiteral("abc");
    QCOMPARE(evaluate(QStringLiteral("qrCodeGenerator.toDataUrl('abc')")), generator.toDataUrl(text, 240, 4));
    QCOMPARE(evaluate(QStringLiteral("qrCodeGenerator.toDataUrl('abc', 260)")), generator.toDataUrl(text, 260, 4));
    QCOMPARE(evaluate(QStringLiteral("qrCodeGenerator.toDataUrl('abc', 260, 4)")), generator.toDataUrl(text, 260, 4));
    QCOMPARE(evaluate(QStringLiteral("qrCodeGenerator.toDataUrl('abc', 120, 10)")), generator.toDataUrl(text, 120, 10));
    QCOMPARE(imageOf(evaluate(QStringLiteral("qrCodeGenerator.toDataUrl('abc', 260, 4)"))).size(), QSize(232, 232));
    QCOMPARE(evaluate(QStringLiteral("qrCodeGenerator.toDataUrl('%1', 260, 4)").arg(textOfLength(107))), QString());
}

// A QCoreApplication is enough for QImage and the QML engine, so no display is needed.
QTEST_GUILESS_MAIN(QrCodeGeneratorTest)
#include "tst_qrcodegenerator.moc"
