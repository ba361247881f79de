/*
 * Holds one base URL: a constructor stores its starting value as given, and only set() normalises.
 */
#include "ServiceBaseUrl.h"

#include "core/GlobalData.h"

#include <QRegularExpression>

namespace {

QString environmentOrDefault()
{
    const QString fromEnvironment = ServiceBaseUrl::fromEnvironment();
    return fromEnvironment.isEmpty() ? GlobalData::instance()->apiBaseUrl() : fromEnvironment;
}

} // namespace

ServiceBaseUrl::ServiceBaseUrl()
    : m_value(environmentOrDefault())
{
}

ServiceBaseUrl::ServiceBaseUrl(const QString &initial)
    : m_value(initial)
{
}

QString ServiceBaseUrl::fromEnvironment()
{
    return qEnvironmentVariable("VESSIN_API_BASE_URL");
}

QString ServiceBaseUrl::normalized(const QString &url)
{
    static const QRegularExpression trailingSlashes(QStringLiteral("/+$"));
    return url.trimmed().remove(trailingSlashes);
}

bool ServiceBaseUrl::set(const QString &url)
{
    const QString candidate = normalized(url);
    // The held value may still have the constructor's slashes: with "a/" held, set("a/") compares
    // "a" to "a/", stores "a" and returns true.
    if (candidate.isEmpty() || candidate == m_value)
        return false;
    m_value = candidate;
    return true;
}
