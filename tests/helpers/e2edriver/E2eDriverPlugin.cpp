/*
 * Gives Qt a new E2eDriver for its one plugin key, in any letter case, otherwise null.
 */
#include "E2eDriverPlugin.h"

#include "E2eDriver.h"

QObject *E2eDriverPlugin::create(const QString &name, const QString &spec)
{
    Q_UNUSED(spec);
    if (name.compare(QStringLiteral("vessine2edriver"), Qt::CaseInsensitive) != 0)
        return nullptr;
    return new E2eDriver(qEnvironmentVariable("VESSIN_E2E_DRIVER_SOCKET"));
}
