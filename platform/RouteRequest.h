#pragma once

#include <QString>
#include <QStringList>

// One request of the route layer, read from the classic route command arguments
// that the layer speaks in: "add", "-p", destination, "mask", mask, gateway, or
// "delete", destination, "mask", mask.
struct RouteRequest
{
    enum class Operation { Add, Delete };

    Operation operation = Operation::Add;
    quint32 destination = 0; // host order
    int prefixLength = 0;
    quint32 gateway = 0; // host order; an add's own, none for a delete

    // False when the arguments are not one of the two forms or hold anything but
    // canonical dotted IPv4 addresses and a contiguous netmask.
    static bool fromArguments(const QStringList &arguments, RouteRequest *request);

    // "add 203.0.0.0/16 via 172.19.0.1" or "delete 203.0.0.0/16", for messages and logs.
    QString text() const;
};
