/*
 * Keeps the messages logged during an object's lifetime with their types, to be read back by type
 * or by prefix. Qt takes a plain function as its handler, so handle() reaches the object through
 * the static current, which names one receiver at a time. The mutex guards current and the list,
 * since other threads may log while a test reads.
 */
#pragma once

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the messages logged while it exists, from any thread; they still
// reach the handler that was installed before it.
class MessageCapture
{
public:
    MessageCapture()
    {
        current = this;
        previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture()
    {
        // The handler is taken out first. A thread still inside handle() then either appends
        // before this lock is taken or finds current null, so it never touches a destroyed list.
        qInstallMessageHandler(previous);
        QMutexLocker lock(&mutex());
        current = nullptr;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList lines(QtMsgType type) const
    {
        QMutexLocker lock(&mutex());
        QStringList found;
        for (const auto &[messageType, text] : messages)
            if (messageType == type)
                found << text;
        return found;
    }
    QStringList matching(const QString &prefix) const
    {
        QMutexLocker lock(&mutex());
        QStringList found;
        for (const auto &message : messages)
            if (message.second.startsWith(prefix))
                found << message.second;
        return found;
    }

private:
    static QMutex &mutex()
    {
        static QMutex held;
        return held;
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        {
            // The lock ends before the message is passed on, so a slow previous handler holds up
            // neither other logging threads nor a reader.
            QMutexLocker lock(&mutex());
            if (current)
                current->messages.append({type, text});
        }
        if (previous)
            previous(type, context, text);
    }

    static inline MessageCapture *current = nullptr;
    static inline QtMessageHandler previous = nullptr;
    QList<QPair<QtMsgType, QString>> messages;
};
