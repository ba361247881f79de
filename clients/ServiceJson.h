#pragma once

#include <QJsonValue>
#include <QString>

// The strict reading rules for fields of service replies.
class ServiceJson
{
public:
    // A JSON number holding a whole value within the signed 32-bit range; else 0
    // (numeric text, booleans, fractions and larger numbers included).
    static int wholeNumber(const QJsonValue &value);

    // A JSON string; any other value gives an empty text.
    static QString text(const QJsonValue &value);
};
