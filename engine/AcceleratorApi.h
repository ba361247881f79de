#pragma once

#include "core/HttpManagerLink.h"
#include "core/PendingRequestCounter.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Client of the acceleration service's two route operations: the route list of a
// game and the proxy configuration of one route. It also turns the many shapes in
// which the service describes routes into flat RouteRecord maps.
class AcceleratorApi : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(QVariantList routes READ routes NOTIFY routesChanged)

public:
    explicit AcceleratorApi(QObject *parent = nullptr);

    // The shared transport (not owned). Requests go through it signed with the
    // session the transport itself holds; nothing is handed to it from here.
    void setHttpManager(HttpManager *httpManager);

    // The signed-in user. The copy here only decides whether a load may be sent.
    void setSession(long long guid, const QString &secret, const QString &deviceId);
    // Sign-out: replies to requests sent before it no longer produce results.
    void clearSession();

    // Route list of a game: routesLoaded or requestFailed("accelerator_node_list", ...).
    // Only the game's "id" and "package_name" are read.
    Q_INVOKABLE void loadRoutes(long long guid, const QVariantMap &game);
    // Proxy configuration of one route of a game: nodeConfigLoaded or
    // requestFailed("accelerator_node_config", ...).
    Q_INVOKABLE void loadNodeConfig(long long guid, const QVariantMap &game, const QVariantMap &node);

    bool busy() const;
    QString lastError() const;
    QVariantList routes() const;

    // --- Route records: pure functions, no state ---

    // The "data" of a route-list reply to RouteRecord maps; automatic routes removed.
    static QVariantList normalizeRoutes(const QVariant &data);
    // Any value to the flat list of raw route values it holds.
    static QVariantList extractRouteValues(const QVariant &value);
    // One service route map and its position among the reply's route maps.
    static QVariantMap normalizeRoute(const QVariantMap &route, int position);

    // Lenient readers over the first present key (a JSON null counts as absent).
    static int valueInt(const QVariantMap &map, const QStringList &keys, int fallback);
    static bool valueBool(const QVariantMap &map, const QStringList &keys, bool fallback);
    // First non-empty trimmed text among the keys, else "".
    static QString valueText(const QVariantMap &map, const QStringList &keys);

    // --- What a node-configuration request takes out of a route ---

    // The node address, searched in the route and its nested maps and lists.
    static QString nodeAddress(const QVariantMap &node);
    // The key that names a node-configuration request and comes back as the reply's
    // node id. The window matches replies to its nodes with this same function, so
    // both sides always agree.
    Q_INVOKABLE static QString nodeRequestKey(const QVariantMap &node);
    // The route's own "waf_pass_ticket" or "wafPassTicket"; nested maps are not searched.
    static QString nodeTicket(const QVariantMap &node);

signals:
    void busyChanged();
    void lastErrorChanged();
    void routesChanged();
    void routesLoaded(const QVariantList &routes, const QString &gameId);
    void nodeConfigLoaded(const QVariantMap &config, const QString &gameId, const QString &nodeId);
    void requestFailed(const QString &operation, const QString &message);
    void trace(const QString &message);

private:
    bool checkTransportAndSession(long long guid, const QString &operation,
                                  const QString &sessionMessage);
    void refuse(const QString &operation, const QString &message);
    void postJson(const QString &path, long long guid, const QJsonObject &body,
                  const QString &gameId, const QString &operation, const QString &nodeId);
    void handleResponse(quint64 requestId, const QString &operation, bool success, int httpStatus,
                        const QVariantMap &response, const QString &errorMessage);
    void handleNodeConfig(quint64 requestId, int httpStatus, const QVariantMap &data,
                          const QString &gameId, const QString &nodeId);
    void handleRouteList(quint64 requestId, int httpStatus, const QVariantMap &data,
                         const QString &gameId);
    void setBusy(bool busy);
    void setLastError(const QString &message);
    void setRoutes(const QVariantList &routes);
    void log(const QString &line);

    HttpManagerLink m_transport;
    QHash<quint64, QString> m_operations;
    QHash<quint64, QString> m_gameIds;
    QHash<quint64, QString> m_nodeIds;
    // Requests still in flight when the session was cleared: their replies only
    // lower the busy count, so an earlier account's results never come back.
    QSet<quint64> m_requestsBeforeSignOut;
    qint64 m_guid = 0;
    QString m_deviceSecret;
    QString m_deviceId;
    QString m_lastError;
    QVariantList m_routes;
    PendingRequestCounter m_pending;
};
