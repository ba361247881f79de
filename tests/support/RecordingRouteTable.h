#pragma once

// A route table for the engine tests (header-only): it records every request of
// the route layer, fails, slows down or finds gone the ones a test names, and
// passes the others on to the system's table where a test allows it (inside a
// network namespace of its own only).

#include "platform/NetlinkRouteTable.h"
#include "platform/RouteTable.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

// What the tables of one test process do, set by the test, read by the tables
// on the engine worker thread.
class RouteTableScript
{
public:
    // Everything back to recording only.
    void reset()
    {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
        m_sweeps.clear();
        m_sessions = 0;
        m_failOn.clear();
        m_failText.clear();
        m_slowOn.clear();
        m_slowMilliseconds = 0;
        m_goneOn.clear();
        m_passThrough = false;
    }

    // Requests whose text contains `text` fail with `error` (may be empty).
    void failOn(const QString &text, const QString &error)
    {
        QMutexLocker lock(&m_mutex);
        m_failOn = text;
        m_failText = error;
    }
    // Requests whose text contains `text` first wait `milliseconds`.
    void slowOn(const QString &text, int milliseconds)
    {
        QMutexLocker lock(&m_mutex);
        m_slowOn = text;
        m_slowMilliseconds = milliseconds;
    }
    // Deletes whose text contains `text` find their route gone.
    void goneOn(const QString &text)
    {
        QMutexLocker lock(&m_mutex);
        m_goneOn = text;
    }
    // The requests that neither fail nor are gone reach the system's table.
    void passThrough()
    {
        QMutexLocker lock(&m_mutex);
        m_passThrough = true;
    }

    // "add 203.0.0.0/16 via 172.19.0.1 dev Microsoft-Wi-Fi", "delete 203.0.0.0/16 via ... dev ...".
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // The searches for an earlier run's routes, once done: "dev Microsoft-Wi-Fi via
    // 172.19.0.1", with " unserved" when limited to a device without an engine.
    QStringList sweeps() const
    {
        QMutexLocker lock(&m_mutex);
        return m_sweeps;
    }
    // How many sessions were begun.
    int sessions() const
    {
        QMutexLocker lock(&m_mutex);
        return m_sessions;
    }

private:
    friend class RecordingRouteTable;

    enum class Verdict { Apply, Fail, Gone, Record };

    Verdict record(const QString &call, QString *error, int *delay)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << call;
        *delay = !m_slowOn.isEmpty() && call.contains(m_slowOn) ? m_slowMilliseconds : 0;
        if (!m_failOn.isEmpty() && call.contains(m_failOn)) {
            *error = m_failText;
            return Verdict::Fail;
        }
        if (!m_goneOn.isEmpty() && call.startsWith(QLatin1String("delete")) && call.contains(m_goneOn))
            return Verdict::Gone;
        return m_passThrough ? Verdict::Apply : Verdict::Record;
    }

    bool passesThrough() const
    {
        QMutexLocker lock(&m_mutex);
        return m_passThrough;
    }

    void recordSweep(const QString &sweep)
    {
        QMutexLocker lock(&m_mutex);
        m_sweeps << sweep;
    }

    void beginSession()
    {
        QMutexLocker lock(&m_mutex);
        ++m_sessions;
    }

    mutable QMutex m_mutex;
    QStringList m_calls;
    QStringList m_sweeps;
    int m_sessions = 0;
    QString m_failOn;
    QString m_failText;
    QString m_slowOn;
    int m_slowMilliseconds = 0;
    QString m_goneOn;
    bool m_passThrough = false;
};

class RecordingRouteTable : public RouteTable
{
public:
    explicit RecordingRouteTable(std::shared_ptr<RouteTableScript> script)
        : m_script(std::move(script))
    {
    }

    void begin(const QString &device, const QString &gateway) override
    {
        m_device = device;
        m_gateway = gateway;
        m_script->beginSession();
        m_system.begin(device, gateway);
    }

    Result apply(const RouteRequest &request, QString *error) override
    {
        QString call = request.text();
        if (request.operation == RouteRequest::Operation::Delete)
            call += QStringLiteral(" via ") + m_gateway;
        call += QStringLiteral(" dev ") + m_device;

        QString failure;
        int delay = 0;
        const RouteTableScript::Verdict verdict = m_script->record(call, &failure, &delay);
        if (delay > 0)
            QThread::msleep(delay);
        switch (verdict) {
        case RouteTableScript::Verdict::Fail:
            if (error)
                *error = failure;
            return Result::Failed;
        case RouteTableScript::Verdict::Gone:
            return Result::AlreadyGone;
        case RouteTableScript::Verdict::Apply:
            return m_system.apply(request, error);
        case RouteTableScript::Verdict::Record:
            break;
        }
        return Result::Done;
    }

    void end() override { m_system.end(); }

    QList<RouteRequest> removeLeftovers(const QString &device, const QString &gateway, bool onlyIfUnserved,
                                        QString *error) override
    {
        // Recorded once done, so that a test that sees the record sees the table after it.
        QList<RouteRequest> removed;
        if (m_script->passesThrough())
            removed = m_system.removeLeftovers(device, gateway, onlyIfUnserved, error);
        m_script->recordSweep(QStringLiteral("dev %1 via %2").arg(device, gateway)
                              + (onlyIfUnserved ? QStringLiteral(" unserved") : QString()));
        return removed;
    }

private:
    std::shared_ptr<RouteTableScript> m_script;
    NetlinkRouteTable m_system;
    QString m_device;
    QString m_gateway;
};
