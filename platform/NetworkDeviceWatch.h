#pragma once

#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QSocketNotifier;
class QTimer;

// Watches one network device through the kernel's link and IPv4 address
// notifications (rtnetlink) and calls back once when the device is lost:
// deleted, set down or renamed, or stripped of its last IPv4 address, each of
// which takes the routes through it away. Down and address loss count only
// once the device has been seen up. Lives on the thread that starts it, whose
// event loop reads the notifications.
class NetworkDeviceWatch
{
public:
    // A device being deleted is set down first: another loss is told once no
    // deletion has followed it within this time.
    static constexpr int settleMilliseconds = 200;

    enum class Loss {
        Deleted,
        Down,
        Renamed,
        AddressLost,
    };
    using Callback = std::function<void(Loss)>;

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
    Start start(const QString &device, Callback lost, QString *error = nullptr);
    void stop();
    bool isWatching() const { return m_socket >= 0; }

private:
    // An IPv4 address of the device with its prefix length.
    using Address = QPair<quint32, int>;

    struct State {
        bool up = false;
        QSet<Address> addresses;
    };

    void readNotifications();
    bool readState(State *state) const;
    // Each true when the notification (an rtnetlink message) tells of the
    // device's loss; they keep the device's state up to date.
    bool readNotification(const void *message, Loss *loss);
    bool linkLost(const void *message, Loss *loss);
    bool addressLost(const void *message, bool added);
    bool currentlyLost(Loss *loss);
    void noteLoss(Loss loss);
    void reportSettledLoss();
    void reportLoss(Loss loss);

    int m_socket = -1;
    int m_index = 0;
    QString m_device;
    bool m_seenUp = false;
    QSet<Address> m_addresses;
    std::optional<Loss> m_pendingLoss;
    Callback m_lost;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_settleTimer = nullptr;
};
