#pragma once

#include <QString>
#include <QStringList>

// The system's command for the routing table. The route layer speaks in the
// classic form ("add", "-p", destination, "mask", mask, gateway / "delete",
// destination, "mask", mask); on Linux these become iproute2 command lines:
// "ip route replace <destination>/<prefix> via <gateway>" and
// "ip route delete <destination>/<prefix>".
class RouteCommand
{
public:
    // Program name, found on PATH when it is started.
    static QString program();

    // The program's arguments for the route layer's arguments. False when they
    // are not one of the two forms above or hold anything but dotted IPv4
    // addresses and a contiguous netmask.
    static bool systemArguments(const QStringList &routeArguments, QStringList *programArguments);
};
