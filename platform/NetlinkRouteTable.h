#pragma once

#include "platform/RouteTable.h"

struct nl_msg;
struct nl_sock;

// The routing table through rtnetlink (libnl-route-3): one netlink socket per
// session, opened by its first request, and one request with its own answer
// per route. An add carries no exclusive or replace flag, so the kernel puts it
// before any route of the same network and leaves that route in place; a
// delete names destination, gateway, device and the program's route protocol,
// so that it removes only ours.
class NetlinkRouteTable : public RouteTable
{
public:
    NetlinkRouteTable();
    ~NetlinkRouteTable() override;

    void begin(const QString &device, const QString &gateway) override;
    Result apply(const RouteRequest &request, QString *error) override;
    void end() override;
    QList<RouteRequest> removeLeftovers(const QString &device, const QString &gateway, bool onlyIfUnserved,
                                        QString *error) override;

private:
    bool connect(QString *error);
    // Sends the message (taken over) and waits for the kernel's answer; 0 or a libnl error code.
    int exchange(nl_msg *message);
    QString errorText(int libnlError) const;

    nl_sock *m_socket = nullptr;
    QString m_device;
    quint32 m_gateway = 0;
    int m_deviceIndex = 0;
    int m_kernelErrno = 0; // of the last answer, 0 when it was no error
};
