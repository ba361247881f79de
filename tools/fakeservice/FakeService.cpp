/*
 * Runs a local HTTP service that logs requests, checks their signatures and answers them through
 * registered handlers or with an injected fault. The listener passes each parsed request to
 * handle, which sends picture downloads down a separate path and logs the rest before it looks at
 * the fault for their path. answer then applies the checks and runs the handler, and respond
 * writes the result now or queues it. Handlers work on the shared m_state, and the nonces of
 * validly signed requests are remembered between calls.
 */
#include "FakeService.h"

#include "fakeservice/FakeOperations.h"
#include "fakeservice/FakeSeed.h"
#include "fakeservice/FakeTransportFaults.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

// Qt HttpServer parses the requests; the answers (and the faults) are ours.
class FakeHttpListener : public QAbstractHttpServer
{
public:
    explicit FakeHttpListener(FakeService *service)
        : m_service(service)
    {
    }

    // Opens the protected makeResponder of the base class to FakeService, which writes its own
    // answers.
    static QHttpServerResponder responderFor(const QHttpServerRequest &request, QTcpSocket *socket)
    {
        return makeResponder(request, socket);
    }

protected:
    // Claims every request, even one that a fault leaves unanswered, so Qt does not go on to
    // missingHandler.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        m_service->handle(request, socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    // Not owned: the service owns this listener and so outlives it.
    FakeService *m_service;
};

namespace {

QByteArray envelopeBytes(const QJsonObject &root)
{
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// For answers given without a handler's reply. The envelope has code 0 and no data; the HTTP
// status is chosen by the caller.
QByteArray failureBytes(const QString &message)
{
    return envelopeBytes(FakeReply::failure(message).envelope(QDateTime::currentSecsSinceEpoch()));
}

} // namespace

FakeService::FakeService(QObject *parent)
    : QObject(parent)
    , m_listener(std::make_unique<FakeHttpListener>(this))
{
    FakeOperations::registerAll(*this);
}

FakeService::~FakeService()
{
    // Answers still waiting go before the connections they were meant for.
    m_delayedAnswers.clear();
    m_listener.reset();
}

bool FakeService::listen(quint16 port)
{
    // With port 0 the system picks a free port, so the bound port is kept and not the argument. A
    // result of 0 means that listening failed.
    m_port = m_listener->listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

quint16 FakeService::port() const
{
    return m_port;
}

// Useful only after listen has succeeded, since the port comes from there.
QUrl FakeService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

FakeState &FakeService::state()
{
    return m_state;
}

void FakeService::seedDemo()
{
    FakeSeed::applyDemo(m_state);
}

void FakeService::addRoute(const QString &path, Access access, Handler handler)
{
    // A second registration of the same path replaces the first.
    m_routes.insert(path, Route{access, std::move(handler)});
}

bool FakeService::hasRoute(const QString &path) const
{
    return m_routes.contains(path);
}

void FakeService::setFault(const QString &path, const FakeFault &fault)
{
    // Holds one fault per path. It hits every request to that path until it is replaced or
    // cleared.
    m_faults.insert(path, fault);
}

void FakeService::clearFault(const QString &path)
{
    m_faults.remove(path);
}

void FakeService::clearFaults()
{
    m_faults.clear();
}

QList<FakeRequest> FakeService::requests() const
{
    return m_requests;
}

QList<FakeRequest> FakeService::requestsTo(const QString &path) const
{
    QList<FakeRequest> matching;
    for (const FakeRequest &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

FakeRequest FakeService::lastRequest() const
{
    return m_requests.isEmpty() ? FakeRequest() : m_requests.last();
}

void FakeService::clearRequests()
{
    m_requests.clear();
}

void FakeService::setTimestampTolerance(int seconds)
{
    m_timestampToleranceSeconds = seconds;
}

void FakeService::handle(const QHttpServerRequest &httpRequest, QTcpSocket *socket)
{
    // Picture downloads skip the signature check and the request log; servePicture only counts
    // them. Other methods on a picture path continue below.
    if (httpRequest.method() == QHttpServerRequest::Method::Get
        && FakeDemoPictures::isPicturePath(httpRequest.url().path())) {
        servePicture(httpRequest, socket);
        return;
    }
    FakeRequest request;
    // The enum key "Post" becomes "POST", the spelling answer compares with.
    request.method = QString::fromLatin1(
        QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(httpRequest.method())))
                         .toUpper();
    request.path = httpRequest.url().path();
    request.headers = httpRequest.headers();
    request.body = httpRequest.body();
    request.receivedAt = QDateTime::currentDateTime();
    // Must run before answer stores this request's nonce, or the request would be checked against
    // its own nonce.
    request.signature = FakeSignatureCheck::inspect(request, m_state, m_seenNonces,
                                                    QDateTime::currentSecsSinceEpoch(),
                                                    m_timestampToleranceSeconds);
    const FakeFault fault = m_faults.value(request.path);
    request.fault = fault.kind;
    // Logged and announced before the fault is applied, so dropped and unanswered requests are
    // recorded too.
    m_requests.append(request);
    emit requestReceived(request);

    switch (fault.kind) {
    case FakeFault::Kind::NoAnswer:
        return; // the connection stays open until the client gives up
    case FakeFault::Kind::DropConnection:
        // After Qt HttpServer is done with this request.
        QTimer::singleShot(0, socket, [socket]() { socket->abort(); });
        return;
    case FakeFault::Kind::HttpStatus:
    case FakeFault::Kind::RawBody:
        // The canned answer replaces the handler, so the state stays as it was and the nonce is
        // not remembered.
        respond(httpRequest, socket, Answer{fault.httpStatus, fault.body, fault.contentType},
                fault.delayMs);
        return;
    case FakeFault::Kind::Delay:
    case FakeFault::Kind::None:
        // The handler runs at once even for Delay; only the writing waits. State changes are
        // therefore visible before the client has its answer.
        respond(httpRequest, socket, answer(request), fault.delayMs);
        return;
    case FakeFault::Kind::Redirect:
    case FakeFault::Kind::Oversized:
        FakeTransportFaults::answer(fault, request.path, {}, socket);
        return;
    case FakeFault::Kind::Trickle:
        // Only the body is passed on; the status and content type that answer chose are not used
        // here.
        FakeTransportFaults::answer(fault, request.path, answer(request).body, socket);
        return;
    }
}

void FakeService::setPicturesAvailable(bool available)
{
    m_picturesAvailable = available;
}

void FakeService::servePicture(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Counts aborted and unanswered downloads as well.
    ++m_pictureRequestCount;
    if (!m_picturesAvailable) {
        QTimer::singleShot(0, socket, [socket]() { socket->abort(); });
        return;
    }
    const QString path = request.url().path();
    const QByteArray picture = m_pictures.jpeg(path, m_state);
    const FakeFault fault = m_faults.value(path);
    switch (fault.kind) {
    case FakeFault::Kind::NoAnswer:
        return;
    case FakeFault::Kind::Redirect:
    case FakeFault::Kind::Trickle:
    case FakeFault::Kind::Oversized:
        FakeTransportFaults::answer(fault, path, picture, socket);
        return;
    // The remaining fault kinds, Delay and HttpStatus among them, have no effect on pictures.
    default:
        break;
    }
    if (picture.isEmpty())
        respond(request, socket, Answer{404, failureBytes(QStringLiteral("not found"))}, 0);
    else
        respond(request, socket, Answer{200, picture, "image/jpeg"}, 0);
}

FakeService::Answer FakeService::answer(const FakeRequest &request)
{
    if (request.method != QLatin1String("POST"))
        return Answer{405, failureBytes(QStringLiteral("method not allowed"))};
    const auto route = m_routes.constFind(request.path);
    if (route == m_routes.constEnd())
        return Answer{404, failureBytes(QStringLiteral("not found"))};

    // Stored for any valid signature, whatever the route's access, and before the body is parsed.
    // A signed request with malformed JSON therefore uses up its nonce too.
    if (request.signature.isValid())
        m_seenNonces.insert(QString::fromUtf8(request.header("X-Nonce")));
    // Refusals from here on use HTTP 200; the client has to read the failure from the envelope's
    // code.
    if (route->access == Access::Signed && !request.signature.isValid())
        return Answer{200, failureBytes(QStringLiteral("invalid token"))};

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    // Valid JSON is not enough: an array such as [1] is refused, because handlers receive an
    // object. An empty body fails as a parse error.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Answer{200, failureBytes(QStringLiteral("bad request"))};

    // Stays null without a valid signature, so handlers of routes that are not Signed must cope
    // with a missing session.
    const FakeSession *session = request.signature.isValid()
        ? m_state.sessionByToken(request.signature.signerToken)
        : nullptr;
    FakeCall call{request, document.object(), m_state, session, baseUrl()};
    const FakeReply reply = route->handler(call);
    return Answer{reply.httpStatus(),
                  envelopeBytes(reply.envelope(QDateTime::currentSecsSinceEpoch()))};
}

struct FakeService::DelayedAnswer
{
    QHttpServerResponder responder;
    // Becomes null when the socket is destroyed during the wait, which sendDelayed checks before
    // writing.
    QPointer<QTcpSocket> connection;
    Answer answer;
};

void FakeService::respond(const QHttpServerRequest &request, QTcpSocket *socket,
                          const Answer &answer, int delayMs)
{
    if (delayMs <= 0) {
        const auto status = QHttpServerResponder::StatusCode(answer.httpStatus);
        FakeHttpListener::responderFor(request, socket).write(answer.body, answer.contentType, status);
        return;
    }
    // The responder is made now because the request is only a reference and may be gone when the
    // timer fires.
    auto delayed = std::make_shared<DelayedAnswer>(
        DelayedAnswer{FakeHttpListener::responderFor(request, socket), socket, answer});
    m_delayedAnswers.append(delayed);
    // The timer holds a weak pointer, so m_delayedAnswers alone keeps the answer alive. Once it
    // was sent early or cleared by the destructor, lock() gives null and nothing is sent twice.
    const std::weak_ptr<DelayedAnswer> pending = delayed;
    QTimer::singleShot(delayMs, this, [this, pending]() {
        if (const auto delayed = pending.lock())
            sendDelayed(delayed);
    });
}

void FakeService::sendDelayed(const std::shared_ptr<DelayedAnswer> &delayed)
{
    // Callers hold their own shared pointer, so removing the list's entry does not destroy the
    // answer before it is written.
    m_delayedAnswers.removeOne(delayed);
    if (delayed->connection)
        delayed->responder.write(delayed->answer.body, delayed->answer.contentType,
                                 QHttpServerResponder::StatusCode(delayed->answer.httpStatus));
}

void FakeService::answerDelayedNow()
{
    // Iterates over a copy, since sendDelayed removes entries from m_delayedAnswers.
    const auto pending = m_delayedAnswers;
    for (const auto &delayed : pending)
        sendDelayed(delayed);
}
