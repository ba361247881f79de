/*
 * Builds the backend objects, gives the four service clients the one transport and joins signals
 * to the GlobalData store, so that replies end up there. The constructor goes in a fixed order:
 * create, attach, connect, then schedule the first loads, which wait for the event loop. A sign-in
 * sets the clients' sessions, then the store, then asks for the account's purchase data, whose
 * replies return through connectPurchases(). Apart from the store, the objects handed out to the
 * views stay owned here.
 */
#include "BackendSetup.h"

#include "clients/AuthApi.h"
#include "clients/GameListApi.h"
#include "clients/QrCodeGenerator.h"
#include "clients/RechargeApi.h"
#include "core/GlobalData.h"
#include "core/HttpManager.h"
#include "engine/AcceleratorApi.h"
#include "engine/SingBoxManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlContext>
#include <QTimer>

BackendSetup::BackendSetup()
{
    // The result is dropped: the call is there so that the store exists before any client is
    // constructed.
    GlobalData::instance();
    m_httpManager = std::make_unique<HttpManager>();
    m_authApi = std::make_unique<AuthApi>();
    m_gameListApi = std::make_unique<GameListApi>();
    m_acceleratorApi = std::make_unique<AcceleratorApi>();
    m_rechargeApi = std::make_unique<RechargeApi>();
    m_qrCodeGenerator = std::make_unique<QrCodeGenerator>();
    m_singBoxManager = std::make_unique<SingBoxManager>();

    attachTransport();
    connectEngineShutdown();
    connectAccount();
    connectCatalogue();
    connectPurchases();
    scheduleStartupLoads();
}

// The members go in reverse order of declaration, which is the order of creation.
BackendSetup::~BackendSetup() = default;

// The names are the identifiers the QML code uses, so renaming one breaks the views that refer to
// it; AuthApi goes out as passportApi. The pointers are borrowed and, the store's aside, valid
// only while this object lives.
QList<BackendSetup::ContextObject> BackendSetup::contextObjects() const
{
    return {
        {QStringLiteral("globalData"), GlobalData::instance()},
        {QStringLiteral("passportApi"), m_authApi.get()},
        {QStringLiteral("gameListApi"), m_gameListApi.get()},
        {QStringLiteral("acceleratorApi"), m_acceleratorApi.get()},
        {QStringLiteral("rechargeApi"), m_rechargeApi.get()},
        {QStringLiteral("httpManager"), m_httpManager.get()},
        {QStringLiteral("qrCodeGenerator"), m_qrCodeGenerator.get()},
        {QStringLiteral("singBoxManager"), m_singBoxManager.get()},
    };
}

// To be called before the engine loads the views, since bindings evaluated earlier would not find
// these names. The context takes no ownership of the objects.
void BackendSetup::exposeTo(QQmlContext *context, bool qmlDebuggerActive, bool qmlDebuggerRequested) const
{
    for (const ContextObject &object : contextObjects())
        context->setContextProperty(object.first, object.second);
    context->setContextProperty(QStringLiteral("qmlDebuggerActive"), qmlDebuggerActive);
    context->setContextProperty(QStringLiteral("qmlDebuggerRequested"), qmlDebuggerRequested);
}

// The clients hold a plain pointer. m_httpManager is declared before them and so destroyed after
// them, which keeps that pointer valid for their whole life.
void BackendSetup::attachTransport()
{
    m_authApi->setHttpManager(m_httpManager.get());
    m_gameListApi->setHttpManager(m_httpManager.get());
    m_acceleratorApi->setHttpManager(m_httpManager.get());
    m_rechargeApi->setHttpManager(m_httpManager.get());
}

// Needs an existing QCoreApplication. With the manager as receiver, the connection ends when the
// manager is destroyed, so a later quit calls nothing.
void BackendSetup::connectEngineShutdown()
{
    // First of all handlers: quitting stops the engine and removes its routes
    // before any backend object goes away.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_singBoxManager.get(),
                     &SingBoxManager::shutdown);
}

void BackendSetup::connectAccount()
{
    GlobalData *store = GlobalData::instance();
    AuthApi *auth = m_authApi.get();
    AcceleratorApi *accelerator = m_acceleratorApi.get();
    RechargeApi *recharge = m_rechargeApi.get();

    QObject::connect(auth, &AuthApi::authenticated, store,
                     [store, auth, accelerator, recharge](const QString &, const QString &phone, int userId,
                                                          const QString &deviceSecret, const QString &, int points,
                                                          int vipNum) {
                         const qint64 guid = userId;
                         // Both sessions are in place before the store learns of the sign-in, so
                         // whatever reacts to the new account can already send signed requests.
                         accelerator->setSession(guid, deviceSecret, auth->deviceId());
                         // Also the transport's session: the key of every signed request from here on.
                         recharge->setSession(guid, deviceSecret, auth->deviceId());
                         store->setAuthenticated(phone, userId, points, vipNum);
                         // Signed requests have to pass the client's session guard, so these stay
                         // after setSession(). The leader's teams are not asked for here: they
                         // follow from the leader entry's reply.
                         recharge->loadPurchaseEntry(guid);
                         recharge->loadOrders(guid, 1, 20);
                         recharge->loadLeaderEntry(guid);
                     });
    // The accelerator is the context object because the store can outlive it: destroying the
    // accelerator removes the connection. The login check keeps a change that leaves someone
    // signed in from clearing the session just set.
    QObject::connect(store, &GlobalData::accountChanged, accelerator, [store, accelerator] {
        if (!store->loggedIn())
            accelerator->clearSession();
    });
    QObject::connect(auth, &AuthApi::membershipDataReady, store, &GlobalData::setMembership);
}

void BackendSetup::connectCatalogue()
{
    GlobalData *store = GlobalData::instance();
    GameListApi *catalogue = m_gameListApi.get();
    QObject::connect(catalogue, &GameListApi::commonLoaded, store, &GlobalData::setCommonGames);
    QObject::connect(catalogue, &GameListApi::detailLoaded, store, &GlobalData::updateGameDetail);
    // The signal carries seven values; the first six go to the store and the trailing flag is
    // dropped.
    QObject::connect(catalogue, &GameListApi::pageLoaded, store,
                     [store](const QVariantList &games, const QVariantList &categories, int page, int pageSize,
                             int total, int totalPages, bool) {
                         store->setGames(games, categories, page, pageSize, total, totalPages);
                     });
}

// The handlers pass on the records and drop the server time and paging values. Capturing the plain
// recharge pointer is sound because recharge is also the sender: its destruction ends the
// connection.
void BackendSetup::connectPurchases()
{
    GlobalData *store = GlobalData::instance();
    RechargeApi *recharge = m_rechargeApi.get();

    QObject::connect(recharge, &RechargeApi::purchaseEntryLoaded, store,
                     [store](const QVariantMap &entry, qlonglong) { store->setPurchaseEntry(entry); });
    QObject::connect(recharge, &RechargeApi::publicPurchaseEntryLoaded, store,
                     [store](const QVariantMap &entry, qlonglong) { store->setPublicPurchaseEntry(entry); });
    QObject::connect(recharge, &RechargeApi::ordersLoaded, store,
                     [store](const QVariantList &orders, int, int, int, bool, qlonglong) { store->setOrders(orders); });
    QObject::connect(recharge, &RechargeApi::orderDetailLoaded, store,
                     [store](const QVariantMap &order, qlonglong) { store->setOrderDetail(order); });
    QObject::connect(recharge, &RechargeApi::groupDetailLoaded, store,
                     [store](const QVariantMap &group, qlonglong) { store->setGroupDetail(group); });
    // Writes the same stored group as groupDetailLoaded, so the later of the two signals wins.
    QObject::connect(recharge, &RechargeApi::paidGroupDetailLoaded, store,
                     [store](const QVariantMap &group, qlonglong) { store->setGroupDetail(group); });
    QObject::connect(recharge, &RechargeApi::leaderEntryLoaded, store,
                     [store, recharge](const QVariantMap &entry, qlonglong) {
                         // Stored whether or not the account leads a team. A reply without
                         // is_leader counts as false, and one arriving after sign-out loads no
                         // teams.
                         store->setLeaderEntry(entry);
                         // A boolean true, a non-zero number, or a text other than "", "0" and "false".
                         if (store->loggedIn() && entry.value(QStringLiteral("is_leader")).toBool())
                             recharge->loadLeaderTeams(store->userId(), 1, 20);
                     });
    QObject::connect(recharge, &RechargeApi::leaderTeamsLoaded, store,
                     [store](const QVariantList &teams, int, int, int, bool, qlonglong) { store->setLeaderTeams(teams); });
    QObject::connect(recharge, &RechargeApi::leaderTeamDetailLoaded, store,
                     [store](const QVariantMap &team, qlonglong) { store->setLeaderTeamDetail(team); });
    // A new team becomes the stored detail at once; the refreshed list comes from the client's own
    // follow-up load.
    QObject::connect(recharge, &RechargeApi::leaderTeamCreated, store,
                     [store](const QVariantMap &team, qlonglong) { store->setLeaderTeamDetail(team); });
    QObject::connect(recharge, &RechargeApi::payStatusUpdated, store, [store](const QVariantMap &status, qlonglong) {
        const QVariantMap membership = status.value(QStringLiteral("membership")).toMap();
        // A missing membership, or one that is not an object, reads as an empty map. Skipping it
        // leaves the stored membership as it was instead of replacing it with nothing.
        if (!membership.isEmpty())
            store->setMembership(membership);
    });
}

void BackendSetup::scheduleStartupLoads()
{
    // Bound to the application; the guards keep a set-up that is gone before
    // the first pass of the event loop from being called.
    QPointer<AuthApi> auth = m_authApi.get();
    QPointer<GameListApi> catalogue = m_gameListApi.get();
    QPointer<RechargeApi> recharge = m_rechargeApi.get();
    // With a delay of 0 the loads start once the event loop runs, after the constructor has
    // returned, so connections the caller makes before then also receive the replies.
    QTimer::singleShot(0, QCoreApplication::instance(), [auth, catalogue, recharge] {
        // One missing object means the set-up is gone, so none of the loads starts.
        if (!auth || !catalogue || !recharge)
            return;
        auth->refreshToken();
        catalogue->loadCommon();
        catalogue->loadPage(1, QString(), QString());
        // Takes no guid, so it does not wait for the outcome of the token refresh.
        recharge->loadPublicPurchaseEntry();
    });
}
