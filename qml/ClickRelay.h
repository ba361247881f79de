#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Hands a completed left click on to whatever takes a press at that point of
// the window now, as the window would deliver a real one: a field takes the
// focus, a combo box opens its list, a button acts. For the layers that close
// a popup on a click outside it and pass that click on to the control beneath.
class ClickRelay : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ClickRelay(QObject *parent = nullptr);

    // (x, y) is a point of item, which must no longer take clicks (the layer
    // has hidden itself); modifiers are the click's keyboard modifiers.
    Q_INVOKABLE void clickAt(QQuickItem *item, qreal x, qreal y, int modifiers = 0) const;
};
