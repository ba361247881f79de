#pragma once

#include "platform/RouteRequest.h"

#include <QList>
#include <QString>

// The system's routing table as the route layer uses it, one session per engine
// start: the session's routes go through the engine's TUN device and its gateway,
// and a delete removes only a route of that device and gateway, never a route of
// the same network that someone else has.
class RouteTable
{
public:
    enum class Result {
        Done,
        AlreadyGone, // a delete whose route is no longer there (it went with the device)
        Failed,
    };

    // The route protocol number every route of the program carries, its mark
    // in the table (0 to 4 belong to the kernel; this one to no known daemon).
    static constexpr int ownRouteProtocol = 86;

    virtual ~RouteTable();

    // Starts the session of one engine start for routes on device through gateway
    // (dotted IPv4). Reaches nothing yet: the first request does.
    virtual void begin(const QString &device, const QString &gateway) = 0;

    // Carries out one request of the session; on Failed, *error (when given)
    // holds the system's error text.
    virtual Result apply(const RouteRequest &request, QString *error) = 0;

    // Ends the session and lets go of what it holds.
    virtual void end() = 0;

    // Removes what a run that was killed left behind: the routes of the main
    // table through gateway on device that carry ownRouteProtocol, and no
    // other. With onlyIfUnserved, nothing while an engine holds the device
    // (a TUN device with carrier), whose routes may be another run's. Returns
    // the removed routes; *error (when given) holds the system's error text
    // when the table could not be read. Needs no session.
    virtual QList<RouteRequest> removeLeftovers(const QString &device, const QString &gateway, bool onlyIfUnserved,
                                                QString *error) = 0;
};
