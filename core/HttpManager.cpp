/*
 * Gives GUI-thread code one asynchronous interface to a worker object that lives on a second
 * thread. Each public call is turned into a queued invocation, so the worker handles them in the
 * order they were made and its state needs no lock. Replies and trace lines come back over queued
 * connections and are re-emitted here. The base URL and the count of pending requests are kept on
 * this side, so they can be read without asking the worker.
 */
#include "HttpManager.h"

#include "core/GlobalData.h"
#include "core/HttpManagerWorker.h"

#include <QDebug>
#include <QStringList>

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString initialBaseUrl()
{
    // Also makes sure the store exists on this (the GUI) thread before the
    // worker thread reads its message table.
    const QString fallback = GlobalData::instance()->apiBaseUrl();
    // A blank environment value normalises to an empty string, and the fallback is then used.
    const QString fromEnvironment = ServiceBaseUrl::normalized(ServiceBaseUrl::fromEnvironment());
    return fromEnvironment.isEmpty() ? fallback : fromEnvironment;
}

} // namespace

HttpManager::HttpManager(QObject *parent)
    : QObject(parent)
    , m_baseUrl(initialBaseUrl())
{
    // The worker gets no parent, because Qt refuses to move an object that has one to another
    // thread.
    m_worker = new HttpManagerWorker(m_baseUrl.value());
    m_worker->moveToThread(&m_workerThread);
    // Connected before start() so that the signal cannot be missed; the slot runs on the new
    // thread, which is where the network access manager has to be created.
    connect(&m_workerThread, &QThread::started, m_worker, &HttpManagerWorker::initialize);
    connect(&m_workerThread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &HttpManagerWorker::responseReady, this, &HttpManager::relayResponse,
            Qt::QueuedConnection);
    connect(m_worker, &HttpManagerWorker::trace, this, &HttpManager::relayTrace,
            Qt::QueuedConnection);
    m_workerThread.start();
}

HttpManager::~HttpManager()
{
    // The worker, its network access manager and any unfinished replies are
    // deleted on the worker thread as it finishes; no result comes for them.
    m_workerThread.quit();
    // Blocks until the thread has ended; destroying a QThread that is still running would abort
    // the program.
    m_workerThread.wait();
    m_worker = nullptr;
}

quint64 HttpManager::postJson(const QString &operation, const QString &path, const QByteArray &body,
                              qint64 guid, bool signedRequest, bool withDeviceId)
{
    if (!m_worker)
        return 0;

    // Incremented before use, so the first id is 1 and 0 stays free to mean that nothing was
    // queued.
    const quint64 requestId = ++m_nextRequestId;
    const QString cleanPath = HttpManagerWorker::normalizedPath(path);
    logAndTrace(QStringLiteral("[HTTP] 入队 #%1 op=%2 path=%3 guid=%4 signed=%5 deviceId=%6")
                    .arg(QString::number(requestId), operation, cleanPath, QString::number(guid),
                         boolText(signedRequest), boolText(withDeviceId)));

    // Counted before the call is queued, so busy also covers the time a request waits for the
    // worker.
    if (m_pending.raise())
        emit busyChanged();

    QMetaObject::invokeMethod(m_worker, "postJson", Qt::QueuedConnection,
                              Q_ARG(quint64, requestId), Q_ARG(QString, operation),
                              Q_ARG(QString, cleanPath), Q_ARG(QByteArray, body),
                              Q_ARG(qint64, guid), Q_ARG(bool, signedRequest),
                              Q_ARG(bool, withDeviceId));
    return requestId;
}

QString HttpManager::baseUrl() const
{
    return m_baseUrl.value();
}

void HttpManager::setBaseUrl(const QString &url)
{
    // When set() reports false, neither listeners nor the worker hear of the call.
    if (!m_baseUrl.set(url))
        return;
    emit baseUrlChanged();
    QMetaObject::invokeMethod(m_worker, "setBaseUrl", Qt::QueuedConnection,
                              Q_ARG(QString, m_baseUrl.value()));
}

bool HttpManager::busy() const
{
    return m_pending.busy();
}

void HttpManager::setDeviceId(const QString &deviceId)
{
    QMetaObject::invokeMethod(m_worker, "setDeviceId", Qt::QueuedConnection,
                              Q_ARG(QString, deviceId));
}

void HttpManager::setSession(qint64 guid, const QString &deviceSecret, const QString &deviceId)
{
    QMetaObject::invokeMethod(m_worker, "setSession", Qt::QueuedConnection, Q_ARG(qint64, guid),
                              Q_ARG(QString, deviceSecret), Q_ARG(QString, deviceId));
}

void HttpManager::clearSession()
{
    QMetaObject::invokeMethod(m_worker, "clearSession", Qt::QueuedConnection);
}

void HttpManager::setRequestDeadline(int milliseconds)
{
    QMetaObject::invokeMethod(m_worker, "setRequestDeadline", Qt::QueuedConnection,
                              Q_ARG(int, milliseconds));
}

void HttpManager::relayResponse(quint64 requestId, const QString &operation, bool success,
                                int httpStatus, const QVariantMap &response,
                                const QString &errorMessage)
{
    logAndTrace(QStringLiteral("[HTTP] 回调 #%1 op=%2 success=%3 status=%4 responseKeys=%5")
                    .arg(QString::number(requestId), operation, boolText(success),
                         QString::number(httpStatus), response.keys().join(QLatin1Char(','))));

    // Lowered before responseReady goes out, so a handler that reads busy no longer finds its own
    // request counted.
    if (m_pending.lower())
        emit busyChanged();

    emit responseReady(requestId, operation, success, httpStatus, response, errorMessage);
}

void HttpManager::relayTrace(const QString &message)
{
    logAndTrace(message);
}

void HttpManager::logAndTrace(const QString &message)
{
    qInfo().noquote() << message;
    emit trace(message);
}
