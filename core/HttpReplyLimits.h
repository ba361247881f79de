#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkReply;

// Ends one reply early, as a failure of its request, when it breaks one of
// its limits: a body larger than the limit (by its Content-Length, or by the
// bytes its reader says have arrived), a redirect where none may be followed,
// or a deadline that passes, whatever has arrived by then. Ending the reply
// aborts it, so the reply's own finished() still comes exactly once.
class HttpReplyLimits : public QObject
{
    Q_OBJECT

public:
    enum class Redirects { Refused, Followed };

    // Becomes a child of reply; the deadline counts from now.
    HttpReplyLimits(QNetworkReply *reply, qint64 maxBodyBytes, int deadlineMs, Redirects redirects);

    // False, with the reply ended, when a body of bodyBytes is over the limit.
    bool admitsBody(qint64 bodyBytes);
    // The status and the declared length, checked again where a reply may
    // have finished without announcing them.
    void checkHeaders();
    // The deadline becomes milliseconds from now, unless it comes sooner already.
    void shortenDeadline(int milliseconds);

    // Why the reply was ended early; empty when it was not.
    QString refusal() const { return m_refusal; }

signals:
    // Once, just before the reply is ended early; reason as refusal() says it.
    void refused(const QString &reason);

private:
    void refuse(const QString &reason);

    QNetworkReply *m_reply;
    qint64 m_maxBodyBytes;
    Redirects m_redirects;
    QTimer m_deadline;
    int m_deadlineMs;
    QString m_refusal;
};
