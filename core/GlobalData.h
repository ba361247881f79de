#pragma once

#include <QHash>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QFile;

// The process-wide state store that every view reads: the signed-in account, the
// membership, the game lists, the purchase data and the persisted selections.
// It lives on the GUI thread; only translateServerMessage() is called from others.
class GlobalData : public QObject
{
    Q_OBJECT

    Q_PROPERTY(QString apiBaseUrl READ apiBaseUrl CONSTANT)
    Q_PROPERTY(QString passportSmsSendPath READ passportSmsSendPath CONSTANT)
    Q_PROPERTY(QString passportSmsVerifyPath READ passportSmsVerifyPath CONSTANT)
    Q_PROPERTY(QString passportSmsRegisterPath READ passportSmsRegisterPath CONSTANT)
    Q_PROPERTY(QString passportSmsLoginPath READ passportSmsLoginPath CONSTANT)
    Q_PROPERTY(QString passportSmsRefreshPath READ passportSmsRefreshPath CONSTANT)
    Q_PROPERTY(QString passportResetPasswordSendPath READ passportResetPasswordSendPath CONSTANT)
    Q_PROPERTY(QString passportResetPasswordPath READ passportResetPasswordPath CONSTANT)
    Q_PROPERTY(QString smsSceneLogin READ smsSceneLogin CONSTANT)
    Q_PROPERTY(QString smsSceneRegister READ smsSceneRegister CONSTANT)
    Q_PROPERTY(QString smsSceneReset READ smsSceneReset CONSTANT)
    Q_PROPERTY(QString operationSendCode READ operationSendCode CONSTANT)
    Q_PROPERTY(QString operationLoginSms READ operationLoginSms CONSTANT)
    Q_PROPERTY(QString operationRegister READ operationRegister CONSTANT)
    Q_PROPERTY(QString operationLoginPassword READ operationLoginPassword CONSTANT)
    Q_PROPERTY(QString operationRefresh READ operationRefresh CONSTANT)
    Q_PROPERTY(QString operationSendResetCode READ operationSendResetCode CONSTANT)
    Q_PROPERTY(QString operationResetPassword READ operationResetPassword CONSTANT)
    Q_PROPERTY(QString vipEntryPath READ vipEntryPath CONSTANT)
    Q_PROPERTY(QString vipCreateOrderPath READ vipCreateOrderPath CONSTANT)
    Q_PROPERTY(QString vipPayStatusPath READ vipPayStatusPath CONSTANT)
    Q_PROPERTY(QString vipOrdersPath READ vipOrdersPath CONSTANT)
    Q_PROPERTY(QString vipCancelOrderPath READ vipCancelOrderPath CONSTANT)
    Q_PROPERTY(QString operationVipEntry READ operationVipEntry CONSTANT)
    Q_PROPERTY(QString operationVipCreateOrder READ operationVipCreateOrder CONSTANT)
    Q_PROPERTY(QString operationVipPayStatus READ operationVipPayStatus CONSTANT)
    Q_PROPERTY(QString operationVipOrders READ operationVipOrders CONSTANT)
    Q_PROPERTY(QString operationVipCancelOrder READ operationVipCancelOrder CONSTANT)
    Q_PROPERTY(QString gameListPagePath READ gameListPagePath CONSTANT)
    Q_PROPERTY(QString gameListCommonPath READ gameListCommonPath CONSTANT)
    Q_PROPERTY(QString gameListDetailPath READ gameListDetailPath CONSTANT)
    Q_PROPERTY(QString acceleratorPcConfigPath READ acceleratorPcConfigPath CONSTANT)
    Q_PROPERTY(QString nodeConfigAesKeyBase64 READ nodeConfigAesKeyBase64 CONSTANT)
    // The views' words that name the operating system or its files.
    Q_PROPERTY(QString platformEdition READ platformEdition CONSTANT)
    Q_PROPERTY(QString autoStartDescription READ autoStartDescription CONSTANT)
    Q_PROPERTY(QString engineName READ engineName CONSTANT)

    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY accountChanged)
    Q_PROPERTY(QString userPhone READ userPhone NOTIFY accountChanged)
    Q_PROPERTY(int userId READ userId NOTIFY accountChanged)
    Q_PROPERTY(int points READ points NOTIFY accountChanged)
    Q_PROPERTY(int authVipNum READ authVipNum NOTIFY accountChanged)
    Q_PROPERTY(QVariantList commonGames READ commonGames NOTIFY commonGamesChanged)
    Q_PROPERTY(bool commonGamesLoaded READ commonGamesLoaded NOTIFY commonGamesChanged)
    Q_PROPERTY(QVariantMap recentBoostedGame READ recentBoostedGame NOTIFY recentBoostedGameChanged)
    Q_PROPERTY(QVariantList games READ games NOTIFY gamesChanged)
    // The common games, then the page's games, each id (as text) once, its
    // first record kept. It changes before the list that changed it says so.
    Q_PROPERTY(QVariantList knownGames READ knownGames NOTIFY knownGamesChanged)
    Q_PROPERTY(bool gamePageLoaded READ gamePageLoaded NOTIFY gamesChanged)
    Q_PROPERTY(QVariantList gameCategories READ gameCategories NOTIFY gamesChanged)
    Q_PROPERTY(int gamePage READ gamePage NOTIFY gamesChanged)
    Q_PROPERTY(int gamePageSize READ gamePageSize NOTIFY gamesChanged)
    Q_PROPERTY(int gameTotal READ gameTotal NOTIFY gamesChanged)
    Q_PROPERTY(int gameTotalPages READ gameTotalPages NOTIFY gamesChanged)
    Q_PROPERTY(QVariantMap purchaseEntry READ purchaseEntry NOTIFY purchaseEntryChanged)
    Q_PROPERTY(QVariantMap preparedPurchaseData READ preparedPurchaseData NOTIFY preparedPurchaseDataChanged)
    Q_PROPERTY(QVariantMap membership READ membership NOTIFY membershipChanged)
    Q_PROPERTY(QVariantList orders READ orders NOTIFY ordersChanged)
    Q_PROPERTY(QVariantMap orderDetail READ orderDetail NOTIFY orderDetailChanged)
    Q_PROPERTY(QVariantMap groupDetail READ groupDetail NOTIFY groupDetailChanged)
    Q_PROPERTY(QVariantMap leaderEntry READ leaderEntry NOTIFY leaderEntryChanged)
    Q_PROPERTY(QVariantList leaderTeams READ leaderTeams NOTIFY leaderTeamsChanged)
    Q_PROPERTY(QVariantMap leaderTeamDetail READ leaderTeamDetail NOTIFY leaderTeamDetailChanged)
    Q_PROPERTY(QString storageWarning READ storageWarning NOTIFY storageWarningChanged)
    Q_PROPERTY(QStringList storageWarnings READ storageWarnings NOTIFY storageWarningChanged)

public:
    // The one store of the process, made on the first call. Organisation and
    // application names must be set before that call (the settings store uses
    // them), and the start-up's checks of the settings and data places run.
    static GlobalData *instance();

    ~GlobalData() override;

    // Fixed configuration of the service.
    QString apiBaseUrl() const;
    QString passportSmsSendPath() const;
    QString passportSmsVerifyPath() const;
    QString passportSmsRegisterPath() const;
    QString passportSmsLoginPath() const;
    QString passportSmsRefreshPath() const;
    QString passportResetPasswordSendPath() const;
    QString passportResetPasswordPath() const;
    QString smsSceneLogin() const;
    QString smsSceneRegister() const;
    QString smsSceneReset() const;
    QString operationSendCode() const;
    QString operationLoginSms() const;
    QString operationRegister() const;
    QString operationLoginPassword() const;
    QString operationRefresh() const;
    QString operationSendResetCode() const;
    QString operationResetPassword() const;
    QString vipEntryPath() const;
    QString vipCreateOrderPath() const;
    QString vipPayStatusPath() const;
    QString vipOrdersPath() const;
    QString vipCancelOrderPath() const;
    QString operationVipEntry() const;
    QString operationVipCreateOrder() const;
    QString operationVipPayStatus() const;
    QString operationVipOrders() const;
    QString operationVipCancelOrder() const;
    QString gameListPagePath() const;
    QString gameListCommonPath() const;
    QString gameListDetailPath() const;
    QString acceleratorPcConfigPath() const;
    // Read once from the settings store (nodeConfigAesKeySettingsKey()); empty when unset.
    QString nodeConfigAesKeyBase64() const;
    QString platformEdition() const;
    QString autoStartDescription() const;
    QString engineName() const;

    // Keys of the settings store that the passport client uses.
    QString settingsDeviceIdKey() const;
    QString settingsDeviceSecretKey() const;
    QString settingsTokenKey() const;
    QString settingsPhoneKey() const;
    QString settingsAutoLoginKey() const;
    static QString nodeConfigAesKeySettingsKey();

    bool loggedIn() const { return m_loggedIn; }
    QString userPhone() const { return m_userPhone; }
    int userId() const { return m_userId; }
    int points() const { return m_points; }
    int authVipNum() const { return m_authVipNum; }
    QVariantList commonGames() const { return m_commonGames; }
    bool commonGamesLoaded() const { return m_commonGamesLoaded; }
    QVariantMap recentBoostedGame() const { return m_recentBoostedGame; }
    QVariantList games() const { return m_games; }
    QVariantList knownGames() const { return m_knownGames; }
    bool gamePageLoaded() const { return m_gamePageLoaded; }
    QVariantList gameCategories() const { return m_gameCategories; }
    int gamePage() const { return m_gamePage; }
    int gamePageSize() const { return m_gamePageSize; }
    int gameTotal() const { return m_gameTotal; }
    int gameTotalPages() const { return m_gameTotalPages; }
    QVariantMap purchaseEntry() const { return m_purchaseEntry; }
    QVariantMap preparedPurchaseData() const { return m_preparedPurchaseData; }
    QVariantMap membership() const { return m_membership; }
    QVariantList orders() const { return m_orders; }
    QVariantMap orderDetail() const { return m_orderDetail; }
    QVariantMap groupDetail() const { return m_groupDetail; }
    QVariantMap leaderEntry() const { return m_leaderEntry; }
    QVariantList leaderTeams() const { return m_leaderTeams; }
    QVariantMap leaderTeamDetail() const { return m_leaderTeamDetail; }
    // The latest warning for the user that something will not be kept (or was
    // left alone); empty while there is none.
    QString storageWarning() const { return m_storageWarnings.isEmpty() ? QString() : m_storageWarnings.constLast(); }
    // Every such warning of this run, each once, in the order they came.
    QStringList storageWarnings() const { return m_storageWarnings; }

    // The known game of that id (as text), or nothing: a lookup that reads one
    // record however long the catalogue is.
    Q_INVOKABLE QVariant knownGame(const QString &id) const;
    // The ids (as text) of the known games, in their order.
    Q_INVOKABLE QStringList knownGameIds() const;
    // Puts non-empty text on the application clipboard; false for empty text.
    Q_INVOKABLE bool copyToClipboard(const QString &text) const;
    // The route key saved for the game (id trimmed), or an empty text.
    Q_INVOKABLE QString savedGameRouteSelection(const QString &gameId) const;
    // Remembers the game whose acceleration started, in memory and on disk.
    Q_INVOKABLE void saveRecentBoostedGame(const QVariantMap &game);
    // Remembers the route chosen for a game, in memory and on disk.
    Q_INVOKABLE void saveGameRouteSelection(const QString &gameId, const QString &routeKey);
    Q_INVOKABLE void setPreparedPurchaseData(const QVariantMap &data);
    // Sign-out: forgets the account and every per-user record.
    Q_INVOKABLE void clearSessionData();

    // Fed by the backend wiring.
    void setAuthenticated(const QString &phone, int userId, int points, int vipNum);
    void setMembership(const QVariantMap &membership);
    void setCommonGames(const QVariantList &list);
    void setGames(const QVariantList &list, const QVariantList &categories, int page, int pageSize,
                  int total, int totalPages);
    void updateGameDetail(const QVariantMap &detail);
    // The purchase entry to show and prepare plans from; cached while signed in.
    void setPurchaseEntry(const QVariantMap &entry);
    // The public purchase entry: always cached, shown only while signed out.
    void setPublicPurchaseEntry(const QVariantMap &entry);
    void setOrders(const QVariantList &orders);
    void setOrderDetail(const QVariantMap &order);
    void setGroupDetail(const QVariantMap &group);
    void setLeaderEntry(const QVariantMap &entry);
    void setLeaderTeams(const QVariantList &teams);
    void setLeaderTeamDetail(const QVariantMap &team);

    // Tells the window, once per text and run, that what it stores will not be kept.
    void warnAboutStorage(const QString &message);

    // The program's text for a known English server message, else the message itself.
    // Called from the HTTP worker thread too: it reads only a fixed table.
    QString translateServerMessage(const QString &message) const;

signals:
    void trace(const QString &message);
    void accountChanged();
    void commonGamesChanged();
    void recentBoostedGameChanged();
    void gamesChanged();
    void knownGamesChanged();
    void purchaseEntryChanged();
    void preparedPurchaseDataChanged();
    void membershipChanged();
    void ordersChanged();
    void orderDetailChanged();
    void groupDetailChanged();
    void leaderEntryChanged();
    void leaderTeamsChanged();
    void leaderTeamDetailChanged();
    void storageWarningChanged();

private:
    explicit GlobalData(QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(GlobalData)

    void refuseDataFile(const QString &path, const QString &problem);
    bool openDataFile(QFile &file, const QString &name);
    void restoreRecentBoostedGame();
    void restoreGameRouteSelections();
    void restorePublicPurchaseEntry();
    void clearPurchaseEntryForSignOut();
    void showPurchaseEntry(const QVariantMap &entry, bool lookForMembership);
    void cachePublicPurchaseEntry(const QVariantMap &entry);
    void discoverMembership(const QVariantMap &entry);
    void updateKnownGames();

    bool m_loggedIn = false;
    QString m_userPhone;
    int m_userId = 0;
    int m_points = 0;
    int m_authVipNum = 0;
    QVariantList m_commonGames;
    bool m_commonGamesLoaded = false;
    QVariantMap m_recentBoostedGame;
    QHash<QString, QString> m_gameRouteSelections;
    QVariantList m_games;
    bool m_gamePageLoaded = false;
    QVariantList m_knownGames;
    // Each known id (as text) and its record's place in m_knownGames.
    QHash<QString, qsizetype> m_knownGameIndex;
    QVariantList m_gameCategories;
    int m_gamePage = 1;
    int m_gamePageSize = 12;
    int m_gameTotal = 0;
    int m_gameTotalPages = 1;
    QVariantMap m_publicPurchaseEntry;
    QVariantMap m_purchaseEntry;
    QVariantMap m_preparedPurchaseData;
    QVariantMap m_membership;
    QVariantList m_orders;
    QVariantMap m_orderDetail;
    QVariantMap m_groupDetail;
    QVariantMap m_leaderEntry;
    QVariantList m_leaderTeams;
    QVariantMap m_leaderTeamDetail;
    QStringList m_storageWarnings;
    QSettings m_settings;
    QString m_nodeConfigAesKeyBase64;
};
