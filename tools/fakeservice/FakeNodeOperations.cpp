// Acceleration routes: a game's node list, grouped the way the service groups
// it, and the node configuration of one of its routes. A route whose map
// carries a "waf_pass_ticket" hands out its configuration only for that ticket.
#include "fakeservice/FakeOperations.h"
#include "fakeservice/FakeService.h"

#include <QJsonArray>

namespace {

// These group names are also the keys of the node list answer, so a new group must be added here
// to get a list of its own.
const QStringList groupedListKeys{
    QStringLiteral("shared_list"), QStringLiteral("home_list"), QStringLiteral("idc_list"),
    QStringLiteral("isp_list"), QStringLiteral("native_list")};

const QString ticketKey = QStringLiteral("waf_pass_ticket");

// Routes without a known group go under "routes".
QString listKeyOf(const FakeRoute &route)
{
    const QString group = route.route.value(QStringLiteral("source_group")).toString();
    return groupedListKeys.contains(group) ? group : QStringLiteral("routes");
}

bool servesAddress(const FakeRoute &route, const QString &address)
{
    // Any of the four fields may name the route. The address must not be empty, since a missing
    // field reads as an empty string and would match; nodeConfig() refuses an empty one first.
    for (const char *key : {"web_url", "connect_host", "host", "address"}) {
        if (route.route.value(QLatin1String(key)).toString() == address)
            return true;
    }
    return false;
}

FakeReply nodeList(FakeCall &call)
{
    const QString packageName = call.text(QStringLiteral("package_name")).trimmed();
    if (packageName.isEmpty())
        return FakeReply::failure(QStringLiteral("bad request"));
    const FakeGame *game = call.state.gameByPackage(packageName);
    if (!game)
        return FakeReply::failure(QStringLiteral("game not found"));

    // A key appears only once a route falls under it, so a game without routes gives an empty
    // object.
    QJsonObject data;
    for (const FakeRoute &route : game->routes) {
        const QString key = listKeyOf(route);
        // value() returns a copy, empty for a new key, so the longer list has to be inserted
        // again.
        QJsonArray list = data.value(key).toArray();
        list.append(route.route);
        data.insert(key, list);
    }
    return FakeReply::ok(data);
}

FakeReply nodeConfig(FakeCall &call)
{
    const QString packageName = call.text(QStringLiteral("package_name")).trimmed();
    const QString address = call.text(QStringLiteral("web_url")).trimmed();
    if (packageName.isEmpty() || address.isEmpty())
        return FakeReply::failure(QStringLiteral("bad request"));
    const FakeGame *game = call.state.gameByPackage(packageName);
    if (!game)
        return FakeReply::failure(QStringLiteral("game not found"));

    for (const FakeRoute &route : game->routes) {
        // The first route that serves the address decides. A wrong ticket ends the request there,
        // even if a later route has the same address.
        if (!servesAddress(route, address))
            continue;
        const QString ticket = route.route.value(ticketKey).toString();
        // The ticket is compared exactly, without trimming. A route that has none ignores whatever
        // ticket was sent.
        if (!ticket.isEmpty() && call.text(ticketKey) != ticket)
            return FakeReply::failure(QStringLiteral("verify failed"));
        return FakeReply::ok(QJsonObject{{QStringLiteral("config"), route.nodeConfig}});
    }
    return FakeReply::failure(QStringLiteral("node not found"));
}

} // namespace

namespace FakeOperations {

void registerNodes(FakeService &service)
{
    using Access = FakeService::Access;
    // Both routes are registered as signed, but the handlers do not look at which session signed
    // the request.
    service.addRoute(QStringLiteral("/api/user/points/node-lists"), Access::Signed, nodeList);
    service.addRoute(QStringLiteral("/api/user/node/config"), Access::Signed, nodeConfig);
}

} // namespace FakeOperations
