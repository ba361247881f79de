/*
 * Builds an operation's JSON answer: a factory fixes the outcome, withHttpStatus may adjust the
 * HTTP status, and envelope produces the object to send.
 */
#include "FakeReply.h"

FakeReply FakeReply::ok(const QJsonValue &data)
{
    FakeReply reply;
    reply.m_data = data;
    return reply;
}

FakeReply FakeReply::failure(const QString &message, int code)
{
    FakeReply reply;
    reply.m_code = code;
    reply.m_message = message;
    // Leaves the "data" key out altogether instead of sending an empty object.
    reply.m_hasData = false;
    return reply;
}

FakeReply FakeReply::raw(const QJsonObject &root)
{
    FakeReply reply;
    reply.m_raw = true;
    reply.m_root = root;
    return reply;
}

FakeReply &FakeReply::withHttpStatus(int status)
{
    m_httpStatus = status;
    return *this;
}

QJsonObject FakeReply::envelope(qint64 serverTime) const
{
    // A raw root gets no server_time either.
    if (m_raw)
        return m_root;
    QJsonObject root{{QStringLiteral("code"), m_code}, {QStringLiteral("msg"), m_message}};
    if (m_hasData)
        root.insert(QStringLiteral("data"), m_data);
    root.insert(QStringLiteral("server_time"), serverTime);
    return root;
}
