// The bytes of picture files for tests that store, load or show pictures.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

// The image as a file of the format ("PNG", "JPG", "BMP") holds it; quality -1 is the
// format's default.
inline QByteArray PictureBytes(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A picture of one colour.
inline QByteArray SolidPicture(QColor colour, const char* format, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return PictureBytes(image, format);
}
