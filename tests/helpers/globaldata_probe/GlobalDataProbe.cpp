// Usage: globaldata-probe [--save-recent <game JSON>] [--save-route <gameId> <routeKey>]
//                         [--sign-in <userId>] [--purchase-entry <entry JSON>]
//                         [--public-entry <entry JSON>] [--sign-out]... [gameId...]
// Starts the store the way the program does (names "Vessin", runtime log open), runs
// the steps asked for in their order, and prints one JSON object on stdout: the recent
// boosted game, the saved route of every game id given, the node-configuration key,
// how often the recent game's change signal fired, the purchase entry on display with
// its prepared plans, the membership and the trace lines. Log lines go to stderr.
#include "core/GlobalData.h"
#include "core/RuntimeLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vessin"));
    QCoreApplication::setApplicationName(QStringLiteral("Vessin"));
    RuntimeLog::openIn(QDir::homePath() + QStringLiteral("/probe-log"));

    GlobalData *store = GlobalData::instance();
    int recentChanges = 0;
    QObject::connect(store, &GlobalData::recentBoostedGameChanged, [&recentChanges] { ++recentChanges; });
    QJsonArray traces;
    QObject::connect(store, &GlobalData::trace, [&traces](const QString &line) { traces.append(line); });
    const auto jsonMap = [](const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap(); };

    QStringList arguments = QCoreApplication::arguments().mid(1);
    QStringList gameIds;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QLatin1String("--save-recent") && !arguments.isEmpty()) {
            const QJsonObject game = QJsonDocument::fromJson(arguments.takeFirst().toUtf8()).object();
            store->saveRecentBoostedGame(game.toVariantMap());
        } else if (argument == QLatin1String("--save-route") && arguments.size() >= 2) {
            const QString gameId = arguments.takeFirst();
            store->saveGameRouteSelection(gameId, arguments.takeFirst());
        } else if (argument == QLatin1String("--sign-in") && !arguments.isEmpty()) {
            store->setAuthenticated(QStringLiteral("13800138000"), arguments.takeFirst().toInt(), 0, 0);
        } else if (argument == QLatin1String("--purchase-entry") && !arguments.isEmpty()) {
            store->setPurchaseEntry(jsonMap(arguments.takeFirst()));
        } else if (argument == QLatin1String("--public-entry") && !arguments.isEmpty()) {
            store->setPublicPurchaseEntry(jsonMap(arguments.takeFirst()));
        } else if (argument == QLatin1String("--sign-out")) {
            store->clearSessionData();
        } else {
            gameIds << argument;
        }
    }

    QJsonObject routes;
    for (const QString &gameId : gameIds)
        routes.insert(gameId, store->savedGameRouteSelection(gameId));

    const QJsonObject result{
        {QStringLiteral("recentBoostedGame"), QJsonObject::fromVariantMap(store->recentBoostedGame())},
        {QStringLiteral("routes"), routes},
        {QStringLiteral("nodeConfigAesKeyBase64"), store->nodeConfigAesKeyBase64()},
        {QStringLiteral("recentChanges"), recentChanges},
        {QStringLiteral("purchaseEntry"), QJsonObject::fromVariantMap(store->purchaseEntry())},
        {QStringLiteral("preparedPurchaseData"), QJsonObject::fromVariantMap(store->preparedPurchaseData())},
        {QStringLiteral("membership"), QJsonObject::fromVariantMap(store->membership())},
        {QStringLiteral("traces"), traces},
    };
    const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}
