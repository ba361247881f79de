/*
 * Builds a complete icon file in memory and then writes it in one go. Each image is first encoded
 * as a bitmap, because the directory at the front of the file must state the size and position of
 * the data that follows. Directory and data therefore have to keep the same order. All numbers are
 * little-endian.
 */
#include "IconFileWriter.h"

#include <QBuffer>
#include <QDataStream>
#include <QSaveFile>

namespace {

QByteArray bitmapEntry(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    // One bit per pixel, with rows padded to four bytes: a width of 20 takes 4 bytes and 40 takes
    // 8.
    const int maskStride = ((width + 31) / 32) * 4;

    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // The 40-byte bitmap header. Its height is doubled because it counts the colour rows and the
    // mask rows together.
    out << quint32(40) << qint32(width) << qint32(height * 2) << quint16(1) << quint16(32)
        << quint32(0) << quint32(0) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    // Rows are stored bottom up. At four bytes per pixel they need no padding.
    for (int y = height - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            out << quint8(qBlue(row[x])) << quint8(qGreen(row[x])) << quint8(qRed(row[x])) << quint8(qAlpha(row[x]));
    }
    for (int y = height - 1; y >= 0; --y) {
        QByteArray mask(maskStride, '\0');
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Only fully transparent pixels are masked; partial ones rely on their alpha. The
            // leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1.
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
        }
        // Written raw, since streaming a QByteArray would put its length in front.
        out.writeRawData(mask.constData(), mask.size());
    }
    return data;
}

} // namespace

bool IconFileWriter::write(const QString &path, const QList<QImage> &images)
{
    QList<QByteArray> entries;
    for (const QImage &image : images)
        entries.append(bitmapEntry(image));

    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(images.size());
    // The data starts after the 6-byte header and 16 bytes per image, at 150 for nine images.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const int size = images[i].width();
        // A byte cannot hold 256, so the format uses 0 for it. The width serves as the height too,
        // so images have to be square.
        out << quint8(size >= 256 ? 0 : size) << quint8(size >= 256 ? 0 : size) << quint8(0) << quint8(0)
            << quint16(1) << quint16(32) << quint32(entries[i].size()) << offset;
        offset += quint32(entries[i].size());
    }
    for (const QByteArray &entry : entries)
        out.writeRawData(entry.constData(), entry.size());

    // Data goes to a temporary file that replaces the target only on commit, so a failure keeps
    // the old icon. An error in write makes commit return false.
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    target.write(file);
    return target.commit();
}
