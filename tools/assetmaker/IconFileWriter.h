#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Writes a Windows icon file whose images are 32-bit BGRA bitmaps with an AND mask.
class IconFileWriter
{
public:
    static bool write(const QString &path, const QList<QImage> &images);
};
