/*
 * Adds and deletes IPv4 routes in the kernel's main table over netlink, marking each one it adds
 * with a protocol number of its own so that it can be recognised later. begin() only records the
 * device name and gateway; the first apply() opens the socket and looks up the device index, and
 * later calls reuse both until end(). The kernel's own error number of a refused request is kept
 * beside libnl's result, and decides both the error text and whether a delete found nothing.
 * Cleaning up after an earlier run uses a separate socket and none of the session's state.
 */
#include "NetlinkRouteTable.h"

#include "core/DottedIpv4.h"

#include <netlink/errno.h>
#include <netlink/handlers.h>
#include <netlink/netlink.h>
#include <netlink/route/link.h>
#include <netlink/route/nexthop.h>
#include <netlink/route/route.h>
#include <netlink/socket.h>

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <linux/if.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Drops one reference and does not necessarily destroy the route, so a RoutePointer must own a
// reference of its own.
struct RouteDeleter {
    void operator()(rtnl_route *route) const { rtnl_route_put(route); }
};
using RoutePointer = std::unique_ptr<rtnl_route, RouteDeleter>;

struct AddressDeleter {
    void operator()(nl_addr *address) const { nl_addr_put(address); }
};
using AddressPointer = std::unique_ptr<nl_addr, AddressDeleter>;

AddressPointer ipv4Address(quint32 hostOrder, int prefixLength)
{
    const uint32_t networkOrder = htonl(hostOrder);
    AddressPointer address(nl_addr_build(AF_INET, &networkOrder, sizeof networkOrder));
    // A freshly built four-byte address counts as a full /32; without this a /24 network would be
    // sent as a single host.
    if (address)
        nl_addr_set_prefixlen(address.get(), prefixLength);
    return address;
}

// The route of the session's device and gateway for destination/prefixLength,
// as both the add and the delete name it.
RoutePointer sessionRoute(quint32 destination, int prefixLength, quint32 gateway, int deviceIndex)
{
    RoutePointer route(rtnl_route_alloc());
    AddressPointer network = ipv4Address(destination, prefixLength);
    AddressPointer via = ipv4Address(gateway, 32);
    // The hop stays a raw pointer because the route takes it over at the end; each return before
    // that has to free it.
    rtnl_nexthop *hop = rtnl_route_nh_alloc();
    if (!route || !network || !via || !hop) {
        if (hop)
            rtnl_route_nh_free(hop);
        return nullptr;
    }
    rtnl_route_set_family(route.get(), AF_INET);
    rtnl_route_set_table(route.get(), RT_TABLE_MAIN);
    rtnl_route_set_protocol(route.get(), RouteTable::ownRouteProtocol);
    rtnl_route_set_scope(route.get(), RT_SCOPE_UNIVERSE);
    rtnl_route_set_type(route.get(), RTN_UNICAST);
    if (rtnl_route_set_dst(route.get(), network.get()) < 0) {
        rtnl_route_nh_free(hop);
        return nullptr;
    }
    rtnl_route_nh_set_ifindex(hop, deviceIndex);
    rtnl_route_nh_set_gateway(hop, via.get());
    rtnl_route_add_nexthop(route.get(), hop); // the route owns the hop from here
    return route;
}

struct SocketDeleter {
    void operator()(nl_sock *socket) const { nl_socket_free(socket); }
};
using SocketPointer = std::unique_ptr<nl_sock, SocketDeleter>;

struct CacheDeleter {
    void operator()(nl_cache *cache) const { nl_cache_free(cache); }
};
using CachePointer = std::unique_ptr<nl_cache, CacheDeleter>;

quint32 hostOrderAddress(nl_addr *address)
{
    // A missing address, another family or a length other than four bytes gives 0, so a hop
    // without a gateway cannot match a nonzero gateway.
    if (!address || nl_addr_get_family(address) != AF_INET || nl_addr_get_len(address) != sizeof(uint32_t))
        return 0;
    uint32_t networkOrder = 0;
    std::memcpy(&networkOrder, nl_addr_get_binary_addr(address), sizeof networkOrder);
    return ntohl(networkOrder);
}

// A route of the main table with our protocol, through gateway on device index.
bool isOwnRoute(rtnl_route *route, quint32 gateway, int deviceIndex)
{
    // sessionRoute() gives a route exactly one hop, so a multipath route is not ours even when its
    // protocol matches.
    if (rtnl_route_get_family(route) != AF_INET || rtnl_route_get_table(route) != RT_TABLE_MAIN
        || rtnl_route_get_protocol(route) != RouteTable::ownRouteProtocol || rtnl_route_get_nnexthops(route) != 1)
        return false;
    rtnl_nexthop *hop = rtnl_route_nexthop_n(route, 0);
    return hop && rtnl_route_nh_get_ifindex(hop) == deviceIndex
           && hostOrderAddress(rtnl_route_nh_get_gateway(hop)) == gateway;
}

// Keeps the kernel's own error number of an answer; libnl maps it to a coarser code.
int rememberKernelError(sockaddr_nl *, nlmsgerr *answer, void *kernelErrno)
{
    *static_cast<int *>(kernelErrno) = -answer->error;
    // Stops libnl's wait, which then returns its own negative code for the same error.
    return NL_STOP;
}

} // namespace

NetlinkRouteTable::NetlinkRouteTable() = default;

NetlinkRouteTable::~NetlinkRouteTable()
{
    end();
}

void NetlinkRouteTable::begin(const QString &device, const QString &gateway)
{
    // Drops the old socket and device index, so that the next apply() looks up the new device.
    end();
    m_device = device;
    if (!DottedIpv4::isCanonical(gateway, &m_gateway))
        m_gateway = 0;
}

void NetlinkRouteTable::end()
{
    // May be called repeatedly. The device name and gateway stay, so a later apply() connects
    // again for the same session.
    if (m_socket)
        nl_socket_free(m_socket);
    m_socket = nullptr;
    m_deviceIndex = 0;
}

bool NetlinkRouteTable::connect(QString *error)
{
    if (m_socket)
        return true;
    m_socket = nl_socket_alloc();
    if (!m_socket) {
        *error = errorText(-NLE_NOMEM);
        return false;
    }
    // The socket keeps a pointer to this member, so it must be freed before the object goes; the
    // destructor sees to that.
    nl_socket_modify_err_cb(m_socket, NL_CB_CUSTOM, rememberKernelError, &m_kernelErrno);
    int result = nl_connect(m_socket, NETLINK_ROUTE);
    if (result >= 0) {
        m_kernelErrno = 0;
        rtnl_link *link = nullptr;
        // Index 0 makes the kernel look the device up by name. This happens once per connection,
        // so a device made anew under the same name is seen only after begin() or end().
        result = rtnl_link_get_kernel(m_socket, 0, m_device.toLocal8Bit().constData(), &link);
        if (result >= 0) {
            m_deviceIndex = rtnl_link_get_ifindex(link);
            rtnl_link_put(link);
        }
    }
    if (result < 0) {
        *error = errorText(result);
        // An open socket counts as ready above, so a half-finished connection must be closed for
        // the next call to retry.
        end();
        return false;
    }
    return true;
}

// Takes over the message and frees it even when sending fails. Returns 0 once the kernel has
// acknowledged the request, else libnl's negative code.
int NetlinkRouteTable::exchange(nl_msg *message)
{
    m_kernelErrno = 0;
    int result = nl_send_auto(m_socket, message);
    nlmsg_free(message);
    if (result >= 0)
        result = nl_wait_for_ack(m_socket);
    return result < 0 ? result : 0;
}

QString NetlinkRouteTable::errorText(int libnlError) const
{
    // A number above 0 means the kernel refused the request; at 0 the only detail is libnl's code.
    if (m_kernelErrno > 0)
        return qt_error_string(m_kernelErrno);
    return QString::fromLocal8Bit(nl_geterror(libnlError));
}

RouteTable::Result NetlinkRouteTable::apply(const RouteRequest &request, QString *error)
{
    QString text;
    if (!connect(&text)) {
        if (error)
            *error = text;
        return Result::Failed;
    }

    // Building the request can fail before exchange() resets this, and an old number would then be
    // reported as the cause.
    m_kernelErrno = 0;
    const bool add = request.operation == RouteRequest::Operation::Add;
    // An add goes through the request's gateway, a delete through the one given to begin().
    const RoutePointer route = sessionRoute(request.destination, request.prefixLength,
                                            add ? request.gateway : m_gateway, m_deviceIndex);
    nl_msg *message = nullptr;
    int result = -NLE_NOMEM;
    if (route) {
        // No NLM_F_EXCL and no NLM_F_REPLACE: a route of the same network stays.
        result = add ? rtnl_route_build_add_request(route.get(), NLM_F_CREATE, &message)
                     : rtnl_route_build_del_request(route.get(), 0, &message);
    }
    if (result >= 0)
        result = exchange(message);
    if (result >= 0)
        return Result::Done;
    // The kernel answers ESRCH when no route matches the delete, so the wanted state already
    // holds.
    if (!add && m_kernelErrno == ESRCH)
        return Result::AlreadyGone;
    if (error)
        *error = errorText(result);
    return Result::Failed;
}

QList<RouteRequest> NetlinkRouteTable::removeLeftovers(const QString &device, const QString &gateway,
                                                       bool onlyIfUnserved, QString *error)
{
    quint32 gatewayAddress = 0;
    if (!DottedIpv4::isCanonical(gateway, &gatewayAddress))
        return {};
    SocketPointer socket(nl_socket_alloc());
    int result = socket ? nl_connect(socket.get(), NETLINK_ROUTE) : -NLE_NOMEM;
    rtnl_link *link = nullptr;
    if (result >= 0 && rtnl_link_get_kernel(socket.get(), 0, device.toLocal8Bit().constData(), &link) < 0)
        return {}; // no device: its routes went with it
    nl_cache *routes = nullptr;
    int deviceIndex = 0;
    if (link) {
        deviceIndex = rtnl_link_get_ifindex(link);
        // Carrier on the device counts as being served; with onlyIfUnserved its routes are then
        // left alone, without an error.
        const bool served = rtnl_link_get_flags(link) & IFF_LOWER_UP;
        rtnl_link_put(link);
        if (onlyIfUnserved && served)
            return {};
        result = rtnl_route_alloc_cache(socket.get(), AF_INET, 0, &routes);
    }
    if (result < 0) {
        if (error)
            *error = QString::fromLocal8Bit(nl_geterror(result));
        return {};
    }
    const CachePointer cache(routes);

    std::vector<RoutePointer> leftovers;
    for (nl_object *object = nl_cache_get_first(routes); object; object = nl_cache_get_next(object)) {
        auto *route = reinterpret_cast<rtnl_route *>(object);
        if (isOwnRoute(route, gatewayAddress, deviceIndex)) {
            // The cache owns its reference and the RoutePointer will drop one too, so a second
            // must be taken here.
            nl_object_get(object);
            leftovers.emplace_back(route);
        }
    }
    QList<RouteRequest> removed;
    for (const RoutePointer &route : leftovers) {
        nl_addr *destination = rtnl_route_get_dst(route.get());
        RouteRequest request;
        request.operation = RouteRequest::Operation::Delete;
        request.destination = hostOrderAddress(destination);
        request.prefixLength = destination ? int(nl_addr_get_prefixlen(destination)) : 0;
        request.gateway = gatewayAddress;
        // Deletes the route as the kernel listed it. A failure does not stop the loop: the caller
        // may get a partial list together with the text of the last failure.
        const int deleted = rtnl_route_delete(socket.get(), route.get(), 0);
        if (deleted >= 0)
            removed.append(request);
        else if (error)
            *error = QString::fromLocal8Bit(nl_geterror(deleted));
    }
    return removed;
}
