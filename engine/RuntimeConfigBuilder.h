#pragma once

#include <QByteArray>
#include <QString>

class RuntimeConfigBuilder
{
public:
    struct Result {
        QByteArray runtimeConfig;
        QString routeGateway;
    };

    // Reads the template (normally ":/data/config.json"), merges the node configuration,
    // validates, logs its lines; true with *result filled, or false with *errorMessage set.
    static bool build(const QString &templatePath, const QByteArray &nodeConfigJson,
                      Result *result, QString *errorMessage);
};
