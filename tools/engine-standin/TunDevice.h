#pragma once

#include <cstdint>
#include <string>

// A TUN device that lives as long as this process holds it open.
class TunDevice
{
public:
    TunDevice() = default;
    ~TunDevice();

    TunDevice(const TunDevice &) = delete;
    TunDevice &operator=(const TunDevice &) = delete;

    // Creates the device, gives it the address and brings it up. On failure
    // *permissionMissing tells whether the process lacks the right to do so.
    bool open(const std::string &name, uint32_t address, int prefix, int mtu, std::string *error,
              bool *permissionMissing);

    const std::string &name() const { return m_name; }

private:
    int m_fd = -1;
    std::string m_name;
};
