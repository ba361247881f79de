#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkReply;

// Reads one reply's body as it arrives and ends the reply early, as a failure
// of its request, when the reply breaks one of the transport's limits: a
// redirect (none is followed), a body larger than maxBodyBytes (by its
// Content-Length or by the bytes that arrive), or a whole request that takes
// longer than its deadline, whatever has arrived by then. Ending the reply
// aborts it, so the reply's own finished() still comes exactly once.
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
    QString refusal() const { return m_refusal; }

private:
    void checkHeaders();
    void readArrived();
    void refuse(const QString &reason);

    QNetworkReply *m_reply;
    QTimer m_deadline;
    int m_deadlineMs;
    QByteArray m_body;
    QString m_refusal;
};
