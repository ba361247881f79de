/*
 * Fetches the game catalogue over HTTP and turns the replies into game records of one shape for
 * the views. The load methods post through send(), which notes the operation under the request id
 * and raises the busy counter; page and detail loads also note their query or key under that id.
 * handleResponse() undoes this bookkeeping first, then drops an overtaken page reply, reports
 * failures and hands good data to the emitter of its operation. The emitters build their records
 * with normalizeGame(). An id of 0 from send() means nothing was posted, so the callers must not
 * file anything under it.
 */
#include "GameListApi.h"

#include "clients/ServiceJson.h"
#include "core/GlobalData.h"
#include "core/HttpManager.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

// These names go out with requestFailed and also pick the emitter in handleResponse(), where
// whatever is neither common nor detail is handled as a page. A new operation therefore needs its
// own branch there.
const QString operationCommon = QStringLiteral("common");
const QString operationPage = QStringLiteral("page");
const QString operationDetail = QStringLiteral("detail");

// Accepts both a JSON array and a single text with several entries, and drops blank entries in
// either case. The text "a, b;c" gives the three entries a, b and c.
QVariantList addressList(const QJsonValue &value)
{
    QVariantList addresses;
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray()) {
            const QString address = ServiceJson::text(element).trimmed();
            if (!address.isEmpty())
                addresses.append(address);
        }
        return addresses;
    }
    // The plus sign makes a run such as a comma followed by a space one separator. Being static,
    // the pattern is built once and reused by later calls.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    const QString text = ServiceJson::text(value).trimmed();
    if (text.isEmpty())
        return addresses;
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) {
        const QString address = part.trimmed();
        if (!address.isEmpty())
            addresses.append(address);
    }
    return addresses;
}

// Titles of up to four characters stay whole and longer ones are cut to two, so "abcd" gives
// "ABCD" and "abcde" gives "AB".
QString shortLabel(const QString &title)
{
    if (title.isEmpty())
        return QStringLiteral("GAME");
    if (title.size() <= 4)
        return title.toUpper();
    return title.left(2).toUpper();
}

int hueOf(qint64 numericId)
{
    // Two's-complement wrap on overflow, as the tiles have always been coloured.
    const auto product = qint64(quint64(numericId) * 37u);
    // The remainder is taken in 64 bits, before narrowing, so the result fits an int. Id 100 gives
    // 3700 % 360 = 100, and id 0 gives 0.
    return int(product % 360);
}

// A page number or page size as the service sends it: a whole number from 1
// to the 32-bit limit, written as a JSON number or as decimal text. Anything
// else (0, a fraction, 1e300, null, a flag) counts as absent.
int positiveWholeOr(const QVariant &value, int fallback)
{
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const int number = value.toString().toInt(&ok);
        return ok && number >= 1 ? number : fallback;
    }
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Double)
        return fallback;
    // The range is tested before the cast, since converting a double beyond the int range is
    // undefined. 2147483647 passes, 2147483648 takes the fallback, and a NaN fails the first
    // comparison.
    const double number = value.toDouble();
    return std::trunc(number) == number && number >= 1
            && number <= double(std::numeric_limits<int>::max())
        ? int(number)
        : fallback;
}

// Goes through QVariant so that an id sent as the number 12 and one sent as the text "12" both
// come out as "12".
QString variantText(const QJsonValue &value)
{
    return value.toVariant().toString();
}

// A list member of a page: absent or null is an empty list, an array is the
// list, anything else is not the service's format.
bool isListOrNothing(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.typeId() == QMetaType::QVariantList;
}

// The page's data is an object (or absent), with arrays (or nothing) under
// "list" and "categories": a page that is not would empty the catalogue.
bool isPageFormat(const QVariantMap &response)
{
    const QVariant data = response.value(QStringLiteral("data"));
    if (data.isValid() && !data.isNull() && data.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap page = data.toMap();
    return isListOrNothing(page.value(QStringLiteral("list"))) && isListOrNothing(page.value(QStringLiteral("categories")));
}

// Pictures of the service are loaded only from the web, or from the program's
// own resources: another scheme (file:, data:, a plain or relative path) would
// have the views open whatever it names. Without one, the views show the
// game's built-in picture.
QString loadablePicture(const QString &address)
{
    const QUrl url(address.trimmed());
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    // The host is required because an address such as "http:pic.png" has a web scheme but names no
    // server. A qrc address has no host, so the scheme alone decides there.
    const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
    return web || scheme == QLatin1String("qrc") ? address : QString();
}

} // namespace

GameListApi::GameListApi(QObject *parent)
    : QObject(parent)
{
}

QString GameListApi::baseUrl() const
{
    return m_baseUrl.value();
}

void GameListApi::setBaseUrl(const QString &url)
{
    // Without a manager the new address just waits in m_baseUrl; setHttpManager() passes it on
    // when one is attached.
    if (!m_baseUrl.set(url))
        return;
    Q_EMIT baseUrlChanged();
    if (HttpManager *manager = m_transport.manager())
        manager->setBaseUrl(m_baseUrl.value());
}

bool GameListApi::busy() const
{
    return m_pending.busy();
}

void GameListApi::setHttpManager(HttpManager *manager)
{
    if (m_transport.attach(manager, this, &GameListApi::handleResponse))
        manager->setBaseUrl(m_baseUrl.value());
}

// Overlapping calls are all sent, and each good reply emits commonLoaded, as isOvertaken() applies
// to pages only.
void GameListApi::loadCommon()
{
    send(operationCommon, GlobalData::instance()->gameListCommonPath(), QJsonObject());
}

void GameListApi::loadPage(int page, const QString &category, const QString &keyword)
{
    // The trimmed texts are both sent and remembered, so the query reported later is exactly the
    // one the service was asked.
    const PageQuery query{category.trimmed(), keyword.trimmed()};
    const QJsonObject body{{QStringLiteral("category"), query.category},
                           {QStringLiteral("keyword"), query.keyword},
                           {QStringLiteral("page"), page < 1 ? 1 : page}};
    // On 0 send() has already emitted requestFailed. The newest request stays the earlier one,
    // whose reply is then still shown.
    const quint64 id = send(operationPage, GlobalData::instance()->gameListPagePath(), body);
    if (id == 0)
        return;
    m_pendingPageQueries.insert(id, query);
    // From here on replies to earlier page requests are dropped. After requests 5 and 6, a late
    // reply to 5 is ignored even if 6 has failed.
    m_newestPageRequest = id;
}

QVariantMap GameListApi::currentPageQuery() const
{
    // handleResponse() removes the newest query when its reply arrives, whether good or failed, so
    // the lookup then falls back to the loaded page's query.
    const PageQuery query = m_pendingPageQueries.value(m_newestPageRequest, m_loadedPageQuery);
    return {{QStringLiteral("category"), query.category}, {QStringLiteral("keyword"), query.keyword}};
}

void GameListApi::loadDetail(const QString &packageName, const QString &country)
{
    const QString package = packageName.trimmed();
    const QString region = country.trimmed();
    if (package.isEmpty() || region.isEmpty()) {
        Q_EMIT requestFailed(operationDetail, QStringLiteral("游戏包名或区服为空，无法获取游戏 IP"));
        return;
    }
    const QString key = detailKey(package, region);
    // A second call for the same package and country is swallowed while the first is under way;
    // the one reply serves both callers through detailLoaded or requestFailed.
    if (m_detailKeysInFlight.contains(key))
        return;
    m_detailKeysInFlight.insert(key);
    const QJsonObject body{{QStringLiteral("country"), region}, {QStringLiteral("package_name"), package}};
    const quint64 id = send(operationDetail, GlobalData::instance()->gameListDetailPath(), body);
    // The key has to be released when nothing was posted. No reply would come to release it, and
    // later calls for this game would be swallowed.
    if (id == 0)
        m_detailKeysInFlight.remove(key);
    else
        m_pendingDetailKeys.insert(id, key);
}

QString GameListApi::detailKey(const QString &packageName, const QString &country)
{
    // The separator keeps different pairs apart: without it "ab" with "c" and "a" with "bc" would
    // give the same key.
    return packageName.trimmed() + QChar(0x1F) + country.trimmed();
}

quint64 GameListApi::send(const QString &operation, const QString &path, const QJsonObject &body)
{
    HttpManager *manager = m_transport.manager();
    if (!manager) {
        Q_EMIT requestFailed(operation, QStringLiteral("网络管理器未初始化"));
        return 0;
    }
    const QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const quint64 id = manager->postJson(operation, path, text, 0, false, false);
    // handleResponse() accepts only ids filed here, which pairs each raise of the busy counter
    // with one lowering.
    m_pendingOperations.insert(id, operation);
    if (m_pending.raise())
        Q_EMIT busyChanged();
    return id;
}

void GameListApi::handleResponse(quint64 requestId, const QString &, bool success, int, const QVariantMap &response,
                                 const QString &errorMessage)
{
    // An id not filed here is ignored before any state changes. Erasing the entry makes a repeated
    // reply fall out here too, so the busy counter is not lowered twice.
    const auto found = m_pendingOperations.find(requestId);
    if (found == m_pendingOperations.end())
        return;
    // Copied before the erase, which invalidates the iterator.
    const QString operation = found.value();
    m_pendingOperations.erase(found);
    const auto detail = m_pendingDetailKeys.find(requestId);
    // Released whatever the outcome and before any signal goes out, so a slot reacting to
    // requestFailed can ask for the same game again.
    if (detail != m_pendingDetailKeys.end()) {
        m_detailKeysInFlight.remove(detail.value());
        m_pendingDetailKeys.erase(detail);
    }
    const PageQuery query = m_pendingPageQueries.take(requestId);
    if (m_pending.lower())
        Q_EMIT busyChanged();
    // Tested after the bookkeeping, so an overtaken reply still lowers the busy counter, and
    // before the success test, so its failure is not reported either.
    if (isOvertaken(requestId, operation))
        return;

    if (!success) {
        Q_EMIT requestFailed(operation, errorMessage.isEmpty() ? QStringLiteral("游戏列表请求失败") : errorMessage);
        return;
    }
    if (operation == operationPage && !isPageFormat(response)) {
        // The catalogue on display stays as it is.
        Q_EMIT requestFailed(operation, QStringLiteral("服务器返回数据格式错误"));
        return;
    }
    const QVariantMap data = response.value(QStringLiteral("data")).toMap();
    if (operation == operationCommon)
        emitCommon(data);
    else if (operation == operationDetail)
        emitDetail(data);
    else
        emitPage(data, query);
}

// Only the newest page request counts: the page shows one query, and the
// reply to a request it has since replaced, coming late, would put that
// older query's cards under the newer query's controls.
bool GameListApi::isOvertaken(quint64 requestId, const QString &operation) const
{
    if (operation != operationPage || requestId == m_newestPageRequest)
        return false;
    qInfo().noquote() << QStringLiteral("[GameList] 已忽略被新请求取代的回复 operation=%1 #%2").arg(operation).arg(requestId);
    return true;
}

void GameListApi::emitPage(const QVariantMap &data, const PageQuery &query)
{
    // Updated and announced before pageLoaded, so a receiver of the new cards already reads the
    // category and keyword they answer.
    if (query.category != m_loadedPageQuery.category || query.keyword != m_loadedPageQuery.keyword) {
        m_loadedPageQuery = query;
        Q_EMIT loadedPageQueryChanged();
    }
    QVariantList games;
    for (const QVariant &element : data.value(QStringLiteral("list")).toList()) {
        // An entry that is not an object becomes an empty map here and is left out.
        const QVariantMap game = element.toMap();
        if (!game.isEmpty())
            games.append(normalizeGame(QJsonObject::fromVariantMap(game)));
    }
    // An unusable page number counts as 1 and an unusable page size as 12, while a missing total
    // or total_pages becomes 0 and a missing has_more false.
    Q_EMIT pageLoaded(games, data.value(QStringLiteral("categories")).toList(),
                      positiveWholeOr(data.value(QStringLiteral("page")), 1),
                      positiveWholeOr(data.value(QStringLiteral("page_size")), 12),
                      data.value(QStringLiteral("total")).toInt(),
                      data.value(QStringLiteral("total_pages")).toInt(),
                      data.value(QStringLiteral("has_more")).toBool());
}

void GameListApi::emitCommon(const QVariantMap &data)
{
    QVariantList games;
    // A game listed in several groups is kept once, with the type of the first group that holds
    // it: id 7 in a group of type 1 and then in one of type 2 gives one record with commonType 1.
    // The ids are the normalised ones, so games without an id are compared by title.
    QSet<QString> seenIds;
    for (const QVariant &groupValue : data.value(QStringLiteral("groups")).toList()) {
        const QVariantMap group = groupValue.toMap();
        const int type = group.value(QStringLiteral("type")).toInt();
        const QString typeName = group.value(QStringLiteral("type_name")).toString();
        for (const QVariant &element : group.value(QStringLiteral("list")).toList()) {
            const QVariantMap game = element.toMap();
            if (game.isEmpty())
                continue;
            QVariantMap record = normalizeGame(QJsonObject::fromVariantMap(game));
            const QString id = record.value(QStringLiteral("id")).toString();
            if (seenIds.contains(id))
                continue;
            seenIds.insert(id);
            record.insert(QStringLiteral("commonType"), type);
            record.insert(QStringLiteral("commonTypeName"), typeName);
            games.append(record);
        }
    }
    Q_EMIT commonLoaded(games);
}

void GameListApi::emitDetail(const QVariantMap &data)
{
    QVariantMap record = normalizeGame(QJsonObject::fromVariantMap(data));
    // These two inserts replace the texts set by normalizeGame() with the reply's own values,
    // unconverted.
    record.insert(QStringLiteral("introduction"), data.value(QStringLiteral("introduction")));
    record.insert(QStringLiteral("official_url"), data.value(QStringLiteral("official_url")));
    Q_EMIT detailLoaded(record);
}

QVariantMap GameListApi::normalizeGame(const QJsonObject &game)
{
    const QString title = ServiceJson::text(game.value(QStringLiteral("title"))).trimmed();
    // The title stands in for a missing id, so records can still be told apart, as emitCommon()
    // needs.
    QString id = variantText(game.value(QStringLiteral("id"))).trimmed();
    if (id.isEmpty())
        id = title;
    // An id that is not a whole decimal number gets numericId 0, and with it hue 0; its text stays
    // unchanged under "id".
    bool numeric = false;
    qint64 numericId = id.toLongLong(&numeric, 10);
    if (!numeric)
        numericId = 0;
    const QString country = ServiceJson::text(game.value(QStringLiteral("country"))).trimmed();
    const QString packageName = ServiceJson::text(game.value(QStringLiteral("package_name"))).trimmed();
    const int popular = ServiceJson::wholeNumber(game.value(QStringLiteral("popular")));
    const QString icon = loadablePicture(ServiceJson::text(game.value(QStringLiteral("icon"))));
    const QString largeImage = loadablePicture(ServiceJson::text(game.value(QStringLiteral("large_image"))));
    const QVariant addresses = addressList(game.value(QStringLiteral("ip_list")));

    QVariantMap record;
    // Several values are stored under two or more keys, such as package_name and packageName, or
    // icon and iconSource. Change such keys together, or readers of one will differ from readers
    // of the other.
    record.insert(QStringLiteral("id"), id);
    record.insert(QStringLiteral("numericId"), numericId);
    record.insert(QStringLiteral("title"), title);
    record.insert(QStringLiteral("name"), title);
    record.insert(QStringLiteral("en"), shortLabel(title));
    record.insert(QStringLiteral("package_name"), packageName);
    record.insert(QStringLiteral("packageName"), packageName);
    record.insert(QStringLiteral("icon"), icon);
    record.insert(QStringLiteral("iconSource"), icon);
    record.insert(QStringLiteral("large_image"), largeImage);
    record.insert(QStringLiteral("backgroundSource"), largeImage);
    record.insert(QStringLiteral("ip_list"), addresses);
    record.insert(QStringLiteral("ipList"), addresses);
    record.insert(QStringLiteral("introduction"), ServiceJson::text(game.value(QStringLiteral("introduction"))));
    record.insert(QStringLiteral("official_url"), ServiceJson::text(game.value(QStringLiteral("official_url"))));
    record.insert(QStringLiteral("popular"), popular);
    // Only the values 2 and 3 set the flag; 0, 1 and 4 do not.
    record.insert(QStringLiteral("hot"), popular == 2 || popular == 3);
    record.insert(QStringLiteral("country"), country);
    // A game without a country gets a different placeholder in cat, vendor and servers, while
    // "country" itself stays empty.
    record.insert(QStringLiteral("cat"), country.isEmpty() ? QStringLiteral("全部") : country);
    record.insert(QStringLiteral("vendor"), country.isEmpty() ? QStringLiteral("在线游戏") : country);
    record.insert(QStringLiteral("hue"), hueOf(numericId));
    // Set here rather than read from the reply, so each record starts with 0.
    record.insert(QStringLiteral("ping"), 0);
    record.insert(QStringLiteral("servers"), QVariantList{country.isEmpty() ? QStringLiteral("默认区服") : country});
    return record;
}
