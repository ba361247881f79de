#pragma once

#include <QObject>
#include <QString>

// The process-wide state store that every view reads.
class GlobalData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString apiBaseUrl READ apiBaseUrl CONSTANT)

public:
    static GlobalData *instance();

    QString apiBaseUrl() const;

    // The program's text for a known English server message, else the message itself.
    // Called from the HTTP worker thread too: it reads only a fixed table.
    QString translateServerMessage(const QString &message) const;

private:
    GlobalData();
};
