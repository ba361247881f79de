#pragma once

#include <QObject>
#include <QString>

// Renders a short text (a payment code URL) as a QR code picture and returns it as a
// PNG data URL a QML Image can show. Versions 1 to 5, level L, byte mode; texts longer
// than 106 UTF-8 bytes give an empty string.
class QrCodeGenerator : public QObject
{
    Q_OBJECT

public:
    explicit QrCodeGenerator(QObject *parent = nullptr);

    Q_INVOKABLE QString toDataUrl(const QString &text, int pixelSize = 240,
                                  int quietZone = 4) const;
};
