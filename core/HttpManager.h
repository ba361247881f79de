#pragma once

#include "core/PendingRequestCounter.h"
#include "core/ServiceBaseUrl.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>
#include <QVariantMap>

class HttpManagerWorker;

// The program's single HTTP client. Lives on the GUI thread and owns a worker
// thread on which HttpManagerWorker does all network input and output.
// postJson returns a request id at once; every queued request ends in exactly
// one responseReady on the GUI thread.
class HttpManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString baseUrl READ baseUrl WRITE setBaseUrl NOTIFY baseUrlChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit HttpManager(QObject *parent = nullptr);
    ~HttpManager() override;

    // Queues one POST of body (sent unchanged) to the normalised path.
    // Returns the request id (1, 2, ...), or 0 when there is no worker.
    quint64 postJson(const QString &operation, const QString &path, const QByteArray &body,
                     qint64 guid, bool signedRequest, bool withDeviceId);

    QString baseUrl() const;
    void setBaseUrl(const QString &url);
    bool busy() const;

    void setDeviceId(const QString &deviceId);
    void setSession(qint64 guid, const QString &deviceSecret, const QString &deviceId);
    void clearSession();

    // Time after sending at which an unfinished request fails as a network
    // failure (30 s unless changed); applies to requests queued afterwards.
    void setRequestDeadline(int milliseconds);

signals:
    void trace(const QString &message);
    void baseUrlChanged();
    void busyChanged();
    void responseReady(quint64 requestId, const QString &operation, bool success, int httpStatus,
                       const QVariantMap &response, const QString &errorMessage);

private:
    void relayResponse(quint64 requestId, const QString &operation, bool success, int httpStatus,
                       const QVariantMap &response, const QString &errorMessage);
    void relayTrace(const QString &message);
    void logAndTrace(const QString &message);

    QThread m_workerThread;
    HttpManagerWorker *m_worker = nullptr;
    ServiceBaseUrl m_baseUrl;
    quint64 m_nextRequestId = 0;
    PendingRequestCounter m_pending;
};
