#pragma once

#include "core/HttpManager.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

// A service client's hold on the shared transport (not owned) and on the one
// connection that brings the transport's replies to the client.
class HttpManagerLink
{
public:
    HttpManager *manager() const { return m_manager.data(); }

    // Drops the connection to the transport held so far and connects the client's
    // reply handler to manager. Returns true when a new transport is now held (the
    // client then hands it what it needs); false for the same one or none.
    template <typename Client, typename Handler>
    bool attach(HttpManager *manager, Client *client, Handler onResponse)
    {
        if (manager == m_manager.data())
            return false;
        if (m_connection)
            QObject::disconnect(m_connection);
        m_connection = {};
        m_manager = manager;
        if (!manager)
            return false;
        m_connection = QObject::connect(manager, &HttpManager::responseReady, client, onResponse);
        return true;
    }

private:
    QPointer<HttpManager> m_manager;
    QMetaObject::Connection m_connection;
};
