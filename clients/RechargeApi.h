#pragma once

#include "core/HttpManagerLink.h"
#include "core/PendingRequestCounter.h"
#include "core/ServiceBaseUrl.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// Client of the membership purchase service: plans and prices, orders in the
// shared, private and group modes and for a seat in a leader's team, the WeChat
// Pay code of an order, payment status, order list, detail and cancellation,
// group details and the team leaders' functions.
//
// Requests go through HttpManager; every signed request passes the session guard
// first. Replies are matched by request id, reduced to their records and emitted
// with the server's clock; some replies start follow-up loads of their own (the
// orders after a create or cancel, the purchase entry after a payment, the paid
// group order's detail after every order list, the leader's teams after a new team).
// The paid group order's detail only refreshes the stored group
// (paidGroupDetailLoaded): groupDetailLoaded answers loadGroupDetail alone. Once a
// group was asked for after its order list was requested, that group is the one
// being looked at, and the follow-up neither goes out nor replaces it.
//
// Replies to signed requests made before clearSession() are dropped: they only
// lower the busy count, so a previous account's data never comes back after
// sign-out.
class RechargeApi : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString baseUrl READ baseUrl WRITE setBaseUrl NOTIFY baseUrlChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit RechargeApi(QObject *parent = nullptr);

    // Attaches the transport (not owned) and hands it this client's base URL.
    void setHttpManager(HttpManager *manager);

    QString baseUrl() const { return m_baseUrl.value(); }
    void setBaseUrl(const QString &url);
    bool busy() const { return m_pending.busy(); }

    Q_INVOKABLE void setSession(qlonglong guid, const QString &deviceSecret, const QString &deviceId);
    Q_INVOKABLE void clearSession();

    Q_INVOKABLE void loadPublicPurchaseEntry();
    Q_INVOKABLE void loadPurchaseEntry(qlonglong guid);
    Q_INVOKABLE void createSharedOrder(qlonglong guid, const QVariantMap &selection);
    Q_INVOKABLE void createPrivateOrder(qlonglong guid, const QVariantMap &selection);
    Q_INVOKABLE void createGroupOrder(qlonglong guid, const QVariantMap &selection);
    Q_INVOKABLE void createPcPayment(qlonglong guid, qlonglong orderId);
    Q_INVOKABLE void queryPayStatus(qlonglong guid, qlonglong orderId);
    Q_INVOKABLE void loadOrders(qlonglong guid, int page = 1, int pageSize = 20);
    Q_INVOKABLE void loadOrderDetail(qlonglong guid, qlonglong orderId);
    Q_INVOKABLE void cancelOrder(qlonglong guid, qlonglong orderId);
    Q_INVOKABLE void loadGroupDetail(qlonglong guid, const QVariantMap &query);
    Q_INVOKABLE void loadLeaderEntry(qlonglong guid);
    Q_INVOKABLE void createLeaderTeam(qlonglong guid, const QVariantMap &selection);
    Q_INVOKABLE void loadLeaderTeams(qlonglong guid, int page = 1, int pageSize = 20);
    Q_INVOKABLE void loadLeaderTeamDetail(qlonglong guid, const QString &teamCode,
                                          qlonglong teamId = 0);
    Q_INVOKABLE void createLeaderJoinOrder(qlonglong guid, const QVariantMap &selection);
    Q_INVOKABLE void loadEntry(qlonglong guid);
    Q_INVOKABLE void continueWechatOrder(qlonglong guid, qlonglong orderId);

signals:
    void trace(const QString &message);
    void baseUrlChanged();
    void busyChanged();
    void sessionChanged();
    void publicPurchaseEntryLoaded(const QVariantMap &entry, qlonglong serverTime);
    void purchaseEntryLoaded(const QVariantMap &entry, qlonglong serverTime);
    void orderCreated(const QString &kind, const QVariantMap &order, qlonglong serverTime);
    void pcPaymentReady(const QVariantMap &payment, const QString &codeUrl, qlonglong serverTime);
    void payStatusUpdated(const QVariantMap &status, qlonglong serverTime);
    void ordersLoaded(const QVariantList &orders, int page, int pageSize, int total, bool hasMore,
                      qlonglong serverTime);
    void orderDetailLoaded(const QVariantMap &order, qlonglong serverTime);
    void orderCancelled(qlonglong orderId);
    void groupDetailLoaded(const QVariantMap &group, qlonglong serverTime);
    void paidGroupDetailLoaded(const QVariantMap &group, qlonglong serverTime);
    void leaderEntryLoaded(const QVariantMap &entry, qlonglong serverTime);
    void leaderTeamCreated(const QVariantMap &team, qlonglong serverTime);
    void leaderTeamsLoaded(const QVariantList &teams, int page, int pageSize, int total,
                           bool hasMore, qlonglong serverTime);
    void leaderTeamDetailLoaded(const QVariantMap &team, qlonglong serverTime);
    void requestFailed(const QString &operation, const QString &message);

private:
    // Returns the request id, 0 when the request was refused.
    quint64 postJson(const QString &operation, const QString &path, qlonglong guid,
                     const QJsonObject &body, qlonglong context);
    void postPublicJson(const QString &operation, const QString &path, const QJsonObject &body,
                        qlonglong context);
    QJsonObject requestBody(qlonglong guid, const QVariantMap &map) const;
    void handleResponse(quint64 requestId, const QString &operation, bool success, int httpStatus,
                        const QVariantMap &response, const QString &errorMessage);

    bool sessionAllows(qlonglong guid) const;
    void registerRequest(quint64 requestId, qlonglong context);
    void logLine(const QString &line);
    void reportFailure(quint64 requestId, const QString &operation, const QString &message);
    void handleEntryReply(quint64 requestId, const QString &operation, bool wasPublic,
                          const QVariantMap &response);
    void handleDataReply(quint64 requestId, const QString &operation, qlonglong context,
                         const QVariantMap &response);
    void reloadFirstOrders();
    void followPayStatus(const QVariantMap &data);
    void loadPaidGroupOrderDetail(const QVariantList &orders, quint64 ordersRequest);
    void emitGroupDetail(quint64 requestId, const QVariantMap &group, qlonglong context,
                         qlonglong serverTime);
    bool groupAskedForSince(quint64 requestId) const { return m_lastGroupDetailRequest > requestId; }
    void logGroupDetail(const QVariantMap &data);

    ServiceBaseUrl m_baseUrl;
    QString m_deviceId;
    QString m_deviceSecret;
    qlonglong m_guid = 0;
    PendingRequestCounter m_pending;
    HttpManagerLink m_transport;
    QHash<quint64, qlonglong> m_requestContexts;
    QSet<quint64> m_publicRequests;
    // Signed requests in flight when the session was cleared: their replies
    // belong to the previous account and are dropped.
    QSet<quint64> m_requestsOfClearedSession;
    // The latest loadGroupDetail request; request ids count up.
    quint64 m_lastGroupDetailRequest = 0;
};
