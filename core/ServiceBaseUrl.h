#pragma once

#include <QString>

// The service base URL as a client of the service holds it. A new one is trimmed
// and loses every trailing slash; an empty or unchanged one leaves it as it is.
class ServiceBaseUrl
{
public:
    // VESSIN_API_BASE_URL as it stands, else the store's default address.
    ServiceBaseUrl();
    explicit ServiceBaseUrl(const QString &initial);

    // VESSIN_API_BASE_URL as it stands ("" when unset).
    static QString fromEnvironment();
    // Trimmed, with every run of slashes at the end removed.
    static QString normalized(const QString &url);

    const QString &value() const { return m_value; }
    // Takes the normalised url; false when it is empty or the one held already.
    bool set(const QString &url);

private:
    QString m_value;
};
