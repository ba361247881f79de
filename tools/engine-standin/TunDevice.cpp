/*
 * Creates a Linux TUN interface and configures it for IPv4. open() ties a descriptor on
 * /dev/net/tun to a named interface, then sets address, netmask, MTU and the up flag through a
 * short-lived datagram socket. The descriptor stays in m_fd until destruction, because the
 * interface is not made persistent and disappears when it closes.
 */
#include "TunDevice.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool lacksPermission(int error)
{
    // A missing device node or driver counts like a refusal, so the run command carries on without
    // a device instead of exiting.
    return error == EPERM || error == EACCES || error == ENOENT || error == ENODEV || error == ENXIO;
}

std::string describe(const char *step, int error)
{
    return std::string(step) + ": " + std::strerror(error);
}

void nameRequest(struct ifreq *request, const std::string &name)
{
    std::memset(request, 0, sizeof *request);
    std::strncpy(request->ifr_name, name.c_str(), IFNAMSIZ - 1);
}

bool setAddress(int socket, const std::string &name, unsigned long request, uint32_t value)
{
    struct ifreq ifr;
    nameRequest(&ifr, name);
    auto *address = reinterpret_cast<sockaddr_in *>(&ifr.ifr_addr);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(value);
    return ::ioctl(socket, request, &ifr) == 0;
}

} // namespace

TunDevice::~TunDevice()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TunDevice::open(const std::string &name, uint32_t address, int prefix, int mtu, std::string *error,
                     bool *permissionMissing)
{
    *permissionMissing = false;
    m_fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        *permissionMissing = lacksPermission(errno);
        *error = describe("open /dev/net/tun", errno);
        return false;
    }

    struct ifreq ifr;
    nameRequest(&ifr, name);
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    // A device of the same name from an engine that just ended may still be going away.
    for (int attempt = 0;; ++attempt) {
        if (::ioctl(m_fd, TUNSETIFF, &ifr) == 0)
            break;
        // Waits 10 ms up to 100 times, about one second in all, before EBUSY becomes an error.
        if (errno == EBUSY && attempt < 100) {
            ::usleep(10000);
            continue;
        }
        *permissionMissing = errno == EPERM;
        *error = describe("create tun device", errno);
        return false;
    }
    // The kernel writes back the name it really gave, which differs for a pattern such as "tun%d".
    m_name = ifr.ifr_name;

    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        *error = describe("socket", errno);
        return false;
    }
    // Prefix 30 gives 0xFFFFFFFC. Zero is handled apart because shifting 32 bits by 32 is
    // undefined.
    const uint32_t mask = prefix <= 0 ? 0u : uint32_t(0xFFFFFFFFu << (32 - prefix));
    // The address goes first: the kernel needs one before it accepts a netmask, and setting it
    // resets the mask.
    bool ok = setAddress(socket, m_name, SIOCSIFADDR, address) && setAddress(socket, m_name, SIOCSIFNETMASK, mask);
    const char *step = "set address";
    if (ok) {
        nameRequest(&ifr, m_name);
        ifr.ifr_mtu = mtu;
        ok = ::ioctl(socket, SIOCSIFMTU, &ifr) == 0;
        step = "set mtu";
    }
    if (ok) {
        nameRequest(&ifr, m_name);
        ok = ::ioctl(socket, SIOCGIFFLAGS, &ifr) == 0;
        // SIOCSIFFLAGS replaces the whole set, so the new bits are added to the flags just read.
        ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
        ok = ok && ::ioctl(socket, SIOCSIFFLAGS, &ifr) == 0;
        step = "bring up";
    }
    // close() may overwrite errno, so the failed step's error is kept first.
    const int savedError = errno;
    ::close(socket);
    if (!ok) {
        *permissionMissing = savedError == EPERM;
        *error = describe(step, savedError);
    }
    return ok;
}
