/*
 * The deadline timer, the reply's header signal and a reader's admitsBody() calls can all lead to
 * refuse(), which ends the reply. The first reason is kept in m_refusal, and from then on
 * admitsBody() stays false. Nothing here reads the body, so the check on arrived bytes depends on
 * the reader reporting how many there are.
 */
#include "HttpReplyLimits.h"

#include <QNetworkReply>
#include <QNetworkRequest>

HttpReplyLimits::HttpReplyLimits(QNetworkReply *reply, qint64 maxBodyBytes, int deadlineMs,
                                 Redirects redirects)
    : QObject(reply)
    , m_reply(reply)
    , m_maxBodyBytes(maxBodyBytes)
    , m_redirects(redirects)
    , m_deadlineMs(deadlineMs)
{
    m_deadline.setSingleShot(true);
    // A coarse timer may fire up to 5% early, ending a request that still had time.
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, [this]() {
        refuse(QStringLiteral("request deadline of %1 ms passed").arg(m_deadlineMs));
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpReplyLimits::checkHeaders);
    // Stopped at the end, so a finished reply that still waits to be read is not refused for
    // lateness.
    connect(reply, &QNetworkReply::finished, &m_deadline, &QTimer::stop);
    m_deadline.start(deadlineMs);
}

bool HttpReplyLimits::admitsBody(qint64 bodyBytes)
{
    if (bodyBytes > m_maxBodyBytes)
        refuse(QStringLiteral("body is over the limit of %1 bytes").arg(m_maxBodyBytes));
    return m_refusal.isEmpty();
}

void HttpReplyLimits::checkHeaders()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_redirects == Redirects::Refused && status >= 300 && status < 400) {
        refuse(QStringLiteral("redirect not followed (HTTP %1)").arg(status));
        return;
    }
    bool known = false;
    const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && declared > m_maxBodyBytes)
        refuse(QStringLiteral("declared body of %1 bytes is over the limit of %2 bytes")
                   .arg(QString::number(declared), QString::number(m_maxBodyBytes)));
}

void HttpReplyLimits::shortenDeadline(int milliseconds)
{
    // The end can only move closer: with 14000 ms left, 5000 restarts the timer, while a repeat
    // call finds at most 5000 left and changes nothing.
    if (!m_deadline.isActive() || m_deadline.remainingTime() <= milliseconds)
        return;
    m_deadlineMs = milliseconds;
    m_deadline.start(milliseconds);
}

void HttpReplyLimits::refuse(const QString &reason)
{
    if (!m_refusal.isEmpty())
        return;
    // Stored before the signal and the abort, because abort() brings finished(), whose handlers
    // may ask for refusal().
    m_refusal = reason;
    emit refused(reason);
    // A reply that already finished (its last bytes read after finished())
    // only carries the refusal to the caller.
    if (!m_reply->isFinished())
        m_reply->abort();
}
