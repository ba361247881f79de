#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class HttpReplyLimits;
class QNetworkReply;

// Reads one reply of the service as it arrives, within the transport's limits
// (HttpReplyLimits): no redirect is followed, a body larger than maxBodyBytes
// is refused, and the whole request ends at its deadline, whatever has arrived
// by then. A reply that breaks one is aborted, so its own finished() still
// comes exactly once.
class HttpReplyReader : public QObject
{
    Q_OBJECT

public:
    // Far above any real reply of the service.
    static constexpr qint64 maxBodyBytes = 8 * 1024 * 1024;

    // Becomes a child of reply; the deadline counts from now.
    HttpReplyReader(QNetworkReply *reply, int deadlineMs);

    // The whole body, once the reply has finished without a refusal.
    QByteArray takeBody();
    // Why the reply was ended early; empty when it was not.
    QString refusal() const;

private:
    void readArrived();

    QNetworkReply *m_reply;
    HttpReplyLimits *m_limits;
    QByteArray m_body;
};
