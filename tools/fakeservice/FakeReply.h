#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// What an operation handler answers; the service wraps it in the envelope
// {"code":..,"msg":..,"data":..,"server_time":..}.
class FakeReply
{
public:
    static FakeReply ok(const QJsonValue &data = QJsonObject());
    static FakeReply failure(const QString &message, int code = 0);
    // The whole reply object as given (no envelope added); for odd shapes.
    static FakeReply raw(const QJsonObject &root);

    FakeReply &withHttpStatus(int status);

    int code() const { return m_code; }
    QString message() const { return m_message; }
    QJsonValue data() const { return m_data; }
    int httpStatus() const { return m_httpStatus; }

    QJsonObject envelope(qint64 serverTime) const;

private:
    int m_code = 1;
    QString m_message = QStringLiteral("ok");
    QJsonValue m_data = QJsonObject();
    bool m_hasData = true;
    bool m_raw = false;
    QJsonObject m_root;
    int m_httpStatus = 200;
};
