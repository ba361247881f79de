#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class HttpReplyReader;

// Does all network input and output of the program on HttpManager's worker
// thread: builds each JSON POST (signed with the device secret, or unsigned
// with an optional device-id header), sends it and turns the finished reply
// into exactly one responseReady. Every slot is called through a queued
// invocation from HttpManager; all members are touched on the worker thread only.
class HttpManagerWorker : public QObject
{
    Q_OBJECT

public:
    // Every request ends this long after it was sent, whatever has arrived by then.
    static constexpr int defaultRequestDeadlineMs = 30000;

    explicit HttpManagerWorker(const QString &baseUrl, QObject *parent = nullptr);

    // The stored base URL followed directly by the normalised path.
    QString endpoint(const QString &path) const;

    // Trimmed; empty becomes "/"; a leading "/" is added when missing.
    static QString normalizedPath(const QString &path);
    // Trimmed, with every run of slashes at the end removed.
    static QString normalizedBaseUrl(const QString &url);

public slots:
    void initialize();
    void setBaseUrl(const QString &url);
    void setDeviceId(const QString &deviceId);
    void setSession(qint64 guid, const QString &deviceSecret, const QString &deviceId);
    void clearSession();
    void postJson(quint64 requestId, const QString &operation, const QString &path,
                  const QByteArray &body, qint64 guid, bool signedRequest, bool withDeviceId);
    // A request that has not finished this many milliseconds after it was sent
    // is aborted and reported as a network failure, however much of its reply
    // has arrived. Applies to requests posted afterwards.
    void setRequestDeadline(int milliseconds);

signals:
    void trace(const QString &message);
    void responseReady(quint64 requestId, const QString &operation, bool success, int httpStatus,
                       const QVariantMap &response, const QString &errorMessage);

private:
    QNetworkRequest buildRequest(const QString &path, const QByteArray &body, qint64 guid,
                                 bool signedRequest, bool withDeviceId) const;
    void addSignatureHeaders(QNetworkRequest *request, const QString &path,
                             const QByteArray &body, qint64 guid) const;
    void handleFinished(QNetworkReply *reply, HttpReplyReader *reader);

    QNetworkAccessManager *m_network = nullptr;
    QString m_baseUrl;
    qint64 m_guid = 0;
    QString m_deviceSecret;
    QString m_deviceId;
    int m_requestDeadlineMs = defaultRequestDeadlineMs;
};
