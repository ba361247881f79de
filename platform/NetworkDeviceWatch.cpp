#include "NetworkDeviceWatch.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

NetworkDeviceWatch::NetworkDeviceWatch() = default;

NetworkDeviceWatch::~NetworkDeviceWatch()
{
    delete m_notifier;
    m_notifier = nullptr;
    stop();
}

NetworkDeviceWatch::Start NetworkDeviceWatch::start(const QString &device, Callback gone, QString *error)
{
    stop();
    const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    sockaddr_nl address = {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK;
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        if (socket >= 0)
            ::close(socket);
        return Start::Failed;
    }
    // Looked up once the notifications are on, so that a deletion in between is not missed.
    const int index = int(::if_nametoindex(QFile::encodeName(device).constData()));
    if (index == 0) {
        ::close(socket);
        return Start::NoDevice;
    }
    m_socket = socket;
    m_index = index;
    m_device = device;
    m_gone = std::move(gone);
    m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { readNotifications(); });
    return Start::Watching;
}

void NetworkDeviceWatch::stop()
{
    if (m_notifier) {
        // It may be the notifier whose signal is being handled.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_index = 0;
    m_gone = nullptr;
}

bool NetworkDeviceWatch::deviceStillThere() const
{
    return m_index != 0 && int(::if_nametoindex(QFile::encodeName(m_device).constData())) == m_index;
}

void NetworkDeviceWatch::reportGone()
{
    Callback gone = std::move(m_gone);
    stop();
    if (gone)
        gone();
}

void NetworkDeviceWatch::readNotifications()
{
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        const ssize_t received = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            // Notifications were lost (ENOBUFS): ask for the device itself.
            if (errno != EAGAIN && errno != EWOULDBLOCK && !deviceStillThere())
                reportGone();
            return;
        }
        int length = int(received);
        for (auto *header = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_type != RTM_DELLINK || header->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)))
                continue;
            const auto *link = static_cast<const ifinfomsg *>(NLMSG_DATA(header));
            if (link->ifi_index == m_index) {
                reportGone();
                return;
            }
        }
    }
}
