#pragma once

#include "fakeservice/FakeCall.h"
#include "fakeservice/FakeDemoPictures.h"
#include "fakeservice/FakeFault.h"
#include "fakeservice/FakeReply.h"
#include "fakeservice/FakeRequest.h"
#include "fakeservice/FakeState.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>

class FakeHttpListener;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;

// The project's stand-in for the acceleration service: JSON POST operations by
// path, the reply envelope, verification of signed requests with the secrets it
// issued, a record of every request, and faults injected per path. GET
// requests under "/demo-assets/" fetch the games' pictures (FakeDemoPictures),
// outside the record; of the faults set for a picture's path they take the
// transport faults and NoAnswer.
// Listens on 127.0.0.1 only.
class FakeService : public QObject
{
    Q_OBJECT

public:
    enum class Access {
        Open,   // answered whatever headers the request carries
        Signed, // answered only when the signature is valid, else "invalid token"
    };
    using Handler = std::function<FakeReply(FakeCall &call)>;

    // Registers every operation (FakeOperations.cpp); the state starts empty.
    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    // Listens on 127.0.0.1 at port (0 = any free port).
    bool listen(quint16 port = 0);
    quint16 port() const;
    QUrl baseUrl() const; // "http://127.0.0.1:<port>"

    FakeState &state();
    void seedDemo(); // the demo account and catalogue (FakeSeed)

    // Operations: one handler per path; a later registration replaces an earlier one.
    void addRoute(const QString &path, Access access, Handler handler);
    bool hasRoute(const QString &path) const;

    // Faults, per path, in force until cleared.
    void setFault(const QString &path, const FakeFault &fault);
    void clearFault(const QString &path);
    void clearFaults();
    // Sends every answer that a delay is still holding back, now.
    void answerDelayedNow();

    // Every request received, in order.
    QList<FakeRequest> requests() const;
    QList<FakeRequest> requestsTo(const QString &path) const;
    FakeRequest lastRequest() const;
    void clearRequests();

    // Signed requests whose X-Timestamp is further off than this fail (default 300 s).
    void setTimestampTolerance(int seconds);

    // The picture host: while it is down every picture request has its
    // connection closed unanswered, as a stopped host's would. Every picture
    // request counts, served or not.
    void setPicturesAvailable(bool available);
    int pictureRequestCount() const { return m_pictureRequestCount; }

signals:
    // After the request has been recorded, before it is answered.
    void requestReceived(const FakeRequest &request);

private:
    friend class FakeHttpListener;

    struct Route
    {
        Access access = Access::Open;
        Handler handler;
    };
    struct Answer
    {
        int httpStatus = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };

    void handle(const QHttpServerRequest &request, QTcpSocket *socket);
    void servePicture(const QHttpServerRequest &request, QTcpSocket *socket);
    Answer answer(const FakeRequest &request);
    struct DelayedAnswer;
    void respond(const QHttpServerRequest &request, QTcpSocket *socket, const Answer &answer,
                 int delayMs);
    void sendDelayed(const std::shared_ptr<DelayedAnswer> &delayed);

    std::unique_ptr<FakeHttpListener> m_listener;
    quint16 m_port = 0;
    FakeState m_state;
    FakeDemoPictures m_pictures;
    QHash<QString, Route> m_routes;
    QHash<QString, FakeFault> m_faults;
    QList<FakeRequest> m_requests;
    QSet<QString> m_seenNonces;
    int m_timestampToleranceSeconds = 300;
    bool m_picturesAvailable = true;
    int m_pictureRequestCount = 0;
    QList<std::shared_ptr<DelayedAnswer>> m_delayedAnswers;
};
