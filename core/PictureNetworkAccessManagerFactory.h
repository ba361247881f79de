#pragma once

#include <QQmlNetworkAccessManagerFactory>

// Gives each QML engine of the program, and its picture loader thread, a
// PictureNetworkAccessManager of its own. Must outlive the engines it is set on.
class PictureNetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory
{
public:
    // Called on the thread that will use the manager; keeps no state.
    QNetworkAccessManager *create(QObject *parent) override;
};
