#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QString>

// A process's memory as /proc/<pid>/status tells it.
namespace ProcessMemory {

// A "<field>:   <n> kB" line of the status (VmHWM, VmRSS), in kB; -1 when unknown.
inline qint64 statusKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch match =
        QRegularExpression(QString::fromLatin1(field) + QStringLiteral(":\\s+(\\d+) kB"))
            .match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

inline qint64 ownKb(const char *field)
{
    return statusKb(QCoreApplication::applicationPid(), field);
}

// Starts this process's peak (VmHWM) again from its present resident size.
inline bool resetOwnPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

} // namespace ProcessMemory
