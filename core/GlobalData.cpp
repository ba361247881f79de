/*
 * Holds account state, game lists and purchase data in memory and announces changes through Qt
 * signals. The constructor restores two JSON files and the cached purchase entry by assigning
 * members directly, since nothing can be connected yet. Later, a new game list rebuilds the
 * known-games index, and a game list or purchase entry leads to freshly prepared plans. m_loggedIn
 * steers the purchase path, deciding whether an entry is cached or shown, so the account must be
 * set before a user's entry arrives. The two saved selections are written to disk first, and
 * memory follows only when the write succeeded.
 */
#include "GlobalData.h"

#include "DataLocation.h"
#include "PurchasePlanPreparation.h"
#include "SettingsLocation.h"

#include "platform/OwnedFolder.h"
#include "platform/PlatformTexts.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>
#include <QtDebug>

#include <optional>

namespace {

const QString kRecentBoostedGameFileName = QStringLiteral("recent_boosted_game.json");
const QString kGameRouteSelectionsFileName = QStringLiteral("game_route_selections.json");
const QString kPublicPurchaseEntryCache = QStringLiteral("data/public_purchase_entry");
// warnAboutStorage drops repeats by comparing whole texts, so these three warnings are kept
// constant: putting a path or an error into one would make each variant count as a new warning.
const QString kSettingsNotKept = QStringLiteral("设置保存位置不安全，本次运行的设置和登录信息不会保存");
const QString kDataFileLeftAlone = QStringLiteral("本地数据文件不安全，最近加速的游戏和线路选择本次不会保存");
const QString kDataNotKept = QStringLiteral("数据保存位置不安全，本次运行的运行日志、最近加速的游戏和线路选择不会保存");
// A saved record is a few hundred bytes; anything near this is not ours.
constexpr qint64 kMaximumRecentGameFileSize = 1024 * 1024;

// The keys of a game that the recent boosted game keeps.
const QStringList &recentGameKeys()
{
    // saveRecentBoostedGame copies only these keys, and only those the game has. Some fields are
    // listed under two spellings, such as ip_list and ipList, and whichever is present is kept
    // under its own name. A field missing here is lost after the next save.
    static const QStringList keys{
        QStringLiteral("id"),           QStringLiteral("name"),
        QStringLiteral("title"),        QStringLiteral("en"),
        QStringLiteral("hue"),          QStringLiteral("cat"),
        QStringLiteral("country"),      QStringLiteral("vendor"),
        QStringLiteral("hot"),          QStringLiteral("popular"),
        QStringLiteral("ping"),         QStringLiteral("servers"),
        QStringLiteral("iconSource"),   QStringLiteral("backgroundSource"),
        QStringLiteral("packageName"),  QStringLiteral("package_name"),
        QStringLiteral("ip_list"),      QStringLiteral("ipList"),
    };
    return keys;
}

// Both keys are present from the start, and setMembership merges over this map, so vip_num and
// is_vip can be read even when a server record names neither.
QVariantMap defaultMembership()
{
    return {
        {QStringLiteral("vip_num"), 0},
        {QStringLiteral("is_vip"), false},
    };
}

// The overlay wins where both maps hold a key: {a:1, b:2} with overlay {b:3} gives {a:1, b:3}. The
// base is taken by value, so the caller's map stays as it was.
QVariantMap mergedOver(QVariantMap base, const QVariantMap &overlay)
{
    for (auto it = overlay.constBegin(); it != overlay.constEnd(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Keys whose presence marks a map as a membership record.
const QStringList &membershipKeys()
{
    static const QStringList keys{
        QStringLiteral("vip_num"),     QStringLiteral("vipNum"),
        QStringLiteral("is_vip"),      QStringLiteral("active"),
        QStringLiteral("vip_type"),    QStringLiteral("member_type"),
        QStringLiteral("expire_at"),   QStringLiteral("vip_expire_at"),
        QStringLiteral("end_time"),    QStringLiteral("valid_until"),
    };
    return keys;
}

// Only the presence of a key counts, not its value, so {is_vip: false} is a membership record too.
// An empty map never is.
bool looksLikeMembership(const QVariantMap &map)
{
    for (const QString &key : membershipKeys())
        if (map.contains(key))
            return true;
    return false;
}

// A missing mode, a missing list or a value of another type converts to an empty map or list, so
// the count is then 0 and needs no checks by the caller.
int listSize(const QVariantMap &prepared, const QString &mode, const QString &list)
{
    return prepared.value(mode).toMap().value(list).toList().size();
}

int productCount(const QVariantMap &prepared, const QString &mode)
{
    return listSize(prepared, mode, QStringLiteral("products"));
}

// Serves the log lines only. Reading and writing go through OwnedFolder with the bare file name,
// so that its checks of folder and file are not bypassed by a path.
QString dataFilePath(const QString &name)
{
    return QDir(DataLocation::folderPath()).filePath(name);
}

// The object a JSON text holds; nullopt when the text is not JSON or holds no
// object (problem, when given, then says why the parser stopped).
std::optional<QJsonObject> parsedJsonObject(const QByteArray &text, QString *problem = nullptr)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return document.object();
    if (problem)
        *problem = error.errorString();
    return std::nullopt;
}

// The outcomes differ in what the caller tells: Skipped is silent, Refused is logged and shown to
// the user, and the two failures are only logged. Written is the default, so an empty initialiser
// means success.
struct JsonFileWrite
{
    enum Outcome { Written, Skipped, Refused, OpenFailed, CommitFailed };
    Outcome outcome = Written;
    QString error;
};

QString folderProblem(const OwnedFolder &folder)
{
    return QStringLiteral("folder %1: %2").arg(DataLocation::folderPath(), folder.problem());
}

// Replaces the data file of that name atomically: either the whole new content
// is in place, or the old content is untouched. A data folder or a file in it
// that is a link or another user's is left alone. The file is mode 0600.
JsonFileWrite writeJsonFile(const QString &name, const QJsonObject &object)
{
    // The start-up refused the folder and has said so: nothing is kept this run.
    if (DataLocation::isRefused())
        return {JsonFileWrite::Skipped, {}};
    OwnedFolder folder;
    // A save asks for a missing folder to be made, while openDataFile asks for it to be left
    // missing, so merely starting the program does not call for the folder.
    switch (folder.open(DataLocation::folderPath(), OwnedFolder::Missing::Make)) {
    case OwnedFolder::Status::Unsafe:
        return {JsonFileWrite::Refused, folderProblem(folder)};
    case OwnedFolder::Status::Unavailable:
        return {JsonFileWrite::OpenFailed, folder.problem()};
    case OwnedFolder::Status::Usable:
        break;
    }
    // Checked before the replacement starts, so that a file which must be left alone is reported
    // as Refused, which warns the user, and not as an ordinary write failure.
    if (const QString problem = folder.fileProblem(name); !problem.isEmpty())
        return {JsonFileWrite::Refused, problem};
    QString error;
    switch (folder.replaceFile(name, QJsonDocument(object).toJson(QJsonDocument::Indented), &error)) {
    case OwnedFolder::Replacement::NotOpened:
        return {JsonFileWrite::OpenFailed, error};
    case OwnedFolder::Replacement::NotCommitted:
        return {JsonFileWrite::CommitFailed, error};
    case OwnedFolder::Replacement::Replaced:
        break;
    }
    return {};
}

} // namespace

// A function-local static: C++ builds it once, on the first call, and destroys it at program exit.
// Callers must not delete the pointer.
GlobalData *GlobalData::instance()
{
    static GlobalData store;
    return &store;
}

GlobalData::GlobalData(QObject *parent)
    : QObject(parent)
    , m_membership(defaultMembership())
{
    // Signals emitted during construction reach nobody. The warnings stay in m_storageWarnings,
    // where a view created later reads them; if both apply, the data warning is the latest and so
    // the one storageWarning() returns.
    if (!SettingsLocation::isPersistent())
        warnAboutStorage(kSettingsNotKept);
    if (DataLocation::isRefused())
        warnAboutStorage(kDataNotKept);
    m_nodeConfigAesKeyBase64 = m_settings.value(nodeConfigAesKeySettingsKey()).toString();
    restoreRecentBoostedGame();
    restoreGameRouteSelections();
    restorePublicPurchaseEntry();
}

GlobalData::~GlobalData() = default;

// The base ends without a slash and each path below starts with one, so simple concatenation gives
// exactly one slash between them.
QString GlobalData::apiBaseUrl() const { return QStringLiteral("https://api.vessin.invalid"); }
QString GlobalData::passportSmsSendPath() const { return QStringLiteral("/passport/sms/send"); }
QString GlobalData::passportSmsVerifyPath() const { return QStringLiteral("/passport/sms/verify"); }
QString GlobalData::passportSmsRegisterPath() const { return QStringLiteral("/passport/sms/register"); }
QString GlobalData::passportSmsLoginPath() const { return QStringLiteral("/passport/sms/login"); }
QString GlobalData::passportSmsRefreshPath() const { return QStringLiteral("/passport/sms/refresh"); }
QString GlobalData::passportResetPasswordSendPath() const { return QStringLiteral("/passport/sms/appresetpassword/send"); }
QString GlobalData::passportResetPasswordPath() const { return QStringLiteral("/passport/sms/appresetpassword"); }
QString GlobalData::smsSceneLogin() const { return QStringLiteral("login"); }
QString GlobalData::smsSceneRegister() const { return QStringLiteral("register"); }
QString GlobalData::smsSceneReset() const { return QStringLiteral("reset"); }
QString GlobalData::operationSendCode() const { return QStringLiteral("send_code"); }
QString GlobalData::operationLoginSms() const { return QStringLiteral("login_sms"); }
QString GlobalData::operationRegister() const { return QStringLiteral("register"); }
QString GlobalData::operationLoginPassword() const { return QStringLiteral("login_password"); }
QString GlobalData::operationRefresh() const { return QStringLiteral("refresh"); }
QString GlobalData::operationSendResetCode() const { return QStringLiteral("send_reset_code"); }
QString GlobalData::operationResetPassword() const { return QStringLiteral("reset_password"); }
QString GlobalData::vipEntryPath() const { return QStringLiteral("/api/vip/entry"); }
QString GlobalData::vipCreateOrderPath() const { return QStringLiteral("/api/vip/order/wechat-pay"); }
QString GlobalData::vipPayStatusPath() const { return QStringLiteral("/api/vip/order/pay-status"); }
QString GlobalData::vipOrdersPath() const { return QStringLiteral("/api/vip/orders"); }
QString GlobalData::vipCancelOrderPath() const { return QStringLiteral("/api/vip/order/cancel"); }
QString GlobalData::operationVipEntry() const { return QStringLiteral("vip_entry"); }
QString GlobalData::operationVipCreateOrder() const { return QStringLiteral("vip_create_order"); }
QString GlobalData::operationVipPayStatus() const { return QStringLiteral("vip_pay_status"); }
QString GlobalData::operationVipOrders() const { return QStringLiteral("vip_orders"); }
QString GlobalData::operationVipCancelOrder() const { return QStringLiteral("vip_cancel_order"); }
QString GlobalData::gameListPagePath() const { return QStringLiteral("/api/user/gamelist/pc/page"); }
QString GlobalData::gameListCommonPath() const { return QStringLiteral("/api/user/gamelist/common"); }
QString GlobalData::gameListDetailPath() const { return QStringLiteral("/api/user/gamelist/pc/detail"); }
QString GlobalData::acceleratorPcConfigPath() const { return QStringLiteral("/api/user/points/node-lists"); }
QString GlobalData::nodeConfigAesKeyBase64() const { return m_nodeConfigAesKeyBase64; }
QString GlobalData::platformEdition() const { return PlatformTexts::edition(); }
QString GlobalData::autoStartDescription() const { return PlatformTexts::autoStartDescription(); }
QString GlobalData::engineName() const { return PlatformTexts::engineName(); }

// These texts are the names under which values already lie in users' settings stores. Changing one
// makes the earlier value unreachable, for example a saved token.
QString GlobalData::settingsDeviceIdKey() const { return QStringLiteral("auth/device_id"); }
QString GlobalData::settingsDeviceSecretKey() const { return QStringLiteral("auth/device_secret"); }
QString GlobalData::settingsTokenKey() const { return QStringLiteral("auth/token"); }
QString GlobalData::settingsPhoneKey() const { return QStringLiteral("auth/phone"); }
QString GlobalData::settingsAutoLoginKey() const { return QStringLiteral("auth/auto_login"); }
QString GlobalData::nodeConfigAesKeySettingsKey() { return QStringLiteral("data/node_config_aes_key_base64"); }

// ---- Account and membership -------------------------------------------------

void GlobalData::setAuthenticated(const QString &phone, int userId, int points, int vipNum)
{
    // A positive user id is the sole test for being signed in; the other fields are stored
    // whatever the id is. All five members are set before accountChanged because their properties
    // share that one signal, and a listener may read any of them.
    m_loggedIn = userId > 0;
    m_userPhone = phone;
    m_userId = userId;
    m_points = points;
    m_authVipNum = vipNum;
    emit accountChanged();
    // Membership follows accountChanged, so a listener of that signal still sees the former
    // membership. A vipNum of 0 gives is_vip false, and 1 or more gives true. Other membership
    // keys already held stay, as this is a merge.
    setMembership({
        {QStringLiteral("vip_num"), vipNum},
        {QStringLiteral("is_vip"), vipNum >= 1},
    });
}

void GlobalData::setMembership(const QVariantMap &membership)
{
    // An empty map resets to the default, while any other map is laid over the current one, so a
    // partial record updates only the keys it names. To drop old keys, call with an empty map
    // first.
    m_membership = membership.isEmpty() ? defaultMembership() : mergedOver(m_membership, membership);
    emit membershipChanged();
}

// ---- Game lists ---------------------------------------------------------------

void GlobalData::setCommonGames(const QVariantList &list)
{
    m_commonGames = list;
    // Set even for an empty list, so that a view can tell "loaded, but no games" from "not loaded
    // yet".
    m_commonGamesLoaded = true;
    updateKnownGames();
    emit commonGamesChanged();

    // The page list, once there is one, is what plans are prepared with.
    if (!m_purchaseEntry.isEmpty() && m_games.isEmpty()) {
        m_preparedPurchaseData = PurchasePlanPreparation::preparePurchaseData(m_purchaseEntry, m_commonGames);
        emit preparedPurchaseDataChanged();
    }
}

void GlobalData::setGames(const QVariantList &list, const QVariantList &categories, int page,
                          int pageSize, int total, int totalPages)
{
    m_games = list;
    // Must be set before updateKnownGames(), which adds the page's games only when this flag is
    // true.
    m_gamePageLoaded = true;
    m_gameCategories = categories;
    m_gamePage = page;
    m_gamePageSize = pageSize;
    m_gameTotal = total;
    // The page count is never below 1: a total of 0 pages from the server becomes 1, matching the
    // initial value.
    m_gameTotalPages = totalPages < 1 ? 1 : totalPages;
    updateKnownGames();
    emit gamesChanged();

    if (!m_purchaseEntry.isEmpty()) {
        m_preparedPurchaseData = PurchasePlanPreparation::preparePurchaseData(m_purchaseEntry, m_games);
        emit preparedPurchaseDataChanged();
    }
}

void GlobalData::updateGameDetail(const QVariantMap &detail)
{
    if (detail.isEmpty())
        return;
    const QString package = detail.value(QStringLiteral("package_name")).toString().trimmed();
    const QString country = detail.value(QStringLiteral("country")).toString().trimmed();
    const QString id = detail.value(QStringLiteral("id")).toString().trimmed();
    // Without a package or an id there is nothing to match on, and such a detail is dropped before
    // it touches either list.
    if (package.isEmpty() && id.isEmpty())
        return;

    // A game matches by package, narrowed by country when the detail has one, or else by id. A
    // detail with package "a.b" and country "US" matches a.b in US, but a.b in JP only if the ids
    // are equal; with no country it matches a.b in every country. Several records can therefore
    // match, and all are updated.
    const auto matches = [&](const QVariantMap &game) {
        const QString gamePackage = game.value(QStringLiteral("package_name")).toString().trimmed();
        const QString gameCountry = game.value(QStringLiteral("country")).toString().trimmed();
        if (!package.isEmpty() && package == gamePackage && (country.isEmpty() || country == gameCountry))
            return true;
        return !id.isEmpty() && id == game.value(QStringLiteral("id")).toString().trimmed();
    };
    // Reports a change only when the merge altered a record, so receiving the same detail twice
    // emits no signals the second time. Detail fields win over the fields in the list, and list
    // fields that the detail lacks remain.
    const auto mergeInto = [&](QVariantList &list) {
        bool changed = false;
        for (QVariant &element : list) {
            const QVariantMap game = element.toMap();
            if (!matches(game))
                continue;
            const QVariantMap merged = mergedOver(game, detail);
            if (merged != game) {
                element = merged;
                changed = true;
            }
        }
        return changed;
    };

    // Two separate calls, because joining them with || would skip the page list whenever the
    // common list had changed. Both lists are updated before any signal, so listeners never see
    // one merged and the other not.
    const bool commonChanged = mergeInto(m_commonGames);
    const bool pageChanged = mergeInto(m_games);
    // m_knownGames holds its own copies of the records, so it has to be rebuilt to pick up the
    // merged fields.
    if (commonChanged || pageChanged)
        updateKnownGames();
    if (commonChanged)
        emit commonGamesChanged();
    if (pageChanged)
        emit gamesChanged();
}

// The window's list of every game it knows: the common list, then the page
// (the common list again until a page has loaded), each id once.
void GlobalData::updateKnownGames()
{
    // List and index are cleared and refilled together; the positions in the index are valid only
    // for this very list.
    m_knownGames.clear();
    m_knownGameIndex.clear();
    const auto add = [this](const QVariantList &list) {
        for (const QVariant &game : list) {
            if (game.isNull())
                continue;
            // Ids are compared as text, so the number 7 and the text "7" are the same game.
            // Records without an id share the empty text, and only the first of them is kept.
            const QString id = game.toMap().value(QStringLiteral("id")).toString();
            if (m_knownGameIndex.contains(id))
                continue;
            // The size before the append is the position the record is about to get: 0 for the
            // first one. Swapping these two lines would shift every position by one.
            m_knownGameIndex.insert(id, m_knownGames.size());
            m_knownGames.append(game);
        }
    };
    add(m_commonGames);
    if (m_gamePageLoaded)
        add(m_games);
    emit knownGamesChanged();
}

// An unknown id gives an invalid QVariant. The position needs no range check because
// updateKnownGames() fills index and list in step.
QVariant GlobalData::knownGame(const QString &id) const
{
    const auto found = m_knownGameIndex.constFind(id);
    return found == m_knownGameIndex.cend() ? QVariant() : m_knownGames.at(found.value());
}

// A hash has no useful order, so each id is written to the slot its position names: {"9":1, "4":0}
// gives ["4", "9"]. No slot stays empty, as every known game has exactly one index entry.
QStringList GlobalData::knownGameIds() const
{
    QStringList ids(m_knownGames.size());
    for (auto it = m_knownGameIndex.cbegin(); it != m_knownGameIndex.cend(); ++it)
        ids[it.value()] = it.key();
    return ids;
}

// ---- Purchase entry -----------------------------------------------------------

void GlobalData::setPurchaseEntry(const QVariantMap &entry)
{
    showPurchaseEntry(entry, true);
}

void GlobalData::setPublicPurchaseEntry(const QVariantMap &entry)
{
    // An empty entry is ignored, so it cannot wipe a usable cache.
    if (entry.isEmpty())
        return;
    cachePublicPurchaseEntry(entry);
    // The size is measured on a JSON form made just for this log line. The settings store receives
    // the map itself, hence the approximate sign in the message.
    const qsizetype bytes = QJsonDocument(QJsonObject::fromVariantMap(entry)).toJson(QJsonDocument::Compact).size();
    qInfo().noquote() << QStringLiteral("[Data] 公开会员入口已缓存 bytes≈%1").arg(bytes);
    // While signed in the user's own entry stays on display.
    if (!m_loggedIn)
        setPurchaseEntry(entry);
}

// The common path for showing an entry: store it, cache it if signed in, prepare plans, signal,
// log, then look for a membership. Sign-out passes false for the last step.
void GlobalData::showPurchaseEntry(const QVariantMap &entry, bool lookForMembership)
{
    QElapsedTimer timer;
    timer.start();
    m_purchaseEntry = entry;
    // Signed out, nothing is cached here: setPublicPurchaseEntry has already done so, and sign-out
    // passes the cached entry itself. An empty entry does not replace the cache.
    if (m_loggedIn && !entry.isEmpty())
        cachePublicPurchaseEntry(entry);

    // Chosen by whether the page list is empty, not by whether a page has loaded, so an empty page
    // falls back to the common games. Both operands are members, so the reference binds without a
    // copy; it is used only before the signals, whose listeners might change the lists.
    const QVariantList &gameList = m_games.isEmpty() ? m_commonGames : m_games;
    // Prepared before the first signal, so a listener of purchaseEntryChanged already reads plans
    // that belong to the new entry.
    m_preparedPurchaseData = PurchasePlanPreparation::preparePurchaseData(entry, gameList);
    emit purchaseEntryChanged();
    emit preparedPurchaseDataChanged();

    // Read after both signals, so the time includes the views' reactions.
    const qint64 elapsed = timer.elapsed();
    const QString group = QStringLiteral("group");
    const QString message =
        QStringLiteral("[Data] 会员购买选项已准备 elapsed=%1ms shared=%2 private=%3 group=%4 groupGames=%5")
            .arg(elapsed)
            .arg(productCount(m_preparedPurchaseData, QStringLiteral("shared")))
            .arg(productCount(m_preparedPurchaseData, QStringLiteral("private")))
            .arg(productCount(m_preparedPurchaseData, group))
            .arg(listSize(m_preparedPurchaseData, group, QStringLiteral("gameOptions")));
    qInfo().noquote() << message;
    emit trace(message);

    if (lookForMembership)
        discoverMembership(entry);
}

// Keeps the entry in two places: the member serves sign-out during this run, the settings store
// serves restorePublicPurchaseEntry() at the next start.
void GlobalData::cachePublicPurchaseEntry(const QVariantMap &entry)
{
    m_publicPurchaseEntry = entry;
    m_settings.setValue(kPublicPurchaseEntryCache, entry);
    // Written through at once: the cache is what the next start shows.
    m_settings.sync();
}

// Merges the first membership map found in the entry: under its own membership keys,
// then under those of a user/account/profile/data map, else the entry itself.
void GlobalData::discoverMembership(const QVariantMap &entry)
{
    static const QStringList membershipFields{QStringLiteral("membership"), QStringLiteral("member"),
                                              QStringLiteral("vip")};
    static const QStringList containers{QStringLiteral("user"), QStringLiteral("account"),
                                        QStringLiteral("profile"), QStringLiteral("data")};
    const auto findIn = [](const QVariantMap &source, QVariantMap *found) {
        // The order of the fields sets the priority, and a candidate must hold a membership key. A
        // plain value such as vip = 1 converts to an empty map and is passed over.
        for (const QString &field : membershipFields) {
            const QVariantMap candidate = source.value(field).toMap();
            if (looksLikeMembership(candidate)) {
                *found = candidate;
                return true;
            }
        }
        return false;
    };

    QVariantMap membership;
    bool found = findIn(entry, &membership);
    // Stops at the first hit. For {user: {vip: {vip_num: 2}}} the top level gives nothing, then
    // "user" yields {vip_num: 2}, which is merged into the membership.
    for (int i = 0; !found && i < containers.size(); ++i)
        found = findIn(entry.value(containers.at(i)).toMap(), &membership);
    // Tried last, because a match here merges all of the entry's keys into the membership, not
    // just those of a nested record.
    if (!found && looksLikeMembership(entry)) {
        membership = entry;
        found = true;
    }
    if (found)
        setMembership(membership);
}

void GlobalData::restorePublicPurchaseEntry()
{
    const QVariant value = m_settings.value(kPublicPurchaseEntryCache);
    m_publicPurchaseEntry = value.toMap();
    // The stored value may also be a text holding JSON, which does not convert to a map directly.
    // A text that is not a JSON object leaves the entry empty, and the method then restores
    // nothing.
    if (m_publicPurchaseEntry.isEmpty() && value.typeId() == QMetaType::QString) {
        if (const auto object = parsedJsonObject(value.toString().toUtf8()))
            m_publicPurchaseEntry = object->toVariantMap();
    }
    if (m_publicPurchaseEntry.isEmpty())
        return;

    // No game list is loaded yet; the first one to arrive prepares the plans again.
    m_purchaseEntry = m_publicPurchaseEntry;
    // Done here and not through showPurchaseEntry(), so no signal is emitted and no membership is
    // taken from the cache: until sign-in or fresh data the membership stays at its default.
    m_preparedPurchaseData = PurchasePlanPreparation::preparePurchaseData(m_purchaseEntry, {});
    qInfo().noquote()
        << QStringLiteral("[Data] 已从本地缓存恢复公开会员入口，等待网络/登录刷新 shared=%1 private=%2 group=%3")
               .arg(productCount(m_preparedPurchaseData, QStringLiteral("shared")))
               .arg(productCount(m_preparedPurchaseData, QStringLiteral("private")))
               .arg(productCount(m_preparedPurchaseData, QStringLiteral("group")));
}

// ---- Plain setters ------------------------------------------------------------

void GlobalData::setPreparedPurchaseData(const QVariantMap &data)
{
    // Holds only until plans are prepared again: the next purchase entry, or a game list that
    // triggers a preparation, overwrites it.
    m_preparedPurchaseData = data;
    emit preparedPurchaseDataChanged();
}

// This setter and those below emit on every call, even when the value is unchanged, so bound views
// re-evaluate after each refresh.
void GlobalData::setOrders(const QVariantList &orders)
{
    m_orders = orders;
    emit ordersChanged();
}

void GlobalData::setOrderDetail(const QVariantMap &order)
{
    m_orderDetail = order;
    emit orderDetailChanged();
}

void GlobalData::setGroupDetail(const QVariantMap &group)
{
    m_groupDetail = group;
    emit groupDetailChanged();
}

void GlobalData::setLeaderEntry(const QVariantMap &entry)
{
    m_leaderEntry = entry;
    emit leaderEntryChanged();
}

void GlobalData::setLeaderTeams(const QVariantList &teams)
{
    m_leaderTeams = teams;
    emit leaderTeamsChanged();
}

void GlobalData::setLeaderTeamDetail(const QVariantMap &team)
{
    m_leaderTeamDetail = team;
    emit leaderTeamDetailChanged();
}

// ---- Sign-out and clipboard ---------------------------------------------------

void GlobalData::clearSessionData()
{
    // Cleared first because showPurchaseEntry(), reached further down, caches what it shows while
    // m_loggedIn is true.
    m_loggedIn = false;
    m_userPhone.clear();
    m_userId = 0;
    m_points = 0;
    m_authVipNum = 0;
    emit accountChanged();

    setMembership({});
    clearPurchaseEntryForSignOut();

    // Cleared through the setters, not directly, so that each view showing such a record is told
    // to drop it.
    setOrders({});
    setOrderDetail({});
    setGroupDetail({});
    setLeaderEntry({});
    setLeaderTeams({});
    setLeaderTeamDetail({});
}

// Signed out, the shop shows the cached entry again, or nothing when there is none.
// The membership stays at its default even when the cached entry carries one.
void GlobalData::clearPurchaseEntryForSignOut()
{
    if (!m_publicPurchaseEntry.isEmpty()) {
        // Passes the member itself by reference. That works because the user is signed out by now,
        // so showPurchaseEntry() does not assign to the same member again.
        showPurchaseEntry(m_publicPurchaseEntry, false);
        return;
    }
    m_purchaseEntry.clear();
    emit purchaseEntryChanged();
    m_preparedPurchaseData.clear();
    emit preparedPurchaseDataChanged();
}

bool GlobalData::copyToClipboard(const QString &text) const
{
    if (text.isEmpty())
        return false;
    // The clipboard belongs to the GUI application object, and qGuiApp is null while none exists;
    // the caller then gets false as for empty text.
    QClipboard *clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard)
        return false;
    clipboard->setText(text, QClipboard::Clipboard);
    return true;
}

// ---- Persisted selections -----------------------------------------------------

void GlobalData::saveRecentBoostedGame(const QVariantMap &game)
{
    // The trimmed id serves the check and the log; the record keeps the id as given. A game
    // without an id is not saved, since restoreRecentBoostedGame() would reject its file.
    const QString id = game.value(QStringLiteral("id")).toString().trimmed();
    if (id.isEmpty())
        return;

    QVariantMap record;
    for (const QString &key : recentGameKeys()) {
        const auto found = game.constFind(key);
        if (found != game.constEnd())
            record.insert(key, found.value());
    }

    const QString path = dataFilePath(kRecentBoostedGameFileName);
    // The file comes first: each outcome other than Written returns before m_recentBoostedGame
    // changes, so a failed save leaves the earlier game in memory and emits no signal.
    const JsonFileWrite written = writeJsonFile(kRecentBoostedGameFileName, QJsonObject::fromVariantMap(record));
    if (written.outcome == JsonFileWrite::Skipped)
        return;
    if (written.outcome == JsonFileWrite::Refused) {
        refuseDataFile(path, written.error);
        return;
    }
    if (written.outcome == JsonFileWrite::OpenFailed) {
        qWarning().noquote() << QStringLiteral("[Data] 最近加速游戏保存失败 path=%1 error=%2")
                                    .arg(path, written.error);
        return;
    }
    if (written.outcome == JsonFileWrite::CommitFailed) {
        qWarning().noquote() << QStringLiteral("[Data] 最近加速游戏提交失败 path=%1 error=%2")
                                    .arg(path, written.error);
        return;
    }

    m_recentBoostedGame = record;
    emit recentBoostedGameChanged();
    qInfo().noquote() << QStringLiteral("[Data] 最近加速游戏已保存 id=%1 name=%2 path=%3")
                             .arg(id, record.value(QStringLiteral("name")).toString(), path);
}

void GlobalData::saveGameRouteSelection(const QString &gameId, const QString &routeKey)
{
    const QString id = gameId.trimmed();
    const QString key = routeKey.trimmed();
    if (id.isEmpty() || key.isEmpty())
        return;
    // Choosing the route already held needs no write. A first choice for a game, or a different
    // key, goes on.
    const auto held = m_gameRouteSelections.constFind(id);
    if (held != m_gameRouteSelections.constEnd() && held.value() == key)
        return;

    // The new choice goes into a copy, so that a failed write leaves the held selections as they
    // were. The file contains all games' choices, so it is rewritten whole: with {"7":"a"} held,
    // saving " b " for "7" writes {"7":"b"}.
    QHash<QString, QString> updated = m_gameRouteSelections;
    updated.insert(id, key);
    QJsonObject object;
    for (auto it = updated.constBegin(); it != updated.constEnd(); ++it)
        object.insert(it.key(), it.value());

    const QString path = dataFilePath(kGameRouteSelectionsFileName);
    const JsonFileWrite written = writeJsonFile(kGameRouteSelectionsFileName, object);
    if (written.outcome == JsonFileWrite::Skipped)
        return;
    if (written.outcome == JsonFileWrite::Refused) {
        refuseDataFile(path, written.error);
        return;
    }
    if (written.outcome == JsonFileWrite::OpenFailed) {
        qWarning().noquote() << QStringLiteral("[Data] 游戏线路选择保存失败 gameId=%1 path=%2 error=%3")
                                    .arg(id, path, written.error);
        return;
    }
    if (written.outcome == JsonFileWrite::CommitFailed) {
        qWarning().noquote() << QStringLiteral("[Data] 游戏线路选择提交失败 gameId=%1 path=%2 error=%3")
                                    .arg(id, path, written.error);
        return;
    }

    m_gameRouteSelections = updated;
    qInfo().noquote() << QStringLiteral("[Data] 游戏线路选择已保存 gameId=%1 routeKey=%2 path=%3")
                             .arg(id, key, path);
}

QString GlobalData::savedGameRouteSelection(const QString &gameId) const
{
    // Saving and restoring both trim the ids, so the lookup must trim as well to find them. An
    // unknown game gives an empty text.
    return m_gameRouteSelections.value(gameId.trimmed());
}

// A data file (or its folder) that is a link or another user's is neither read nor written.
void GlobalData::refuseDataFile(const QString &path, const QString &problem)
{
    // The log names path and reason each time, while the user sees the general text once per run,
    // even if both data files are refused.
    qWarning().noquote() << QStringLiteral("[Data] 本地数据文件不安全，已跳过读写 path=%1 reason=%2").arg(path, problem);
    warnAboutStorage(kDataFileLeftAlone);
}

// True means the file is open for reading. On false the callers simply return and keep their empty
// state, because any refusal worth telling has been reported here or at start-up.
bool GlobalData::openDataFile(QFile &file, const QString &name)
{
    // The start-up refused the folder and has said so.
    if (DataLocation::isRefused())
        return false;
    OwnedFolder folder;
    switch (folder.open(DataLocation::folderPath(), OwnedFolder::Missing::Leave)) {
    case OwnedFolder::Status::Unsafe:
        refuseDataFile(dataFilePath(name), folderProblem(folder));
        return false;
    case OwnedFolder::Status::Unavailable:
        return false; // nothing saved yet
    case OwnedFolder::Status::Usable:
        break;
    }
    if (const QString problem = folder.fileProblem(name); !problem.isEmpty()) {
        refuseDataFile(dataFilePath(name), problem);
        return false;
    }
    return folder.openForReading(file, name);
}

void GlobalData::restoreRecentBoostedGame()
{
    const QString path = dataFilePath(kRecentBoostedGameFileName);
    QFile file;
    if (!openDataFile(file, kRecentBoostedGameFileName))
        return;
    // Reading one byte past the limit reveals an oversized file without loading it all: 1048576
    // bytes are accepted, while 1048577 bytes read means too large.
    const QByteArray content = file.read(kMaximumRecentGameFileSize + 1);
    if (content.size() > kMaximumRecentGameFileSize) {
        qWarning().noquote() << QStringLiteral("[Data] 最近加速游戏文件过大，已忽略 path=%1 size=%2 limit=%3")
                                    .arg(path)
                                    .arg(file.size())
                                    .arg(kMaximumRecentGameFileSize);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
    // A failed parse or a non-object gives an empty map and thus an empty id, so the one check
    // below covers all three faults; the nested choice then only picks the reason to log. A
    // numeric id such as 12 passes as "12".
    const QVariantMap map = document.object().toVariantMap();
    const QString id = map.value(QStringLiteral("id")).toString();
    if (id.isEmpty()) {
        const QString problem = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                : !document.isObject()                       ? QStringLiteral("not a JSON object")
                                                                             : QStringLiteral("no id");
        qWarning().noquote() << QStringLiteral("[Data] 最近加速游戏文件无效，已忽略 path=%1 error=%2").arg(path, problem);
        return;
    }
    m_recentBoostedGame = map;
    qInfo().noquote() << QStringLiteral("[Data] 已从本地文件恢复最近加速游戏 id=%1 name=%2 path=%3")
                             .arg(id, map.value(QStringLiteral("name")).toString(), path);
}

void GlobalData::restoreGameRouteSelections()
{
    const QString path = dataFilePath(kGameRouteSelectionsFileName);
    QFile file;
    if (!openDataFile(file, kGameRouteSelectionsFileName))
        return;
    QString problem;
    const auto parsed = parsedJsonObject(file.readAll(), &problem);
    if (!parsed) {
        qWarning().noquote() << QStringLiteral("[Data] 游戏线路选择配置无效，已忽略 path=%1 error=%2")
                                    .arg(path, problem);
        return;
    }
    const QJsonObject &object = *parsed;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString id = it.key().trimmed();
        // Bad entries are dropped one by one without giving up the rest: {"7":" a ", "8":5,
        // "9":""} restores only "7" with "a".
        const QString key = it.value().isString() ? it.value().toString().trimmed() : QString();
        if (!id.isEmpty() && !key.isEmpty())
            m_gameRouteSelections.insert(id, key);
    }
    qInfo().noquote() << QStringLiteral("[Data] 已恢复游戏线路选择 count=%1 path=%2")
                             .arg(m_gameRouteSelections.size())
                             .arg(path);
}

// ---- Storage warnings ---------------------------------------------------------

void GlobalData::warnAboutStorage(const QString &message)
{
    // An empty text is no warning. A repeat is neither added nor moved to the end, so
    // storageWarning() keeps returning the most recent new text.
    if (message.isEmpty() || m_storageWarnings.contains(message))
        return;
    m_storageWarnings.append(message);
    emit storageWarningChanged();
}

// ---- Server messages ----------------------------------------------------------

QString GlobalData::translateServerMessage(const QString &message) const
{
    // Built once on first use; C++ guards that initialisation between threads, and the table is
    // const afterwards, so concurrent lookups need no lock. Keys must be written in lower case, or
    // the lookup below cannot find them.
    static const QHash<QString, QString> table{
        {QStringLiteral("not registered"), QStringLiteral("手机号未注册")},
        {QStringLiteral("phone already registered"), QStringLiteral("手机号已注册")},
        {QStringLiteral("admin phone not allowed"), QStringLiteral("该手机号不允许执行此操作")},
        {QStringLiteral("account disabled"), QStringLiteral("账号已被禁用")},
        {QStringLiteral("too many requests"), QStringLiteral("操作过于频繁，请稍后再试")},
        {QStringLiteral("send failed"), QStringLiteral("验证码发送失败，请稍后再试")},
        {QStringLiteral("verify failed"), QStringLiteral("验证码错误、已过期或验证失败")},
        {QStringLiteral("invalid credentials"), QStringLiteral("手机号或密码错误")},
        {QStringLiteral("invalid token"), QStringLiteral("登录状态已失效，请重新登录")},
        {QStringLiteral("password too short"), QStringLiteral("密码至少需要 6 位")},
        {QStringLiteral("password too long"), QStringLiteral("密码长度超过限制")},
        {QStringLiteral("password mismatch"), QStringLiteral("两次输入的密码不一致")},
        {QStringLiteral("invite bind failed"), QStringLiteral("邀请码绑定失败")},
        {QStringLiteral("reset failed"), QStringLiteral("密码修改失败，请稍后再试")},
        {QStringLiteral("bad request"), QStringLiteral("请求参数不合法")},
    };
    // The whole message must match, ignoring case and outer spaces: " Invalid Token " is
    // translated, "invalid token: expired" is not. An unknown message is returned exactly as it
    // came, untrimmed.
    const auto found = table.constFind(message.trimmed().toLower());
    return found == table.constEnd() ? message : found.value();
}
