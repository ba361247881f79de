/*
 * Ties check() to the property's notify signal and keeps the time of the first match. An unknown
 * property, or one without such a signal, leaves isConnected() false.
 */
#include "E2ePropertyWatch.h"

#include <QDeadlineTimer>
#include <QMetaMethod>
#include <QMetaProperty>

E2ePropertyWatch::E2ePropertyWatch(QObject *object, const QString &property, const QJsonValue &expected,
                                   QObject *parent)
    : QObject(parent)
    , m_object(object)
    , m_property(property.toUtf8())
    , m_expected(expected)
{
    const int index = object->metaObject()->indexOfProperty(m_property.constData());
    if (index < 0)
        return;
    const QMetaProperty metaProperty = object->metaObject()->property(index);
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("check()"));
    m_connected = metaProperty.hasNotifySignal()
                  && QObject::connect(object, metaProperty.notifySignal(), this, slot, Qt::DirectConnection);
    // The property may hold the value already, in which case no change signal would follow to
    // report it.
    check();
}

void E2ePropertyWatch::check()
{
    // The first match stands, even if the property changes away and back.
    if (m_reachedAtNs >= 0 || !m_object)
        return;
    if (QJsonValue::fromVariant(m_object->property(m_property.constData())) == m_expected)
        m_reachedAtNs = QDeadlineTimer::current().deadlineNSecs();
}
