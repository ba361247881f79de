/*
 * Strict field readers that give 0 or empty text instead of converting.
 */
#include "ServiceJson.h"

#include <cmath>
#include <limits>

int ServiceJson::wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Tested before the cast: converting an out-of-range double to int is undefined.
    if (std::trunc(number) != number || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        return 0;
    return int(number);
}

QString ServiceJson::text(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}
