#include "BackendSetup.h"

#include "core/GlobalData.h"

BackendSetup::BackendSetup()
{
    GlobalData::instance();
}

BackendSetup::~BackendSetup() = default;

QList<BackendSetup::ContextObject> BackendSetup::contextObjects() const
{
    return {
        {QStringLiteral("globalData"), GlobalData::instance()},
    };
}
