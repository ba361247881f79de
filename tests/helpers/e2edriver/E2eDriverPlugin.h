#pragma once

#include <QGenericPlugin>

// A Qt generic plugin for the end-to-end tests: a program started with
// QT_PLUGIN_PATH pointing at the folder above generic/ and
// QT_QPA_GENERIC_PLUGINS=vessine2edriver loads it from its QGuiApplication and
// is then driven through E2eDriver. The program itself carries nothing for it.
class E2eDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "vessine2edriver.json")

public:
    QObject *create(const QString &name, const QString &spec) override;
};
