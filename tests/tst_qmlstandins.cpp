// The recording stand-ins of the QML tests offer nothing the real classes lack: every
// property, signal and function of a stand-in (outside its own test-only members) exists on
// the class it stands in for, with the same name and the same argument names, and with the
// same types wherever the stand-in declares one (an untyped QML value is a QVariant).

#include "clients/AuthApi.h"
#include "clients/RechargeApi.h"
#include "core/GlobalData.h"
#include "engine/SingBoxManager.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

class QmlStandInsTest : public QObject
{
    Q_OBJECT

private slots:
    void membersExistOnTheRealClass_data();
    void membersExistOnTheRealClass();
};

namespace {

QString standInPath(const QString &file)
{
    return QStringLiteral(VESSIN_SOURCE_DIR "/tests/qml/standins/") + file;
}

QStringList parameterNames(const QMetaMethod &method)
{
    QStringList names;
    for (const QByteArray &name : method.parameterNames())
        names << QString::fromLatin1(name);
    return names;
}

bool isSignal(const QMetaMethod &method)
{
    return method.methodType() == QMetaMethod::Signal;
}

bool sameTypeOrUntyped(QMetaType standIn, QMetaType real)
{
    return standIn == QMetaType::fromType<QVariant>() || standIn == real;
}

// Call this only after the argument name lists were found equal, since that makes the counts equal
// and keeps each index valid for both methods. Return types are not compared.
bool sameParameterTypes(const QMetaMethod &real, const QMetaMethod &standIn)
{
    for (int i = 0; i < standIn.parameterCount(); ++i) {
        if (!sameTypeOrUntyped(standIn.parameterMetaType(i), real.parameterMetaType(i)))
            return false;
    }
    return true;
}

// A method of the real class with this name and these argument names; a signal for a
// signal, an invokable or slot for a function (QML declares its functions as slots).
bool realClassOffers(const QMetaObject &real, const QMetaMethod &standIn)
{
    for (int i = 0; i < real.methodCount(); ++i) {
        const QMetaMethod candidate = real.method(i);
        if (candidate.name() == standIn.name() && isSignal(candidate) == isSignal(standIn)
            && parameterNames(candidate) == parameterNames(standIn) && sameParameterTypes(candidate, standIn))
            return true;
    }
    return false;
}

// A QML property brings its own change signal, which the real class lacks when the property is
// test-only. Names that are no property, such as test-only functions, have index -1 and add
// nothing.
QStringList notifySignalsOf(const QMetaObject &meta, const QStringList &properties)
{
    QStringList signalNames;
    for (const QString &property : properties) {
        const int index = meta.indexOfProperty(property.toLatin1().constData());
        if (index >= 0 && meta.property(index).hasNotifySignal())
            signalNames << QString::fromLatin1(meta.property(index).notifySignal().name());
    }
    return signalNames;
}

} // namespace

void QmlStandInsTest::membersExistOnTheRealClass_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<const QMetaObject *>("real");
    QTest::newRow("RecordingRechargeApi") << QStringLiteral("RecordingRechargeApi.qml")
                                          << &RechargeApi::staticMetaObject;
    QTest::newRow("RecordingGlobalData") << QStringLiteral("RecordingGlobalData.qml")
                                         << &GlobalData::staticMetaObject;
    QTest::newRow("RecordingAuthApi") << QStringLiteral("RecordingAuthApi.qml") << &AuthApi::staticMetaObject;
    QTest::newRow("RecordingSingBoxManager") << QStringLiteral("RecordingSingBoxManager.qml")
                                             << &SingBoxManager::staticMetaObject;
}

void QmlStandInsTest::membersExistOnTheRealClass()
{
    QFETCH(QString, file);
    QFETCH(const QMetaObject *, real);

    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl::fromLocalFile(standInPath(file)));
    std::unique_ptr<QObject> standIn(component.create());
    QVERIFY2(standIn, qPrintable(component.errorString()));

    const QStringList testOnly = standIn->property("testOnlyMembers").toStringList();
    // A missing or misspelt list reads as empty and stops the row here. The list has to name
    // itself as well, or the loop below would look for testOnlyMembers on the real class.
    QVERIFY(!testOnly.isEmpty());
    const QMetaObject *meta = standIn->metaObject();
    const QStringList skippedSignals = notifySignalsOf(*meta, testOnly);

    int checked = 0;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QString name = QString::fromLatin1(meta->property(i).name());
        if (testOnly.contains(name))
            continue;
        const int realIndex = real->indexOfProperty(meta->property(i).name());
        QVERIFY2(realIndex >= 0, qPrintable(QStringLiteral("property %1 is not on %2").arg(name, real->className())));
        QVERIFY2(sameTypeOrUntyped(meta->property(i).metaType(), real->property(realIndex).metaType()),
                 qPrintable(QStringLiteral("property %1 has another type on %2").arg(name, real->className())));
        ++checked;
    }
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QString name = QString::fromLatin1(method.name());
        if (testOnly.contains(name) || skippedSignals.contains(name))
            continue;
        QVERIFY2(realClassOffers(*real, method),
                 qPrintable(QStringLiteral("%1(%2) is not on %3")
                                .arg(name, parameterNames(method).join(QLatin1String(", ")), real->className())));
        ++checked;
    }
    QVERIFY(checked > 0);
}

QTEST_MAIN(QmlStandInsTest)
#include "tst_qmlstandins.moc"
