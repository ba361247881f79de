// Usage: vessin-loghelper <folder> open|fatal
#include "core/RuntimeLog.h"

#include <QCoreApplication>
#include <QString>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    RuntimeLog::openIn(QString::fromLocal8Bit(argv[1]));
    const QByteArray mode(argv[2]);
    // qFatal() ends the process after its message, so the info line and exit code 0 are reached
    // only with another mode.
    if (mode == "fatal")
        qFatal("fatal line %s", "for the test");
    qInfo("info line after opening");
    return 0;
}
