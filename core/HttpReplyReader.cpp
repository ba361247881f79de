#include "HttpReplyReader.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

HttpReplyReader::HttpReplyReader(QNetworkReply *reply, int deadlineMs)
    : QObject(reply)
    , m_reply(reply)
    , m_deadlineMs(deadlineMs)
{
    m_deadline.setSingleShot(true);
    // A coarse timer may fire up to 5% early, ending a request that still had time.
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, [this]() {
        refuse(QStringLiteral("request deadline of %1 ms passed").arg(m_deadlineMs));
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpReplyReader::checkHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &HttpReplyReader::readArrived);
    connect(reply, &QNetworkReply::finished, &m_deadline, &QTimer::stop);
    m_deadline.start(deadlineMs);
}

QByteArray HttpReplyReader::takeBody()
{
    checkHeaders(); // again, in case the reply finished without announcing them
    readArrived();
    return m_refusal.isEmpty() ? std::exchange(m_body, {}) : QByteArray();
}

void HttpReplyReader::checkHeaders()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        refuse(QStringLiteral("redirect not followed (HTTP %1)").arg(status));
        return;
    }
    bool known = false;
    const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && declared > maxBodyBytes)
        refuse(QStringLiteral("declared body of %1 bytes is over the limit of %2 bytes")
                   .arg(QString::number(declared), QString::number(maxBodyBytes)));
}

void HttpReplyReader::readArrived()
{
    if (!m_refusal.isEmpty() || !m_reply->isOpen())
        return;
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return;
    if (m_body.size() + available > maxBodyBytes) {
        refuse(QStringLiteral("body is over the limit of %1 bytes").arg(maxBodyBytes));
        return;
    }
    m_body += m_reply->read(available);
}

void HttpReplyReader::refuse(const QString &reason)
{
    if (!m_refusal.isEmpty())
        return;
    m_refusal = reason;
    m_body.clear();
    // A reply that already finished (its last bytes read in takeBody) only
    // carries the refusal to the caller.
    if (!m_reply->isFinished())
        m_reply->abort();
}
