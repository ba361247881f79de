/*
 * Hands the engine a new manager, owned by the parent it passes.
 */
#include "PictureNetworkAccessManagerFactory.h"

#include "core/PictureNetworkAccessManager.h"

QNetworkAccessManager *PictureNetworkAccessManagerFactory::create(QObject *parent)
{
    return new PictureNetworkAccessManager(parent);
}
