// The catalogue client against the in-process fake service on 127.0.0.1.
#include "clients/GameListApi.h"
#include "core/GlobalData.h"
#include "core/HttpManager.h"
#include "fakeservice/FakeService.h"
#include "support/MessageCapture.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// These paths key the faults, the replaced routes and the request counts alike, so they have to
// match the paths the client asks for.
const QString pagePath = QStringLiteral("/api/user/gamelist/pc/page");
const QString commonPath = QStringLiteral("/api/user/gamelist/common");
const QString detailPath = QStringLiteral("/api/user/gamelist/pc/detail");

// Text that does not parse gives a null document and so an empty object: a typing slip in a test's
// JSON shows up as missing fields, not as a parse error.
QJsonObject objectOf(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Drives a real GameListApi through a real HttpManager against a FakeService of its own for each
// test. A test sets a fault or a route, calls a load method, and then reads the client's signals
// with QSignalSpy and the received requests from the service. Replies arrive through the event
// loop, so results are awaited with QTRY macros or qWaitFor(). What a plain QCOMPARE checks right
// after a call must have happened inside that call.
class GameListApiTest : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so this order takes the client down before the
    // manager it points to, and the service last. cleanup() keeps the same order.
    std::unique_ptr<FakeService> m_fake;
    std::unique_ptr<HttpManager> m_http;
    std::unique_ptr<GameListApi> m_client;

    // Gives a path a fixed successful answer in place of the seeded one. The data is captured by
    // value because the handler runs later, when the request comes in and this call has long
    // returned.
    void answer(const QString &path, const QJsonValue &data)
    {
        m_fake->addRoute(path, FakeService::Access::Open, [data](FakeCall &) { return FakeReply::ok(data); });
    }

private Q_SLOTS:
    // Qt derives its settings and standard locations from these two names, so they are set before
    // GlobalData is asked for.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Vessin"));
        QCoreApplication::setApplicationName(QStringLiteral("Vessin"));
        GlobalData::instance();
    }

    // Runs before each test function and each data row, so faults, seeded games and request counts
    // never carry over from one row to the next.
    void init()
    {
        m_fake = std::make_unique<FakeService>();
        QVERIFY(m_fake->listen());
        m_fake->seedDemo();
        // The address comes from the service that is already listening, and it is put into the
        // environment before the manager and the client are built, so both are created with this
        // test's service in place.
        qputenv("VESSIN_API_BASE_URL", m_fake->baseUrl().toString().toUtf8());
        m_http = std::make_unique<HttpManager>();
        m_client = std::make_unique<GameListApi>();
        // The client gets a plain pointer while m_http keeps the ownership. Without this call each
        // load fails at once, as withoutTransport() shows.
        m_client->setHttpManager(m_http.get());
    }

    void cleanup()
    {
        // The client goes first because it still holds the pointer to the manager.
        m_client.reset();
        m_http.reset();
        m_fake.reset();
        // The service just destroyed must not stay the configured address, so the variable goes
        // back to one that nothing answers.
        qputenv("VESSIN_API_BASE_URL", TestEnvironment::unreachableServiceUrl().toUtf8());
    }

    // Bodies are compared byte for byte. QJsonObject keeps its keys sorted, hence category,
    // keyword, page whatever order they were inserted in. Pages below 1 are sent as 1, so 0 and -3
    // give the same body, and the spaces around category and keyword are cut off.
    void pageRequestBodies_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("page 0") << 0 << "" << "" << QByteArray(R"({"category":"","keyword":"","page":1})");
        QTest::newRow("page -3") << -3 << "" << "" << QByteArray(R"({"category":"","keyword":"","page":1})");
        QTest::newRow("trimmed") << 4 << QStringLiteral(" 射击 ") << QStringLiteral("  apex ")
                                 << QByteArray(R"({"category":"射击","keyword":"apex","page":4})");
    }

    void pageRequestBodies()
    {
        QFETCH(int, page);
        QFETCH(QString, category);
        QFETCH(QString, keyword);
        QFETCH(QByteArray, body);
        m_client->loadPage(page, category, keyword);
        // Only the arrival of the request matters here; the reply is not awaited, and cleanup()
        // may take the client down while it is still on its way.
        QVERIFY(QTest::qWaitFor([&] { return !m_fake->requests().isEmpty(); }, 10000));
        const FakeRequest request = m_fake->lastRequest();
        QCOMPARE(request.path, pagePath);
        QCOMPARE(request.body, body);
        QVERIFY(request.extensionHeaderNames().isEmpty());
    }

    // Of the page requests only the newest counts: the reply to one it
    // replaced is dropped, whether it comes before or after the newer one's
    // reply, and a failure of it is not told either.
    void overtakenPageReplyIsDropped_data()
    {
        QTest::addColumn<bool>("earlierFails");
        QTest::addColumn<bool>("earlierComesFirst");
        QTest::newRow("earlier reply after the newer one's") << false << false;
        QTest::newRow("earlier reply before the newer one's") << false << true;
        QTest::newRow("earlier failure before the newer one's reply") << true << true;
    }

    // Two page requests overlap, and the 60000 ms delay holds back whichever reply has to come
    // second until answerDelayedNow() lets it go. With earlierComesFirst the first reply comes
    // after 300 ms and the second is held; otherwise the second comes at once and the first is
    // held. In each row one pageLoaded, no failure and one log line about the dropped reply must
    // remain.
    void overtakenPageReplyIsDropped()
    {
        QFETCH(bool, earlierFails);
        QFETCH(bool, earlierComesFirst);
        QSignalSpy loaded(m_client.get(), &GameListApi::pageLoaded);
        QSignalSpy failed(m_client.get(), &GameListApi::requestFailed);
        MessageCapture messages;
        const QString droppedLine = QStringLiteral("[GameList] 已忽略被新请求取代的回复 operation=page #");

        FakeFault earlierAnswer = earlierFails ? FakeFault::status(500) : FakeFault::delay(0);
        // Set after the kind of fault is chosen, so that the status 500 answer is delayed as well
        // and cannot arrive before the second request is made.
        earlierAnswer.delayMs = earlierComesFirst ? 300 : 60000;
        m_fake->setFault(pagePath, earlierAnswer);
        m_client->loadPage(1, QString(), QStringLiteral("Iron"));
        // The fault for this path is about to change. Waiting until the first request has reached
        // the service makes sure that it was met by its own fault and not by the one meant for the
        // second.
        QVERIFY(QTest::qWaitFor([&] { return m_fake->requestsTo(pagePath).size() == 1; }, 10000));
        m_fake->setFault(pagePath, FakeFault::delay(earlierComesFirst ? 60000 : 0));
        m_client->loadPage(1, QString(), QString());
        QVERIFY(QTest::qWaitFor([&] { return m_fake->requestsTo(pagePath).size() == 2; }, 10000));

        if (earlierComesFirst)
            QTRY_COMPARE_WITH_TIMEOUT(messages.matching(droppedLine).size(), 1, 10000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        // A replaced request still counts as being under way until its reply is in. The client is
        // therefore busy here in both orders: either the newer reply is missing or the dropped one
        // is.
        QVERIFY(m_client->busy());
        m_fake->answerDelayedNow();
        QTRY_VERIFY_WITH_TIMEOUT(!m_client->busy(), 10000);
        // Gives a wrong second pageLoaded or a late requestFailed time to show up before the
        // signals are counted.
        QTest::qWait(100);
        QCOMPARE(loaded.size(), 1);
        // The twelve games and the empty keyword below belong to the second request; the first one
        // asked for "Iron".
        QCOMPARE(loaded.at(0).at(0).toList().size(), 12);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(messages.matching(droppedLine).size(), 1);
        QCOMPARE(m_client->loadedPageKeyword(), QString());
    }

    // The query of the page on show, or of the one on its way: the newest
    // request's while it is awaited; after its failure the loaded page's.
    void currentPageQueryIsTheNewestAwaited()
    {
        // Reads the query afresh on each call and puts it in a fixed order, category then keyword,
        // so that one comparison covers both.
        const auto current = [this] {
            const QVariantMap query = m_client->currentPageQuery();
            return QStringList{query.value(QStringLiteral("category")).toString(),
                               query.value(QStringLiteral("keyword")).toString()};
        };
        QSignalSpy loaded(m_client.get(), &GameListApi::pageLoaded);
        QSignalSpy failed(m_client.get(), &GameListApi::requestFailed);
        QCOMPARE(current(), (QStringList{QString(), QString()}));

        // With the reply held back, the state between request and answer can be looked at without
        // racing the service.
        m_fake->setFault(pagePath, FakeFault::delay(60000));
        m_client->loadPage(1, QStringLiteral(" 射击 "), QStringLiteral(" Sky "));
        QCOMPARE(current(), (QStringList{QStringLiteral("射击"), QStringLiteral("Sky")}));
        // The awaited query is already the current one, but the loaded query stays empty until the
        // page has arrived.
        QCOMPARE(m_client->loadedPageKeyword(), QString());
        QVERIFY(QTest::qWaitFor([&] { return m_fake->requestsTo(pagePath).size() == 1; }, 10000));
        m_fake->answerDelayedNow();
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(current(), (QStringList{QStringLiteral("射击"), QStringLiteral("Sky")}));

        // This replaces the delay, so the next request fails by itself. "Iron" is current only
        // while it is awaited; after the failure the query falls back to the last loaded page, 射击
        // and Sky.
        m_fake->setFault(pagePath, FakeFault::status(500));
        m_client->loadPage(1, QString(), QStringLiteral("Iron"));
        QCOMPARE(current(), (QStringList{QString(), QStringLiteral("Iron")}));
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(current(), (QStringList{QStringLiteral("射击"), QStringLiteral("Sky")}));
    }

    void seededCatalogueLoads()
    {
        QSignalSpy common(m_client.get(), &GameListApi::commonLoaded);
        QSignalSpy page(m_client.get(), &GameListApi::pageLoaded);
        // The two requests are of different kinds, so neither replaces the other and both replies
        // must arrive.
        m_client->loadCommon();
        m_client->loadPage();
        QTRY_COMPARE(common.size(), 1);
        QTRY_COMPARE(page.size(), 1);
        // A request without parameters still sends an empty JSON object, not an empty body.
        QCOMPARE(m_fake->requestsTo(commonPath).first().body, QByteArray("{}"));
        const QVariantList games = common.at(0).at(0).toList();
        QVERIFY(!games.isEmpty());
        QVERIFY(games.first().toMap().contains(QStringLiteral("commonTypeName")));
        const QVariantList firstPage = page.at(0).at(0).toList();
        QVERIFY(!firstPage.isEmpty());
        QVERIFY(!firstPage.first().toMap().value(QStringLiteral("title")).toString().isEmpty());
    }

    // The page on show answers the category and keyword of its own request,
    // trimmed as sent; a failed request leaves the query of the page on show.
    void loadedPageQueryFollowsTheReply()
    {
        QSignalSpy changed(m_client.get(), &GameListApi::loadedPageQueryChanged);
        QSignalSpy loaded(m_client.get(), &GameListApi::pageLoaded);
        QSignalSpy failed(m_client.get(), &GameListApi::requestFailed);
        QCOMPARE(m_client->loadedPageCategory(), QString());
        QCOMPARE(m_client->loadedPageKeyword(), QString());
        m_client->loadPage(2, QStringLiteral(" 射击 "), QStringLiteral(" Iron "));
        // Starting a request does not touch the loaded query; the signal comes with the reply.
        // Changing it here would label the old page with the new filter.
        QCOMPARE(changed.size(), 0);
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_client->loadedPageCategory(), QStringLiteral("射击"));
        QCOMPARE(m_client->loadedPageKeyword(), QStringLiteral("Iron"));

        m_fake->setFault(pagePath, FakeFault::status(500));
        m_client->loadPage(1, QString(), QString());
        QTRY_COMPARE(failed.size(), 1);
        // The failed request asked for an empty keyword, so "Iron" can only be the query of the
        // page loaded before it.
        QCOMPARE(m_client->loadedPageKeyword(), QStringLiteral("Iron"));
        QCOMPARE(changed.size(), 1);

        m_fake->clearFaults();
        m_client->loadPage(1, QString(), QString());
        QTRY_COMPARE(loaded.size(), 2);
        QCOMPARE(m_client->loadedPageCategory(), QString());
        QCOMPARE(m_client->loadedPageKeyword(), QString());
        QCOMPARE(changed.size(), 2);
    }

    // Each row is the data of one reply and what pageLoaded must carry for it. Missing values
    // become page 1, size 12, total 0, no pages and no more to come; a missing list gives no
    // games.
    void pageReplyRules_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("games");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("totalPages");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("counters absent") << QByteArray(R"({"list":[{"id":1}]})") << 1 << 1 << 12 << 0 << 0 << false;
        // Digits sent as text are read as a number, so "3" becomes page 3.
        QTest::newRow("page as text") << QByteArray(R"({"page":"3","page_size":20,"total":41,"total_pages":3,"has_more":true})")
                                      << 0 << 3 << 20 << 41 << 3 << true;
        QTest::newRow("page null") << QByteArray(R"({"page":null,"has_more":"false"})") << 0 << 1 << 12 << 0 << 0 << false;
        // A page or page size that is no positive whole number in range counts as absent.
        QTest::newRow("1e300") << QByteArray(R"({"page":1e300,"page_size":1e300})") << 0 << 1 << 12 << 0 << 0 << false;
        QTest::newRow("zero") << QByteArray(R"({"page":0,"page_size":0})") << 0 << 1 << 12 << 0 << 0 << false;
        QTest::newRow("negative") << QByteArray(R"({"page":-2,"page_size":-20})") << 0 << 1 << 12 << 0 << 0 << false;
        QTest::newRow("fraction") << QByteArray(R"({"page":2.5,"page_size":20.5})") << 0 << 1 << 12 << 0 << 0 << false;
        // 3000000000 is above 2147483647, the largest int. Cut down to 32 bits it would turn into
        // -1294967296, so the value is dropped and the default used instead.
        QTest::newRow("beyond 32 bits") << QByteArray(R"({"page":3000000000,"page_size":4294967308})")
                                        << 0 << 1 << 12 << 0 << 0 << false;
        // A JSON true is not taken for the number 1, and "0" sent as text is refused just like the
        // number 0.
        QTest::newRow("text zero, flag") << QByteArray(R"({"page":"0","page_size":true})") << 0 << 1 << 12 << 0 << 0 << false;
        QTest::newRow("objects") << QByteArray(R"({"page":{},"page_size":[20]})") << 0 << 1 << 12 << 0 << 0 << false;
        // JSON has a single number type, so 4.0 is the whole number 4, while the 2.5 of the row
        // "fraction" is not whole.
        QTest::newRow("whole as 4.0, text size")
            << QByteArray(R"({"page":4.0,"page_size":"30"})") << 0 << 4 << 30 << 0 << 0 << false;
        QTest::newRow("largest") << QByteArray(R"({"page":2147483647,"page_size":50})")
                                 << 0 << 2147483647 << 50 << 0 << 0 << false;
        // Of the six elements only {"id":"a"} becomes a game. The empty object is skipped along
        // with the number, the text, the null and the array.
        QTest::newRow("odd elements skipped")
            << QByteArray(R"({"list":[1,"x",{},null,{"id":"a"},[1]]})") << 1 << 1 << 12 << 0 << 0 << false;
        // Null counts as absent and gives an empty page. Any other wrong type is a failure, see
        // malformedPageIsAFormatFailure().
        QTest::newRow("list and categories null") << QByteArray(R"({"list":null,"categories":null})")
                                                  << 0 << 1 << 12 << 0 << 0 << false;
    }

    void pageReplyRules()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, games);
        QFETCH(int, page);
        QFETCH(int, pageSize);
        QFETCH(int, total);
        QFETCH(int, totalPages);
        QFETCH(bool, hasMore);
        const QJsonDocument document = QJsonDocument::fromJson(data);
        answer(pagePath, document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
        QSignalSpy loaded(m_client.get(), &GameListApi::pageLoaded);
        m_client->loadPage(1);
        QTRY_COMPARE(loaded.size(), 1);
        const QList<QVariant> arguments = loaded.at(0);
        QCOMPARE(arguments.at(0).toList().size(), games);
        // The arguments of pageLoaded are read by position: 0 holds the games, then 2 to 6 the
        // page, page size, total, total pages and the flag for more. A new argument in between
        // would shift these checks.
        QCOMPARE(arguments.at(2).toInt(), page);
        QCOMPARE(arguments.at(3).toInt(), pageSize);
        QCOMPARE(arguments.at(4).toInt(), total);
        QCOMPARE(arguments.at(5).toInt(), totalPages);
        QCOMPARE(arguments.at(6).toBool(), hasMore);
    }

    // A page that is not in the service's format is a failure: the catalogue
    // on display stays, where an empty page would have replaced it.
    void malformedPageIsAFormatFailure_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("list is an object") << QByteArray(R"({"list":{"id":1,"title":"A"},"total":1})");
        // The text looks like a list, but it is not parsed a second time; a string in place of the
        // array is refused.
        QTest::newRow("list is a text") << QByteArray("{\"list\":\"[{}]\"}");
        QTest::newRow("list is a number") << QByteArray(R"({"list":3})");
        QTest::newRow("list is a flag") << QByteArray(R"({"list":true})");
        // The list is valid here, yet wrongly typed categories make the whole page fail; it is not
        // loaded in part.
        QTest::newRow("categories is an object") << QByteArray(R"({"list":[{"id":1}],"categories":{"a":"射击"}})");
        QTest::newRow("categories is a text") << QByteArray(R"({"list":[{"id":1}],"categories":"射击,角色"})");
        QTest::newRow("data is a list of records") << QByteArray(R"([{"id":1,"title":"A"}])");
        QTest::newRow("data is a text") << QByteArray(R"("page 1")");
    }

    void malformedPageIsAFormatFailure()
    {
        QFETCH(QByteArray, body);
        // The fault takes raw bytes, so a row can also hold a bare array or text where answer()
        // would need a QJsonValue.
        m_fake->setFault(pagePath, FakeFault::successWithoutData(body));
        QSignalSpy loaded(m_client.get(), &GameListApi::pageLoaded);
        QSignalSpy failed(m_client.get(), &GameListApi::requestFailed);
        m_client->loadPage(1);
        QTRY_COMPARE(failed.size(), 1);
        // requestFailed carries the name of the operation first and the message for the user
        // second.
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("page"));
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("服务器返回数据格式错误"));
        QCOMPARE(loaded.size(), 0);
        QVERIFY(!m_client->busy());
    }

    // The seeded catalogue with one picture of another scheme: only web
    // pictures reach the records.
    void pictureOfAnotherSchemeIsDropped()
    {
        // QJsonObject is a value, so the inserts change only this copy; the service sees them once
        // the record is written back below.
        QJsonObject local = m_fake->state().games.first().record;
        local.insert(QStringLiteral("icon"), QStringLiteral("file:///dev/urandom"));
        local.insert(QStringLiteral("large_image"), QStringLiteral("file:///etc/shadow"));
        m_fake->state().games.first().record = local;
        QSignalSpy loaded(m_client.get(), &GameListApi::pageLoaded);
        m_client->loadPage(1);
        QTRY_COMPARE(loaded.size(), 1);
        const QVariantList games = loaded.at(0).at(0).toList();
        // At least one untouched game is needed, or the check that ordinary pictures survive would
        // never run.
        QVERIFY(games.size() > 1);
        // The service's id may be a number or a text, while the client's record holds text; going
        // through QVariant makes the two comparable.
        const QString localId = local.value(QStringLiteral("id")).toVariant().toString();
        for (const QVariant &element : games) {
            const QVariantMap game = element.toMap();
            if (game.value("id").toString() == localId) {
                QCOMPARE(game.value("iconSource").toString(), QString());
                QCOMPARE(game.value("backgroundSource").toString(), QString());
                continue;
            }
            QVERIFY2(game.value("iconSource").toString().startsWith(m_fake->baseUrl().toString() + "/demo-assets/"),
                     qPrintable(game.value("iconSource").toString()));
        }
    }

    // Games are merged across groups by their id as text, and the first one wins. The number 7 and
    // the text "7" are the same id, so B is dropped in favour of A. The two games with neither id
    // nor title share the empty id, so one of them stays. Five entries thus give three games: A,
    // the nameless one, and C with id 8.
    void commonKeepsTheFirstOfEachId()
    {
        const char *groups =
            R"({"groups":[{"type":1,"type_name":"热门","list":[{"id":7,"title":"A"},{"title":""},{"title":""}]},)"
            R"({"type":2,"type_name":"新游","list":[{"id":"7","title":"B"},{"id":8,"title":"C"}]}]})";
        answer(commonPath, objectOf(groups));
        QSignalSpy loaded(m_client.get(), &GameListApi::commonLoaded);
        m_client->loadCommon();
        QTRY_COMPARE(loaded.size(), 1);
        const QVariantList games = loaded.at(0).at(0).toList();
        QCOMPARE(games.size(), 3);
        QCOMPARE(games.at(0).toMap().value("title").toString(), QStringLiteral("A"));
        // Type and type name come from the group around the game, not from the game itself.
        QCOMPARE(games.at(0).toMap().value("commonType").toInt(), 1);
        QCOMPARE(games.at(0).toMap().value("commonTypeName").toString(), QStringLiteral("热门"));
        QCOMPARE(games.at(1).toMap().value("id").toString(), QString());
        QCOMPARE(games.at(2).toMap().value("id").toString(), QStringLiteral("8"));
        QCOMPARE(games.at(2).toMap().value("commonType").toInt(), 2);
    }

    void detailIsAskedOnceWhileInFlight()
    {
        // The delay keeps the first request open while the second call is made. Both calls trim to
        // the same package and country, so the second one sends nothing and one reply serves both.
        m_fake->setFault(detailPath, FakeFault::delay(300));
        QSignalSpy loaded(m_client.get(), &GameListApi::detailLoaded);
        m_client->loadDetail(QStringLiteral(" com.vessin.demo.starvoyage "), QStringLiteral(" 国服"));
        m_client->loadDetail(QStringLiteral("com.vessin.demo.starvoyage"), QStringLiteral("国服 "));
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(m_fake->requestsTo(detailPath).size(), 1);
        QCOMPARE(m_fake->requestsTo(detailPath).first().body,
                 QByteArray(R"({"country":"国服","package_name":"com.vessin.demo.starvoyage"})"));

        // Only a request still in flight holds a repeat back. The finished reply is not kept for
        // later calls, so the same key goes to the service again.
        m_client->loadDetail(QStringLiteral("com.vessin.demo.starvoyage"), QStringLiteral("国服"));
        QTRY_COMPARE(loaded.size(), 2);
        QCOMPARE(m_fake->requestsTo(detailPath).size(), 2);
    }

    // Both parts are trimmed and joined by the control character 0x1F, which is not expected in
    // either. Without a separator, "ab" with "c" and "a" with "bc" would give the same key.
    void detailKeyIsPackageSeparatorCountry()
    {
        QCOMPARE(GameListApi::detailKey(QStringLiteral(" pkg "), QStringLiteral(" cn ")),
                 QStringLiteral("pkg") + QChar(0x1F) + QStringLiteral("cn"));
    }

    void detailFailuresFreeTheKey()
    {
        QSignalSpy failed(m_client.get(), &GameListApi::requestFailed);
        m_client->loadDetail(QStringLiteral("  "), QStringLiteral("cn"));
        // A blank package name is refused inside the call, so the failure is there without
        // waiting.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("detail"));
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("游戏包名或区服为空，无法获取游戏 IP"));

        m_fake->setFault(detailPath, FakeFault::status(500, "{}"));
        m_client->loadDetail(QStringLiteral("pkg"), QStringLiteral("cn"));
        QTRY_COMPARE(failed.size(), 2);
        QCOMPARE(failed.at(1).at(1).toString(), QStringLiteral("网络请求失败，请检查网络连接后重试"));
        // The same key again: had the failed request not given up its key, this call would be
        // taken for a repeat and no third failure would come.
        m_client->loadDetail(QStringLiteral("pkg"), QStringLiteral("cn"));
        QTRY_COMPARE(failed.size(), 3);
        // Three calls but two requests, because the blank package never reached the service.
        QCOMPARE(m_fake->requestsTo(detailPath).size(), 2);
    }

    // Unlike a page, a detail whose data is no object is not a failure. It is treated as an empty
    // game, hence the default "GAME", and the two extra fields are present but hold invalid
    // values.
    void detailWithoutDataStillArrives()
    {
        answer(detailPath, QJsonValue(QStringLiteral("nothing")));
        QSignalSpy loaded(m_client.get(), &GameListApi::detailLoaded);
        m_client->loadDetail(QStringLiteral("pkg"), QStringLiteral("cn"));
        QTRY_COMPARE(loaded.size(), 1);
        const QVariantMap game = loaded.at(0).at(0).toMap();
        QCOMPARE(game.value("en").toString(), QStringLiteral("GAME"));
        QVERIFY(game.contains("introduction"));
        QVERIFY(!game.value("introduction").isValid());
        QVERIFY(!game.value("official_url").isValid());
    }

    // These two fields skip the rules for ordinary text: the number 12 stays a number and the
    // spaces around the address stay.
    void detailKeepsIntroductionAsReceived()
    {
        answer(detailPath, objectOf(R"({"id":3,"title":"T","introduction":12,"official_url":" site.example "})"));
        QSignalSpy loaded(m_client.get(), &GameListApi::detailLoaded);
        m_client->loadDetail(QStringLiteral("pkg"), QStringLiteral("cn"));
        QTRY_COMPARE(loaded.size(), 1);
        const QVariantMap game = loaded.at(0).at(0).toMap();
        QCOMPARE(game.value("introduction").toInt(), 12);
        QCOMPARE(game.value("official_url").toString(), QStringLiteral(" site.example "));
    }

    // busyChanged is told only when the number of open requests leaves zero or returns to it. The
    // second request adds no event, and neither does the first failure, since one request is still
    // open. At the last failure "idle" comes before "failed", so a handler of requestFailed
    // already finds the client idle.
    void busyCrossesZeroOnceEachWay()
    {
        QStringList events;
        connect(m_client.get(), &GameListApi::busyChanged, this,
                [&] { events << (m_client->busy() ? "busy" : "idle"); });
        connect(m_client.get(), &GameListApi::requestFailed, this, [&] { events << "failed"; });
        // Two kinds of request, since a second page request would replace the first.
        m_fake->setFault(pagePath, FakeFault::status(500, "{}"));
        m_fake->setFault(commonPath, FakeFault::status(500, "{}"));
        m_client->loadPage(1);
        m_client->loadCommon();
        QCOMPARE(events, QStringList{"busy"});
        QTRY_COMPARE(events.size(), 4);
        QCOMPARE(events, (QStringList{"busy", "failed", "idle", "failed"}));
    }

    // With no manager set, each of the three loads fails inside the call, and the busy state never
    // changes because no request was started.
    void withoutTransport()
    {
        GameListApi detached;
        QSignalSpy failed(&detached, &GameListApi::requestFailed);
        QSignalSpy busy(&detached, &GameListApi::busyChanged);
        detached.loadCommon();
        detached.loadPage(1);
        detached.loadDetail(QStringLiteral("pkg"), QStringLiteral("cn"));
        QCOMPARE(failed.size(), 3);
        QCOMPARE(busy.size(), 0);
        for (const QList<QVariant> &arguments : failed)
            QCOMPARE(arguments.at(1).toString(), QStringLiteral("网络管理器未初始化"));
        // The detail key left again, so a later attempt is not held back.
        detached.loadDetail(QStringLiteral("pkg"), QStringLiteral("cn"));
        QCOMPARE(failed.size(), 4);
    }
};

// Runs with a QCoreApplication, which gives the network code its event loop without needing a
// display. The moc output is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(GameListApiTest)
#include "tst_gamelistapi.moc"
