#pragma once

#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QVariant>

// The first argument of every emission a spy caught, as text, in order
// (the lines of a trace signal, the messages of a failure signal).
inline QStringList signalTexts(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &arguments : spy)
        texts << arguments.at(0).toString();
    return texts;
}
