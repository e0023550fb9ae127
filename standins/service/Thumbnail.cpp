/*
 * Draws a 320 by 180 vertical gradient whose hue follows from the SHA-1 digest of the file id, and
 * returns it encoded as PNG bytes.
 */
#include "Thumbnail.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>

QByteArray thumbnailPng(const QString &fileId)
{
    const QByteArray digest = QCryptographicHash::hash(fileId.toUtf8(), QCryptographicHash::Sha1);
    // The first two digest bytes form 0 to 65535, reduced to a hue; bytes 0x01 0x2C give 300.
    const int hue = (quint8(digest[0]) << 8 | quint8(digest[1])) % 360;
    const QColor top = QColor::fromHsv(hue, 160, 230);
    const QColor bottom = QColor::fromHsv((hue + 40) % 360, 200, 90);

    QImage image(320, 180, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // t runs from 0 on the first row to 1 on the last, so those rows are exactly top and
        // bottom.
        const double t = double(y) / (image.height() - 1);
        const QRgb row = qRgb(int(top.red() + (bottom.red() - top.red()) * t),
                              int(top.green() + (bottom.green() - top.green()) * t),
                              int(top.blue() + (bottom.blue() - top.blue()) * t));
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line, line + image.width(), row);
    }

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
