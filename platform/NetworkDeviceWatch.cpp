/*
 * Turns rtnetlink messages into at most one loss callback per watch. start() joins the kernel's
 * notification groups, takes a first snapshot with readState() and ties the socket to the event
 * loop. readNotifications() then passes messages to linkLost() and addressLost(), which compare
 * them with the up flag and address set kept since that snapshot. A deletion goes through
 * noteLoss() to the callback at once, while other losses wait for the settle timer. stop() clears
 * the watch's state, and reportLoss() calls it before the callback runs.
 */
#include "NetworkDeviceWatch.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int prefixLength(const sockaddr *netmask)
{
    if (!netmask || netmask->sa_family != AF_INET)
        return 32;
    return __builtin_popcount(reinterpret_cast<const sockaddr_in *>(netmask)->sin_addr.s_addr);
}

quint32 hostOrder(const void *networkOrder)
{
    // Copied rather than cast, since the pointer may lead into a message without the alignment of
    // a 32-bit integer. The bytes 10, 0, 0, 2 become 0x0A000002.
    uint32_t value = 0;
    std::memcpy(&value, networkOrder, sizeof value);
    return ntohl(value);
}

// The attribute of type within the attributes that follow a message's fixed part.
const rtattr *findAttribute(const rtattr *attribute, int length, unsigned short type)
{
    // RTA_NEXT also takes the attribute's size off length, and RTA_OK ends the walk once the rest
    // cannot hold a whole attribute, so a truncated message yields nullptr instead of a read past
    // its end.
    for (; RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        if (attribute->rta_type == type)
            return attribute;
    }
    return nullptr;
}

QByteArray attributeText(const rtattr *attribute)
{
    const auto *text = static_cast<const char *>(RTA_DATA(attribute));
    return QByteArray(text, int(qstrnlen(text, uint(RTA_PAYLOAD(attribute)))));
}

} // namespace

NetworkDeviceWatch::NetworkDeviceWatch() = default;

NetworkDeviceWatch::~NetworkDeviceWatch()
{
    // Deleted at once, not through deleteLater(), which would need an event loop that may no
    // longer run; stop() then finds both pointers null and does the rest.
    delete m_notifier;
    m_notifier = nullptr;
    delete m_settleTimer;
    m_settleTimer = nullptr;
    stop();
}

NetworkDeviceWatch::Start NetworkDeviceWatch::start(const QString &device, Callback lost, QString *error)
{
    stop();
    const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    sockaddr_nl address = {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        if (socket >= 0)
            ::close(socket);
        return Start::Failed;
    }
    // Looked up once the notifications are on, so that a change in between is not missed.
    m_device = device;
    m_index = int(::if_nametoindex(QFile::encodeName(device).constData()));
    State state;
    // The name can resolve and the device still vanish before readState(). m_socket has not been
    // set yet, so isWatching() stays false on this path.
    if (m_index == 0 || !readState(&state)) {
        ::close(socket);
        m_index = 0;
        return Start::NoDevice;
    }
    m_socket = socket;
    m_seenUp = state.up;
    m_addresses = state.addresses;
    m_lost = std::move(lost);
    m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { readNotifications(); });
    m_settleTimer = new QTimer;
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(settleMilliseconds);
    QObject::connect(m_settleTimer, &QTimer::timeout, m_settleTimer, [this] { reportSettledLoss(); });
    return Start::Watching;
}

void NetworkDeviceWatch::stop()
{
    if (m_notifier) {
        // It may be the notifier whose signal is being handled.
        m_notifier->setEnabled(false);
        // The timer below is deleted later for the same reason, as its timeout may be what led
        // here. The notifier is already disabled, so it does not poll the descriptor closed
        // further down.
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_settleTimer) {
        m_settleTimer->stop();
        m_settleTimer->deleteLater();
        m_settleTimer = nullptr;
    }
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_index = 0;
    m_seenUp = false;
    m_addresses.clear();
    m_pendingLoss.reset();
    m_lost = nullptr;
}

// The device's flags and IPv4 addresses as the system has them now; false
// when there is no device of the watched name.
bool NetworkDeviceWatch::readState(State *state) const
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    const QByteArray name = QFile::encodeName(m_device);
    bool found = false;
    // One device can have several entries, one per address besides its link-level one, so the loop
    // goes on after a match. An entry without an IPv4 address still proves that the device exists
    // and gives its flags.
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_name || name != entry->ifa_name)
            continue;
        found = true;
        state->up = entry->ifa_flags & IFF_UP;
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
            const auto *inet = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
            state->addresses.insert({hostOrder(&inet->sin_addr), prefixLength(entry->ifa_netmask)});
        }
    }
    ::freeifaddrs(list);
    return found;
}

void NetworkDeviceWatch::noteLoss(Loss loss)
{
    if (loss == Loss::Deleted) {
        reportLoss(loss);
    } else if (!m_pendingLoss) {
        // The first loss keeps its reason and its timer; later ones within the wait change nothing
        // unless they are deletions. A device that comes back up meanwhile does not cancel the
        // report.
        m_pendingLoss = loss;
        m_settleTimer->start();
    }
}

void NetworkDeviceWatch::reportSettledLoss()
{
    char name[IF_NAMESIZE] = {};
    // A deletion whose notification was lost.
    const bool deleted = !::if_indextoname(unsigned(m_index), name);
    reportLoss(deleted ? Loss::Deleted : m_pendingLoss.value_or(Loss::Deleted));
}

void NetworkDeviceWatch::reportLoss(Loss loss)
{
    // Moved out first because stop() clears m_lost. With the watch already ended, the callback may
    // call start() for a new one without having it torn down here.
    Callback lost = std::move(m_lost);
    stop();
    if (lost)
        lost(loss);
}

bool NetworkDeviceWatch::readNotification(const void *message, Loss *loss)
{
    const auto *header = static_cast<const nlmsghdr *>(message);
    switch (header->nlmsg_type) {
    case RTM_NEWLINK:
    case RTM_DELLINK:
        // The length check comes before linkLost() casts the payload, so a message too short for
        // its fixed part is ignored. *loss means something only when the result is true.
        return header->nlmsg_len >= NLMSG_LENGTH(sizeof(ifinfomsg)) && linkLost(message, loss);
    case RTM_NEWADDR:
    case RTM_DELADDR:
        *loss = Loss::AddressLost;
        return header->nlmsg_len >= NLMSG_LENGTH(sizeof(ifaddrmsg))
               && addressLost(message, header->nlmsg_type == RTM_NEWADDR);
    default:
        return false;
    }
}

bool NetworkDeviceWatch::linkLost(const void *message, Loss *loss)
{
    const auto *header = static_cast<const nlmsghdr *>(message);
    const int length = int(header->nlmsg_len);
    const auto *link = static_cast<const ifinfomsg *>(NLMSG_DATA(header));
    if (link->ifi_index != m_index)
        return false;
    if (header->nlmsg_type == RTM_DELLINK) {
        *loss = Loss::Deleted;
        return true;
    }
    // What remains after the header and the fixed part is attributes: with 16 bytes for each, a
    // message of 100 leaves 68. A message without a name attribute is not taken for a rename.
    const rtattr *name = findAttribute(IFLA_RTA(link), length - int(NLMSG_LENGTH(sizeof *link)), IFLA_IFNAME);
    if (name && QFile::encodeName(m_device) != attributeText(name)) {
        *loss = Loss::Renamed;
        return true;
    }
    if (link->ifi_flags & IFF_UP) {
        m_seenUp = true;
        return false;
    }
    *loss = Loss::Down;
    // A device that is down because nobody has brought it up yet is not lost.
    return m_seenUp;
}

bool NetworkDeviceWatch::addressLost(const void *message, bool added)
{
    const auto *header = static_cast<const nlmsghdr *>(message);
    const int length = int(header->nlmsg_len);
    const auto *address = static_cast<const ifaddrmsg *>(NLMSG_DATA(header));
    if (address->ifa_family != AF_INET || int(address->ifa_index) != m_index)
        return false;
    const int attributesLength = length - int(NLMSG_LENGTH(sizeof *address));
    // IFA_ADDRESS is the peer's on a point-to-point device; IFA_LOCAL is always the device's own.
    const rtattr *local = findAttribute(IFA_RTA(address), attributesLength, IFA_LOCAL);
    if (!local)
        local = findAttribute(IFA_RTA(address), attributesLength, IFA_ADDRESS);
    if (!local || RTA_PAYLOAD(local) < sizeof(uint32_t))
        return false;
    const Address key{hostOrder(RTA_DATA(local)), int(address->ifa_prefixlen)};
    if (added) {
        m_addresses.insert(key);
        return false;
    }
    return m_addresses.remove(key) && m_addresses.isEmpty() && m_seenUp;
}

// After notifications were lost: the device's state compared with the last one known.
bool NetworkDeviceWatch::currentlyLost(Loss *loss)
{
    char name[IF_NAMESIZE] = {};
    if (!::if_indextoname(unsigned(m_index), name)) {
        *loss = Loss::Deleted;
        return true;
    }
    if (QFile::encodeName(m_device) != name) {
        *loss = Loss::Renamed;
        return true;
    }
    State state;
    if (!readState(&state)) {
        *loss = Loss::Deleted;
        return true;
    }
    // Both verdicts need the old values, so they are worked out before the members are
    // overwritten. An up device whose set goes from one address to none is stripped; if it is down
    // as well, Down is the reason given.
    const bool down = m_seenUp && !state.up;
    const bool stripped = m_seenUp && !m_addresses.isEmpty() && state.addresses.isEmpty();
    m_seenUp = m_seenUp || state.up;
    m_addresses = state.addresses;
    *loss = down ? Loss::Down : Loss::AddressLost;
    return down || stripped;
}

void NetworkDeviceWatch::readNotifications()
{
    alignas(nlmsghdr) char buffer[16384];
    // One activation can stand for several queued datagrams, so reading goes on until the
    // non-blocking socket reports EAGAIN.
    for (;;) {
        const ssize_t received = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            // Notifications were lost (ENOBUFS): ask for the device itself.
            Loss loss = Loss::Deleted;
            if (errno != EAGAIN && errno != EWOULDBLOCK && currentlyLost(&loss))
                noteLoss(loss);
            return;
        }
        int length = int(received);
        for (auto *header = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            Loss loss = Loss::Deleted;
            if (readNotification(header, &loss)) {
                noteLoss(loss);
                // noteLoss() reports a deletion straight away and so closes the socket; after
                // other losses the watch still runs, and a deletion may follow in this same
                // buffer.
                if (!isWatching())
                    return;
            }
        }
    }
}
