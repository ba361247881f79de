#pragma once

#include <QByteArray>
#include <QString>

// Lays a node's proxy outbounds into the engine's configuration template, copies the
// DNS servers they name, checks the result, gives the TUN inbound a device name the
// system accepts and finds the TUN gateway. It keeps no
// state: the caller decides what to keep.
class RuntimeConfigBuilder
{
public:
    struct Result
    {
        QByteArray runtimeConfig; // the merged configuration, compact JSON
        QString routeGateway;     // dotted IPv4 address of the template's TUN inbound
        QString tunInterfaceName; // that inbound's device name, as the system accepts it
    };

    // Reads the template (normally ":/data/config.json"), merges the node configuration,
    // validates, logs its lines; true with *result filled, or false with *errorMessage set.
    static bool build(const QString &templatePath, const QByteArray &nodeConfigJson,
                      Result *result, QString *errorMessage);

    // The gateway and device name that the template's TUN inbound gives the
    // routes, without a node; false when the template has none.
    static bool templateTunRoute(const QString &templatePath, QString *gateway, QString *device);
};
