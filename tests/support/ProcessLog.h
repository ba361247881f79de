#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Every message the test process logs once install() has run, from any thread
// (the transport logs on its worker thread), so that tests can see what was
// logged and what was not.
namespace ProcessLog {

enum class Echo { Off, On };

namespace Detail {
inline QMutex mutex;
inline QStringList messages;
inline QtMessageHandler previous = nullptr;
inline bool echo = false;

inline void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&mutex);
        messages.append(message);
    }
    if (echo && previous)
        previous(type, context, message);
}
} // namespace Detail

// With Echo::On the messages still reach the handler installed before.
inline void install(Echo echo = Echo::Off)
{
    Detail::echo = echo == Echo::On;
    Detail::previous = qInstallMessageHandler(&Detail::capture);
}

inline QStringList snapshot()
{
    QMutexLocker lock(&Detail::mutex);
    return Detail::messages;
}

} // namespace ProcessLog
