/*
 * Turns a text into a PNG data URL of its QR symbol. toDataUrl picks the smallest table entry that
 * holds the UTF-8 bytes, encode builds the codewords and tries the masks, and renderSymbol and
 * pngBytes make the picture. Function patterns are drawn before data is placed, because
 * placeCodewords fills whatever modules are not flagged as function. Each mask starts from its own
 * copy of those patterns, and the copy with the lowest neighbourPenalty wins. Failure travels up
 * as a null pointer, a null image or empty bytes and ends as an empty string.
 */
#include "clients/QrCodeGenerator.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct VersionInfo
{
    int version;
    int dataCodewords;
    int eccCodewords;
};

// Level L, one block each.
constexpr std::array<VersionInfo, 5> kVersions = {{
    {1, 19, 7},
    {2, 34, 10},
    {3, 55, 15},
    {4, 80, 20},
    {5, 108, 26},
}};

constexpr int kMaskCount = 8;

// Row-major square matrices of module colours (1 dark) and function-module flags.
struct Symbol
{
    int size = 0;
    std::vector<std::uint8_t> modules;
    // Set through setFunction; placeCodewords skips a flagged module, which therefore keeps its
    // colour when the mask is applied.
    std::vector<std::uint8_t> isFunction;

    explicit Symbol(int side)
        : size(side), modules(std::size_t(side * side), 0), isFunction(std::size_t(side * side), 0)
    {
    }
    std::uint8_t &module(int x, int y) { return modules[std::size_t(y * size + x)]; }
    std::uint8_t moduleAt(int x, int y) const { return modules[std::size_t(y * size + x)]; }
    bool functionAt(int x, int y) const { return isFunction[std::size_t(y * size + x)] != 0; }
};

// Mode (4 bits), length (8 bits) and terminator (4 bits) together cost two codewords, so version 1
// holds 19 - 2 = 17 bytes and version 5 holds 106.
int longestText(const VersionInfo &info)
{
    return info.dataCodewords - 2;
}

const VersionInfo *versionFor(int byteCount)
{
    // The table must stay in ascending order, since the first entry that fits is taken: 17 bytes
    // give version 1, 18 give version 2. Zero bytes also fit version 1.
    for (const VersionInfo &info : kVersions) {
        if (byteCount <= longestText(info))
            return &info;
    }
    return nullptr;
}

// --- Data codewords -------------------------------------------------------------------

class BitBuffer
{
public:
    void append(std::uint32_t value, int bitCount)
    {
        // The highest bit goes in first, so append(0b0100, 4) pushes 0, 1, 0, 0.
        for (int i = bitCount - 1; i >= 0; --i)
            m_bits.push_back(std::uint8_t((value >> i) & 1U));
    }
    int size() const { return int(m_bits.size()); }
    // The bit count must be a multiple of 8. With a partial last byte, size() / 8 would round down
    // and the loop would index past the end.
    QByteArray toBytes() const
    {
        QByteArray bytes(size() / 8, '\0');
        for (int i = 0; i < size(); ++i)
            bytes[i / 8] = char(std::uint8_t(bytes[i / 8]) | (m_bits[std::size_t(i)] << (7 - i % 8)));
        return bytes;
    }

private:
    std::vector<std::uint8_t> m_bits;
};

QByteArray dataCodewords(const QByteArray &payload, const VersionInfo &info)
{
    const int capacityBits = info.dataCodewords * 8;
    BitBuffer bits;
    bits.append(0b0100, 4); // byte mode
    // An 8-bit length suffices because versionFor admits at most 106 bytes.
    bits.append(std::uint32_t(payload.size()), 8);
    for (char byte : payload)
        bits.append(std::uint8_t(byte), 8);
    // After the payload the stream is 12 + 8n bits long. Even at the longest text 4 bits remain,
    // so the terminator is complete and also ends the last byte.
    bits.append(0, std::min(4, capacityBits - bits.size()));
    bits.append(0, (8 - bits.size() % 8) % 8);

    QByteArray codewords = bits.toBytes();
    // The remaining codewords alternate between the two pad values, starting with 0xEC. A 10-byte
    // text in version 1 uses 12 codewords and gets 7 pads.
    for (bool high = true; codewords.size() < info.dataCodewords; high = !high)
        codewords.append(char(high ? 0xEC : 0x11));
    return codewords;
}

// --- Reed-Solomon over GF(256), field polynomial 0x11D ---------------------------------

std::uint8_t gfMultiply(std::uint8_t a, std::uint8_t b)
{
    unsigned result = 0;
    for (int i = 7; i >= 0; --i) {
        // Multiplies the running result by x. When bit 7 is about to be shifted out, the XOR with
        // 0x11D folds it back, so the result stays below 256: 0x80 times 2 gives 0x100 ^ 0x11D =
        // 0x1D.
        result = (result << 1) ^ ((result >> 7) * 0x11DU);
        result ^= ((b >> i) & 1U) * a;
    }
    return std::uint8_t(result);
}

// Coefficients of the generator polynomial with roots α^0 … α^(degree−1), highest
// power first, the leading 1 left out.
std::vector<std::uint8_t> rsGenerator(int degree)
{
    std::vector<std::uint8_t> coefficients(std::size_t(degree), 0);
    // Starts from the constant polynomial 1, whose coefficient sits in the last, lowest-power
    // slot.
    coefficients.back() = 1;
    std::uint8_t root = 1;
    for (int i = 0; i < degree; ++i) {
        // Multiplies the polynomial by (x + root) in place. Going upwards matters, because slot j
        // needs the old value of slot j + 1. For degree 2 the slots go from [0, 1] to [1, 1] to
        // [3, 2], meaning x² + 3x + 2.
        for (std::size_t j = 0; j < coefficients.size(); ++j) {
            coefficients[j] = gfMultiply(coefficients[j], root);
            if (j + 1 < coefficients.size())
                coefficients[j] ^= coefficients[j + 1];
        }
        root = gfMultiply(root, 0x02);
    }
    return coefficients;
}

// Long division by the generator, keeping just the current remainder. The result has exactly
// degree bytes, the error correction codewords for data.
QByteArray rsRemainder(const QByteArray &data, int degree)
{
    const std::vector<std::uint8_t> generator = rsGenerator(degree);
    std::vector<std::uint8_t> remainder(std::size_t(degree), 0);
    for (char byte : data) {
        // The factor must be taken before the shift drops the front byte; it is the leading term
        // that this step cancels.
        const std::uint8_t factor = std::uint8_t(byte) ^ remainder.front();
        remainder.erase(remainder.begin());
        remainder.push_back(0);
        for (std::size_t i = 0; i < remainder.size(); ++i)
            remainder[i] ^= gfMultiply(generator[i], factor);
    }
    return QByteArray(reinterpret_cast<const char *>(remainder.data()), degree);
}

// --- Function patterns ----------------------------------------------------------------

void setFunction(Symbol &symbol, int x, int y, bool dark)
{
    // Lets drawFinder run over the edge: the outer sides of a corner finder's separator lie
    // outside the symbol and are dropped here.
    if (x < 0 || y < 0 || x >= symbol.size || y >= symbol.size)
        return;
    symbol.module(x, y) = dark ? 1 : 0;
    symbol.isFunction[std::size_t(y * symbol.size + x)] = 1;
}

// The 7×7 finder and its one-module light separator, centred on (x, y).
void drawFinder(Symbol &symbol, int x, int y)
{
    for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
            const int distance = std::max(std::abs(dx), std::abs(dy));
            // Rings at distance 0, 1 and 3 from the centre are dark, ring 2 is light, and ring 4
            // is the light separator.
            setFunction(symbol, x + dx, y + dy, distance != 2 && distance != 4);
        }
    }
}

void drawAlignment(Symbol &symbol, int x, int y)
{
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx)
            setFunction(symbol, x + dx, y + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
    }
}

// The 15 format bits in both copies, bit 0 first.
void drawFormatBits(Symbol &symbol, std::uint32_t bits)
{
    const int size = symbol.size;
    auto bit = [bits](int i) { return ((bits >> i) & 1U) != 0; };
    // The first copy bends round the top left finder. Row 6 and column 6 are left out because the
    // timing patterns run there, hence the separate calls for bits 6 to 8.
    for (int i = 0; i <= 5; ++i)
        setFunction(symbol, 8, i, bit(i));
    setFunction(symbol, 8, 7, bit(6));
    setFunction(symbol, 8, 8, bit(7));
    setFunction(symbol, 7, 8, bit(8));
    for (int i = 9; i < 15; ++i)
        setFunction(symbol, 14 - i, 8, bit(i));

    // The second copy is split: bits 0 to 7 run leftwards from the right edge in row 8, bits 8 to
    // 14 run down column 8 to the bottom edge.
    for (int i = 0; i < 8; ++i)
        setFunction(symbol, size - 1 - i, 8, bit(i));
    for (int i = 8; i < 15; ++i)
        setFunction(symbol, 8, size - 15 + i, bit(i));
    setFunction(symbol, 8, size - 8, true); // the dark module
}

void drawFunctionPatterns(Symbol &symbol, int version)
{
    const int size = symbol.size;
    drawFinder(symbol, 3, 3);
    drawFinder(symbol, size - 4, 3);
    drawFinder(symbol, 3, size - 4);

    for (int i = 8; i <= size - 9; ++i) {
        if (!symbol.functionAt(i, 6))
            setFunction(symbol, i, 6, i % 2 == 0);
        if (!symbol.functionAt(6, i))
            setFunction(symbol, 6, i, i % 2 == 0);
    }

    if (version >= 2) {
        const std::array<int, 2> positions = {6, 4 * version + 10};
        for (int cy : positions) {
            for (int cx : positions) {
                // Centres that fall on a finder are skipped, so the finders must be drawn first.
                // In version 2 the positions are 6 and 18, and only (18, 18) gets a pattern.
                if (!symbol.functionAt(cx, cy))
                    drawAlignment(symbol, cx, cy);
            }
        }
    }

    // This flags the format modules, so placeCodewords leaves them free. buildCandidate later
    // writes the real bits over the same modules.
    drawFormatBits(symbol, 0); // reserved as light until the mask is known
}

// --- Data placement and masking ---------------------------------------------------------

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

void placeCodewords(Symbol &symbol, const QByteArray &codewords, int mask)
{
    const int size = symbol.size;
    const int bitCount = int(codewords.size()) * 8;
    int bitIndex = 0;
    for (int right = size - 1; right >= 1; right -= 2) {
        if (right == 6)
            right = 5; // the vertical timing column is skipped
        // Column pairs alternate in direction. In version 1 the pair at right = 20 runs upward and
        // the one at 18 downward; the step from 6 to 5 keeps the alternation intact.
        const bool upward = ((right + 1) & 2) == 0;
        for (int step = 0; step < size; ++step) {
            const int y = upward ? size - 1 - step : step;
            for (int j = 0; j < 2; ++j) {
                const int x = right - j;
                if (symbol.functionAt(x, y))
                    continue;
                bool dark = false;
                // Modules left over after the last codeword stay light here but are still masked
                // below.
                if (bitIndex < bitCount) {
                    dark = ((std::uint8_t(codewords[bitIndex / 8]) >> (7 - bitIndex % 8)) & 1U) != 0;
                    ++bitIndex;
                }
                if (maskCondition(mask, y, x))
                    dark = !dark;
                symbol.module(x, y) = dark ? 1 : 0;
            }
        }
    }
}

std::uint32_t formatBits(int mask)
{
    const std::uint32_t data = (0b01U << 3) | std::uint32_t(mask); // level L
    std::uint32_t remainder = data;
    // Appends a 10-bit remainder of division by 0x537 to the 5 data bits. For mask 0 the data is
    // 8, the remainder 0x3D6, and the final XOR gives 0x77C4.
    for (int i = 0; i < 10; ++i)
        remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537U);
    return ((data << 10) | (remainder & 0x3FFU)) ^ 0x5412U;
}

// Interior modules with more than five equal neighbours add (equal neighbours − 2).
// Dark neighbours are counted from 3 × 3 box sums built from column triples.
int neighbourPenalty(const Symbol &symbol)
{
    const int size = symbol.size;
    std::vector<int> columnTriples(std::size_t(size), 0);
    int penalty = 0;
    for (int y = 1; y < size - 1; ++y) {
        for (int x = 0; x < size; ++x)
            columnTriples[std::size_t(x)] = symbol.moduleAt(x, y - 1) + symbol.moduleAt(x, y) + symbol.moduleAt(x, y + 1);
        for (int x = 1; x < size - 1; ++x) {
            const int colour = symbol.moduleAt(x, y);
            const int box = columnTriples[std::size_t(x - 1)] + columnTriples[std::size_t(x)]
                            + columnTriples[std::size_t(x + 1)];
            // The box sum includes the centre, so its own colour is taken off. A light module with
            // two dark neighbours has 6 equal ones and adds 4; a dark one surrounded by dark adds
            // 6.
            const int darkNeighbours = box - colour;
            const int equal = colour ? darkNeighbours : 8 - darkNeighbours;
            if (equal > 5)
                penalty += equal - 2;
        }
    }
    return penalty;
}

Symbol buildCandidate(const Symbol &functionPatterns, const QByteArray &codewords, int mask)
{
    Symbol symbol = functionPatterns;
    placeCodewords(symbol, codewords, mask);
    // The format bits name the mask, so they differ for each candidate and must be in place before
    // the penalty is measured.
    drawFormatBits(symbol, formatBits(mask));
    return symbol;
}

Symbol encode(const QByteArray &payload, const VersionInfo &info)
{
    QByteArray codewords = dataCodewords(payload, info);
    // The remainder is computed from the data codewords alone, before the append makes the array
    // longer.
    codewords.append(rsRemainder(codewords, info.eccCodewords));

    Symbol functionPatterns(4 * info.version + 17);
    drawFunctionPatterns(functionPatterns, info.version);

    Symbol best = buildCandidate(functionPatterns, codewords, 0);
    int bestPenalty = neighbourPenalty(best);
    for (int mask = 1; mask < kMaskCount; ++mask) {
        Symbol candidate = buildCandidate(functionPatterns, codewords, mask);
        const int penalty = neighbourPenalty(candidate);
        if (penalty < bestPenalty) { // on a tie the lower mask stays
            bestPenalty = penalty;
            best = std::move(candidate);
        }
    }
    return best;
}

// --- Picture --------------------------------------------------------------------------

// The picture holds only black and white, so it is built and written as a 1-bit image
// (index 0 white, 1 black): the same pixels as a 32-bit one, at a fraction of the memory
// and compression time, which matters because the call runs on the GUI thread.
QImage renderSymbol(const Symbol &symbol, int pixelSize, int quietZone)
{
    // Small requests are raised to a quiet zone of 2 modules and a target of 120 pixels. The sums
    // use 64 bits so that doubling a huge quiet zone cannot overflow.
    const int quiet = std::max(quietZone, 2);
    const qint64 target = std::max(pixelSize, 120);
    const qint64 modulesPerSide = symbol.size + 2 * qint64(quiet);
    // Whole pixels per module, rounded down, so the picture may be smaller than asked: 21 + 8 = 29
    // modules at 240 pixels give scale 8 and a side of 232. The minimum of 1 can also make it
    // larger than the target.
    const int scale = int(std::max<qint64>(1, target / modulesPerSide));
    const qint64 side = modulesPerSide * scale;
    if (side > std::numeric_limits<int>::max())
        return {}; // a quiet zone no picture can hold

    QImage image{int(side), int(side), QImage::Format_Mono};
    if (image.isNull())
        return {};
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);

    const qsizetype bytesPerLine = image.bytesPerLine();
    uchar *bits = image.bits();
    QByteArray moduleRow(bytesPerLine, '\0');
    for (int row = 0; row < symbol.size; ++row) {
        moduleRow.fill('\0');
        for (int column = 0; column < symbol.size; ++column) {
            if (!symbol.moduleAt(column, row))
                continue;
            const int left = (quiet + column) * scale;
            // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
            for (int x = left; x < left + scale; ++x)
                moduleRow[x >> 3] = char(uchar(moduleRow[x >> 3]) | (0x80U >> (x & 7)));
        }
        const int top = (quiet + row) * scale;
        // The pixel lines of one module row are identical, so the packed line is built once and
        // copied scale times. Its length is bytesPerLine, which includes the padding of the
        // image's lines.
        for (int y = top; y < top + scale; ++y)
            std::memcpy(bits + y * bytesPerLine, moduleRow.constData(), std::size_t(bytesPerLine));
    }
    return image;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace

QrCodeGenerator::QrCodeGenerator(QObject *parent)
    : QObject(parent)
{
}

// Empty text is not an error; it gives a version 1 picture.
QString QrCodeGenerator::toDataUrl(const QString &text, int pixelSize, int quietZone) const
{
    const QByteArray payload = text.toUtf8();
    const VersionInfo *info = versionFor(int(payload.size()));
    if (!info)
        return {};

    const QImage image = renderSymbol(encode(payload, *info), pixelSize, quietZone);
    if (image.isNull())
        return {};
    const QByteArray png = pngBytes(image);
    if (png.isEmpty())
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}
