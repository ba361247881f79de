// Game catalogue: the common games, catalogue pages with category and keyword
// search, and game details with their address lists. List entries leave out
// the address list, the introduction and the official site: the client fetches
// the detail for those. Picture fields that name a path on this service
// ("/demo-assets/…") go out as absolute URLs, as a real catalogue sends them.
#include "fakeservice/FakeOperations.h"
#include "fakeservice/FakeService.h"

#include <QJsonArray>

namespace {

// Takes the record by value, so the game held in the state keeps its relative paths and only the
// answer carries absolute ones.
QJsonObject withPictureUrls(QJsonObject record, const QUrl &serviceUrl)
{
    for (const QString &key : {QStringLiteral("icon"), QStringLiteral("large_image")}) {
        const QString value = record.value(key).toString();
        // A missing picture field reads as an empty string and is not added; a value that does not
        // begin with a slash goes out unchanged.
        if (value.startsWith(QLatin1Char('/')))
            record.insert(key, serviceUrl.resolved(QUrl(value)).toString());
    }
    return record;
}

QJsonObject listEntry(const FakeGame &game, const QUrl &serviceUrl)
{
    // The fields are removed from a copy, so detail() can still send them from the same game.
    QJsonObject entry = withPictureUrls(game.record, serviceUrl);
    entry.remove(QStringLiteral("ip_list"));
    entry.remove(QStringLiteral("introduction"));
    entry.remove(QStringLiteral("official_url"));
    return entry;
}

bool matchesKeyword(const FakeGame &game, const QString &keyword)
{
    // An empty keyword matches every game; otherwise a part of the title or package name is
    // enough, in either letter case.
    return keyword.isEmpty() || game.title().contains(keyword, Qt::CaseInsensitive)
        || game.packageName().contains(keyword, Qt::CaseInsensitive);
}

FakeReply common(FakeCall &call)
{
    QJsonArray groups;
    for (const FakeCommonGroup &group : call.state.commonGroups) {
        QJsonArray list;
        for (const QString &packageName : group.packageNames) {
            // A package name the state has no game for is skipped. The group itself is still sent,
            // if need be with an empty list.
            if (const FakeGame *game = call.state.gameByPackage(packageName))
                list.append(listEntry(*game, call.serviceUrl));
        }
        groups.append(QJsonObject{{QStringLiteral("type"), group.type},
                                  {QStringLiteral("type_name"), group.typeName},
                                  {QStringLiteral("list"), list}});
    }
    return FakeReply::ok(QJsonObject{{QStringLiteral("groups"), groups}});
}

FakeReply page(FakeCall &call)
{
    const QJsonValue pageValue = call.body.value(QStringLiteral("page"));
    // All three fields must be present with the right JSON type. Empty strings are accepted and
    // mean no filter, but a page sent as the text "2" is refused.
    if (!call.body.value(QStringLiteral("category")).isString()
        || !call.body.value(QStringLiteral("keyword")).isString() || !pageValue.isDouble())
        return FakeReply::failure(QStringLiteral("bad request"));
    const QString category = call.text(QStringLiteral("category")).trimmed();
    const QString keyword = call.text(QStringLiteral("keyword")).trimmed();
    // Pages count from 1. Zero and negative numbers become 1, and so does 2.5, since toInt() gives
    // 0 for a number that is not whole.
    const int page = qMax(1, pageValue.toInt());
    // At least 1, because the page count below divides by it.
    const int pageSize = qMax(1, call.state.cataloguePageSize);

    // Holds pointers into the state's own list, so that list must not change until the entries are
    // built.
    QList<const FakeGame *> matching;
    for (const FakeGame &game : call.state.games) {
        if ((category.isEmpty() || game.category == category) && matchesKeyword(game, keyword))
            matching.append(&game);
    }
    const int total = int(matching.size());
    // Rounds up: 45 games at 20 a page give (45 + 19) / 20 = 3 pages. No match gives 0 pages, and
    // has_more is then false.
    const int totalPages = (total + pageSize - 1) / pageSize;
    QJsonArray list;
    // With those 45 games page 3 covers indexes 40 to 44. Page 4 would start at 60, so its list is
    // empty and the answer is still a success.
    for (int index = (page - 1) * pageSize; index < qMin(total, page * pageSize); ++index)
        list.append(listEntry(*matching.at(index), call.serviceUrl));

    // The categories come from the state, not from the matches, so a filter does not narrow them.
    // The page and page size are the values after clamping.
    return FakeReply::ok(QJsonObject{
        {QStringLiteral("list"), list},
        {QStringLiteral("categories"), QJsonArray::fromStringList(call.state.categories())},
        {QStringLiteral("page"), page},
        {QStringLiteral("page_size"), pageSize},
        {QStringLiteral("total"), total},
        {QStringLiteral("total_pages"), totalPages},
        {QStringLiteral("has_more"), page < totalPages},
    });
}

FakeReply detail(FakeCall &call)
{
    const QString packageName = call.text(QStringLiteral("package_name")).trimmed();
    const QString country = call.text(QStringLiteral("country")).trimmed();
    if (packageName.isEmpty() || country.isEmpty())
        return FakeReply::failure(QStringLiteral("bad request"));
    // The lookup needs the country as well as the package name, unlike common(), which goes by
    // package name alone.
    const FakeGame *game = call.state.game(packageName, country);
    if (!game)
        return FakeReply::failure(QStringLiteral("game not found"));
    return FakeReply::ok(withPictureUrls(game->record, call.serviceUrl));
}

} // namespace

namespace FakeOperations {

void registerCatalogue(FakeService &service)
{
    using Access = FakeService::Access;
    service.addRoute(QStringLiteral("/api/user/gamelist/common"), Access::Open, common);
    service.addRoute(QStringLiteral("/api/user/gamelist/pc/page"), Access::Open, page);
    service.addRoute(QStringLiteral("/api/user/gamelist/pc/detail"), Access::Open, detail);
}

} // namespace FakeOperations
