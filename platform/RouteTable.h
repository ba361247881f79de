#pragma once

#include "platform/RouteRequest.h"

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

    virtual ~RouteTable();

    // Starts the session of one engine start for routes on device through gateway
    // (dotted IPv4). Reaches nothing yet: the first request does.
    virtual void begin(const QString &device, const QString &gateway) = 0;

    // Carries out one request of the session; on Failed, *error (when given)
    // holds the system's error text.
    virtual Result apply(const RouteRequest &request, QString *error) = 0;

    // Ends the session and lets go of what it holds.
    virtual void end() = 0;
};
