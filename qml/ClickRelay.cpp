/*
 * Replays a left click by sending a synthetic press and release to the item's window, which then
 * finds the receiver itself. The item serves only to locate the window and convert the point.
 */
#include "ClickRelay.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtDebug>

ClickRelay::ClickRelay(QObject *parent)
    : QObject(parent)
{
}

void ClickRelay::clickAt(QQuickItem *item, qreal x, qreal y, int modifiers) const
{
    if (!item || !item->window())
        return;
    // A layer that still took the click would get it back, again and again.
    if (item->isVisible() && item->isEnabled() && item->acceptedMouseButtons() & Qt::LeftButton) {
        qWarning() << "ClickRelay: the click would come back to" << item;
        return;
    }
    // The window and both points are fetched before the press, whose handlers may already change
    // the scene.
    QQuickWindow *window = item->window();
    const QPointF scenePoint = item->mapToScene(QPointF(x, y));
    const QPointF globalPoint = window->mapToGlobal(scenePoint);
    const auto keys = Qt::KeyboardModifiers(modifiers);
    QMouseEvent press(QEvent::MouseButtonPress, scenePoint, scenePoint, globalPoint, Qt::LeftButton,
                      Qt::LeftButton, keys, QPointingDevice::primaryPointingDevice());
    // sendEvent delivers synchronously, so the press is fully handled before the release is built,
    // and both events can live on the stack.
    QCoreApplication::sendEvent(window, &press);
    // The button state describes the moment after the event: left is held after the press, none
    // after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, scenePoint, scenePoint, globalPoint, Qt::LeftButton,
                        Qt::NoButton, keys, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(window, &release);
}
