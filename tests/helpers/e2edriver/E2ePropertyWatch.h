#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

// Notes the moment (monotonic clock, in nanoseconds) a property of an object
// first takes a value, checked on each of its change signals: the driver's
// way of timing what a click leads to without polling.
class E2ePropertyWatch : public QObject
{
    Q_OBJECT

public:
    E2ePropertyWatch(QObject *object, const QString &property, const QJsonValue &expected, QObject *parent);

    bool isConnected() const { return m_connected; }
    qint64 reachedAtNs() const { return m_reachedAtNs; }

public Q_SLOTS:
    void check();

private:
    QPointer<QObject> m_object;
    QByteArray m_property;
    QJsonValue m_expected;
    bool m_connected = false;
    qint64 m_reachedAtNs = -1;
};
