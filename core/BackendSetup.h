#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

// Creates the backend objects of one run, wires them and supplies the views'
// context objects. Lives on the GUI thread from after the runtime log opens
// until the event loop has returned; destroys its objects in reverse order.
class BackendSetup
{
public:
    using ContextObject = QPair<QString, QObject *>;

    BackendSetup();
    ~BackendSetup();

    BackendSetup(const BackendSetup &) = delete;
    BackendSetup &operator=(const BackendSetup &) = delete;

    // The context objects in the order the views expect them.
    QList<ContextObject> contextObjects() const;
};
