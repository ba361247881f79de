#pragma once

#include <QJsonObject>
#include <QString>

// What the stand-in reads from an engine configuration.
namespace StandInConfig {

struct TunSettings {
    QString interfaceName; // made valid for the system
    quint32 address = 0;   // host order
    int prefix = 32;
    int mtu = 1500;
};

// Parses the whole configuration; an empty reason means it is fine.
QString validate(const QByteArray &bytes, QJsonObject *config);

// The first TUN inbound of a valid configuration.
TunSettings tunSettings(const QJsonObject &config);

// An interface name the system accepts: no blanks, '/' or ':', at most 15 bytes.
QString systemInterfaceName(const QString &name);

} // namespace StandInConfig
