#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class FakeService;
struct FakeRequest;

// The QML tests' handle on the in-process fake service (context object
// "fakeService"): its record of requests, its faults and the demo account.
class FakeServiceProbe : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString baseUrl READ baseUrl CONSTANT)
    Q_PROPERTY(QString demoPhone READ demoPhone CONSTANT)
    Q_PROPERTY(QString demoPassword READ demoPassword CONSTANT)
    Q_PROPERTY(QString demoSmsCode READ demoSmsCode CONSTANT)
    Q_PROPERTY(int requestCount READ requestCount NOTIFY requestReceived)

public:
    explicit FakeServiceProbe(FakeService *service, QObject *parent = nullptr);

    QString baseUrl() const;
    QString demoPhone() const;
    QString demoPassword() const;
    QString demoSmsCode() const;
    int requestCount() const;

    // Each request as {method, path, body (the JSON object), rawBody,
    // headers (name -> value), signed, signatureValid, verdict}, in arrival order.
    Q_INVOKABLE QVariantList requests() const;
    Q_INVOKABLE QVariantList requestsTo(const QString &path) const;
    Q_INVOKABLE QStringList requestPaths() const;
    Q_INVOKABLE void clearRequests();

    // The seeded catalogue: fields merged into a game's record (what its list
    // entries and its detail carry), and a game's route list (route maps as
    // the node list sends them; a "node_config" map in an entry becomes that
    // route's configuration, else it hands out the game's first one).
    Q_INVOKABLE bool updateGame(const QString &packageName, const QVariantMap &fields);
    Q_INVOKABLE bool setRoutes(const QString &packageName, const QVariantList &routes);

    // The demo account as the next sign-in reports it: points, member number
    // and the "membership" map (left out of the reply when empty).
    Q_INVOKABLE void setDemoAccount(int points, int vipNum, const QVariantMap &membership);

    // The id of the next order the shop creates (ids count up from it).
    Q_INVOKABLE void setNextOrderId(qlonglong orderId);
    // The id of the next team a group order opens (ids count up from it).
    Q_INVOKABLE void setNextTeamId(qlonglong teamId);

    // Faults per path, in force until cleared.
    Q_INVOKABLE void failWithStatus(const QString &path, int httpStatus, const QString &body = QString());
    Q_INVOKABLE void answerWithRawBody(const QString &path, const QString &body);
    Q_INVOKABLE void delayAnswers(const QString &path, int milliseconds);
    // Sends the answers that delayAnswers still holds back, on every path.
    Q_INVOKABLE void answerDelayedNow();
    Q_INVOKABLE void neverAnswer(const QString &path);
    Q_INVOKABLE void dropConnections(const QString &path);
    // The normal answer (a picture's too), its whole length announced, one
    // byte every intervalMs.
    Q_INVOKABLE void trickleAnswers(const QString &path, int intervalMs);
    // 200 and a chunked body without end (a terabyte), sent as fast as the
    // connection takes it.
    Q_INVOKABLE void answerEndlessly(const QString &path);
    Q_INVOKABLE void clearFault(const QString &path);
    Q_INVOKABLE void clearFaults();

    // The picture host down (connections closed unanswered) or up again, and
    // how many picture requests reached it.
    Q_INVOKABLE void setPicturesAvailable(bool available);
    Q_INVOKABLE int pictureRequestCount() const;

signals:
    void requestReceived(const QString &path);

private:
    static constexpr qint64 endlessBodyBytes = qint64(1) << 40;

    static QVariantMap describe(const FakeRequest &request);

    FakeService *m_service;
};
