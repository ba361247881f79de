// A bare Qt Quick window of the program's size, for the start-up benchmark: what
// Qt itself costs before the program's own work.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window { width: 1360; height: 836; visible: true; color: \"#070c18\" }\n"));
    if (engine.rootObjects().isEmpty())
        return 1;
    return application.exec();
}
