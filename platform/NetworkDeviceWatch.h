#pragma once

#include <QString>

#include <functional>

class QSocketNotifier;

// Watches one network device through the kernel's link notifications
// (rtnetlink, RTMGRP_LINK) and calls back once when the device is deleted.
// Lives on the thread that starts it, whose event loop reads the notifications.
class NetworkDeviceWatch
{
public:
    using Callback = std::function<void()>;

    NetworkDeviceWatch();
    ~NetworkDeviceWatch();

    NetworkDeviceWatch(const NetworkDeviceWatch &) = delete;
    NetworkDeviceWatch &operator=(const NetworkDeviceWatch &) = delete;

    enum class Start {
        Watching,
        NoDevice, // there is no device of that name to watch
        Failed,   // the notifications cannot be had (error)
    };

    // Starts watching device, ending an earlier watch; only Watching watches.
    Start start(const QString &device, Callback gone, QString *error = nullptr);
    void stop();
    bool isWatching() const { return m_socket >= 0; }

private:
    void readNotifications();
    bool deviceStillThere() const;
    void reportGone();

    int m_socket = -1;
    int m_index = 0;
    QString m_device;
    Callback m_gone;
    QSocketNotifier *m_notifier = nullptr;
};
