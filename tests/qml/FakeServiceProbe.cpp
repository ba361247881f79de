/*
 * Puts the fake service within reach of tests that work with Qt's value types. Received requests
 * come out as maps made by describe(), the setters for games, routes and the demo account change
 * the service's state directly, and the fault methods each register one kind of misbehaviour for a
 * path. The probe keeps nothing but the service pointer, which it uses unchecked, so the service
 * has to outlive the calls made here.
 */
#include "FakeServiceProbe.h"

#include "fakeservice/FakePurchase.h"
#include "fakeservice/FakeSeed.h"
#include "fakeservice/FakeService.h"

#include <QJsonDocument>
#include <QJsonObject>

FakeServiceProbe::FakeServiceProbe(FakeService *service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
    // Passes on only the path. With the probe as context object, the connection ends when the
    // probe is destroyed.
    connect(service, &FakeService::requestReceived, this,
            [this](const FakeRequest &request) { emit requestReceived(request.path); });
}

QString FakeServiceProbe::baseUrl() const
{
    return m_service->baseUrl().toString();
}

QString FakeServiceProbe::demoPhone() const
{
    return FakeSeed::demoAccount().phone;
}

QString FakeServiceProbe::demoPassword() const
{
    return FakeSeed::demoAccount().password;
}

QString FakeServiceProbe::demoSmsCode() const
{
    return FakeSeed::demoAccount().smsCode;
}

int FakeServiceProbe::requestCount() const
{
    return m_service->requests().size();
}

// Builds the maps anew on each call, so a list fetched earlier does not grow with later requests.
QVariantList FakeServiceProbe::requests() const
{
    QVariantList described;
    for (const FakeRequest &request : m_service->requests())
        described << describe(request);
    return described;
}

QVariantList FakeServiceProbe::requestsTo(const QString &path) const
{
    QVariantList described;
    for (const FakeRequest &request : m_service->requestsTo(path))
        described << describe(request);
    return described;
}

QStringList FakeServiceProbe::requestPaths() const
{
    QStringList paths;
    for (const FakeRequest &request : m_service->requests())
        paths << request.path;
    return paths;
}

void FakeServiceProbe::clearRequests()
{
    m_service->clearRequests();
}

bool FakeServiceProbe::updateGame(const QString &packageName, const QVariantMap &fields)
{
    FakeGame *game = m_service->state().gameByPackage(packageName);
    if (!game)
        return false;
    // Merges into the record: with {a: 1, b: 2} and fields {b: 3} the result is {a: 1, b: 3}.
    // Fields not named keep their values.
    for (auto field = fields.cbegin(); field != fields.cend(); ++field)
        game->record.insert(field.key(), QJsonValue::fromVariant(field.value()));
    return true;
}

// Replaces the game's whole route list. An entry may bring its own "node_config"; the others get
// the configuration of the route that was first until now. If two entries are given and only the
// second has one, the first takes the old configuration and the second its own.
bool FakeServiceProbe::setRoutes(const QString &packageName, const QVariantList &routes)
{
    FakeGame *game = m_service->state().gameByPackage(packageName);
    if (!game)
        return false;
    // Copied before the list is replaced below. A game without routes leaves only an empty
    // configuration to fall back on, which also holds for the call after one with an empty list.
    const QJsonObject firstConfig = game->routes.isEmpty() ? QJsonObject() : game->routes.first().nodeConfig;
    QList<FakeRoute> replaced;
    for (const QVariant &entry : routes) {
        QJsonObject route = QJsonObject::fromVariantMap(entry.toMap());
        FakeRoute fakeRoute;
        // take() also removes the key, so the configuration is kept apart and does not appear in
        // the route record.
        fakeRoute.nodeConfig = route.contains(QStringLiteral("node_config"))
                                   ? route.take(QStringLiteral("node_config")).toObject()
                                   : firstConfig;
        fakeRoute.route = route;
        replaced << fakeRoute;
    }
    game->routes = replaced;
    return true;
}

void FakeServiceProbe::setDemoAccount(int points, int vipNum, const QVariantMap &membership)
{
    // Requires the demo account to be present in the state, as the pointer is used directly. The
    // membership is replaced as a whole, not merged as in updateGame().
    FakeAccount *account = m_service->state().accountByPhone(demoPhone());
    account->points = points;
    account->vipNum = vipNum;
    account->membership = QJsonObject::fromVariantMap(membership);
}

void FakeServiceProbe::setNextOrderId(qlonglong orderId)
{
    FakePurchase::setNextOrderId(m_service->state(), orderId);
}

void FakeServiceProbe::setNextTeamId(qlonglong teamId)
{
    FakePurchase::setNextTeamId(m_service->state(), teamId);
}

void FakeServiceProbe::failWithStatus(const QString &path, int httpStatus, const QString &body)
{
    // An empty body means none was given, and the one-argument form then decides what is sent with
    // the status.
    m_service->setFault(path, body.isEmpty() ? FakeFault::status(httpStatus) : FakeFault::status(httpStatus, body.toUtf8()));
}

void FakeServiceProbe::answerWithRawBody(const QString &path, const QString &body)
{
    m_service->setFault(path, FakeFault::rawBody(body.toUtf8()));
}

void FakeServiceProbe::delayAnswers(const QString &path, int milliseconds)
{
    m_service->setFault(path, FakeFault::delay(milliseconds));
}

void FakeServiceProbe::answerDelayedNow()
{
    m_service->answerDelayedNow();
}

void FakeServiceProbe::neverAnswer(const QString &path)
{
    m_service->setFault(path, FakeFault::noAnswer());
}

void FakeServiceProbe::dropConnections(const QString &path)
{
    m_service->setFault(path, FakeFault::dropConnection());
}

void FakeServiceProbe::trickleAnswers(const QString &path, int intervalMs)
{
    m_service->setFault(path, FakeFault::trickle(intervalMs));
}

void FakeServiceProbe::answerEndlessly(const QString &path)
{
    m_service->setFault(path, FakeFault::oversized(endlessBodyBytes, false));
}

void FakeServiceProbe::clearFault(const QString &path)
{
    m_service->clearFault(path);
}

void FakeServiceProbe::clearFaults()
{
    m_service->clearFaults();
}

void FakeServiceProbe::setPicturesAvailable(bool available)
{
    m_service->setPicturesAvailable(available);
}

int FakeServiceProbe::pictureRequestCount() const
{
    return m_service->pictureRequestCount();
}

QVariantMap FakeServiceProbe::describe(const FakeRequest &request)
{
    // A map holds one value per name, so of a header sent twice the later one remains. Names keep
    // the letter case they have in the request.
    QVariantMap headers;
    for (const auto &header : request.headers)
        headers.insert(QString::fromLatin1(header.first), QString::fromUtf8(header.second));
    // The body is given twice: parsed for looking up fields, and as text for checks on exactly
    // what was sent.
    return {
        {QStringLiteral("method"), request.method},
        {QStringLiteral("path"), request.path},
        {QStringLiteral("body"), request.json().toVariantMap()},
        {QStringLiteral("rawBody"), QString::fromUtf8(request.body)},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("signed"), request.signature.isSigned()},
        {QStringLiteral("signatureValid"), request.signature.isValid()},
        {QStringLiteral("verdict"), request.signature.verdictText()},
    };
}
