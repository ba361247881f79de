/*
 * Gathers the body in m_body as it arrives, asking HttpReplyLimits before each read. takeBody()
 * drains what is left and then moves the bytes out, so the body can be taken once.
 */
#include "HttpReplyReader.h"

#include "core/HttpReplyLimits.h"

#include <QNetworkReply>

#include <utility>

HttpReplyReader::HttpReplyReader(QNetworkReply *reply, int deadlineMs)
    : QObject(reply)
    , m_reply(reply)
    , m_limits(new HttpReplyLimits(reply, maxBodyBytes, deadlineMs,
                                   HttpReplyLimits::Redirects::Refused))
{
    connect(m_limits, &HttpReplyLimits::refused, this, [this]() { m_body.clear(); });
    connect(reply, &QNetworkReply::readyRead, this, &HttpReplyReader::readArrived);
}

QByteArray HttpReplyReader::takeBody()
{
    m_limits->checkHeaders(); // again, in case the reply finished without announcing them
    readArrived();
    return refusal().isEmpty() ? std::exchange(m_body, {}) : QByteArray();
}

QString HttpReplyReader::refusal() const
{
    return m_limits->refusal();
}

void HttpReplyReader::readArrived()
{
    if (!refusal().isEmpty() || !m_reply->isOpen())
        return;
    // Judged on kept plus waiting bytes before reading, so the chunk that would pass the limit is
    // never copied into m_body.
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0 || !m_limits->admitsBody(m_body.size() + available))
        return;
    m_body += m_reply->read(available);
}
