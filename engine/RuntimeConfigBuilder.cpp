// Interim builder: puts the node's outbounds in place of the template's and
// takes the gateway from the template's TUN inbound. The full merge and
// validation replace this file.
#include "RuntimeConfigBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString tunGateway(const QJsonObject &config)
{
    QString gateway;
    for (const QJsonValue &inbound : config.value(QStringLiteral("inbounds")).toArray()) {
        const QJsonObject object = inbound.toObject();
        if (object.value(QStringLiteral("type")).toString() != QLatin1String("tun"))
            continue;
        const QJsonValue address = object.value(QStringLiteral("address"));
        const QString text = address.isArray() ? address.toArray().first().toString() : address.toString();
        QHostAddress host;
        if (host.setAddress(text.section(QLatin1Char('/'), 0, 0).trimmed())
            && host.protocol() == QAbstractSocket::IPv4Protocol)
            gateway = host.toString();
    }
    return gateway;
}

} // namespace

bool RuntimeConfigBuilder::build(const QString &templatePath, const QByteArray &nodeConfigJson,
                                 Result *result, QString *errorMessage)
{
    QJsonParseError parseError;
    const QJsonDocument node = QJsonDocument::fromJson(nodeConfigJson, &parseError);
    if (parseError.error != QJsonParseError::NoError || !node.isObject()) {
        *errorMessage = QStringLiteral("服务器线路配置不是有效的 JSON：") + parseError.errorString();
        return false;
    }
    const QJsonArray outbounds = node.object().value(QStringLiteral("outbounds")).toArray();
    if (outbounds.isEmpty()) {
        *errorMessage = QStringLiteral("服务器线路配置缺少 outbounds");
        return false;
    }
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorMessage = QStringLiteral("无法读取 vessin-server 配置模板：")
                        + QDir::toNativeSeparators(QFileInfo(templatePath).absoluteFilePath());
        return false;
    }
    const QJsonDocument templateDocument = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !templateDocument.isObject()) {
        *errorMessage = QStringLiteral("vessin-server 配置模板不是有效的 JSON：") + parseError.errorString();
        return false;
    }
    QJsonObject config = templateDocument.object();
    config.insert(QStringLiteral("outbounds"), outbounds);
    const QString gateway = tunGateway(config);
    if (gateway.isEmpty()) {
        *errorMessage = QStringLiteral("vessin-server 配置缺少有效的 IPv4 TUN 地址");
        return false;
    }
    result->runtimeConfig = QJsonDocument(config).toJson(QJsonDocument::Compact);
    result->routeGateway = gateway;
    return true;
}
