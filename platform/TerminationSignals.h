#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a clean quit of the event loop, so that the
// shutdown path (engine stop, route removal, log close) runs as on a window close.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    void drainAndQuit();

    QSocketNotifier *m_notifier = nullptr;
};
