#pragma once

#include <QJsonObject>
#include <QString>

// What the stand-in reads from an engine configuration.
namespace StandInConfig {

struct TunSettings {
    QString interfaceName; // as configured; empty lets the system pick one
    quint32 address = 0;   // host order
    int prefix = 32;
    int mtu = 1500;
};

// Parses the whole configuration; an empty reason means it is fine.
QString validate(const QByteArray &bytes, QJsonObject *config);

// The first TUN inbound of a valid configuration.
TunSettings tunSettings(const QJsonObject &config);

// Why the system would refuse name for a device (blanks, '/', ':', more than
// 15 bytes, "." or ".."), or an empty text when it takes it.
QString interfaceNameProblem(const QString &name);

} // namespace StandInConfig
