#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QTest>
#include <QVariant>

// Small JSON fixtures for table-driven tests: parse a fixture into the variant form the
// service replies take, and compare results through their compact JSON text, which tells
// a number from its text ("3" is not 3) and ignores nothing else.
namespace JsonFixture {

inline QVariant parse(const QByteArray &json)
{
    // Wrapped in an array so that scalar fixtures ("null", "2") parse too.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]", &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad JSON fixture: %s in %s", qPrintable(error.errorString()), json.constData());
    return document.array().first().toVariant();
}

inline QVariantMap map(const QByteArray &json)
{
    return parse(json).toMap();
}

inline QVariantList list(const QByteArray &json)
{
    return parse(json).toList();
}

inline QByteArray compact(const QVariant &value)
{
    const QByteArray wrapped =
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// The fixture itself in canonical compact form (sorted keys).
inline QByteArray canonical(const QByteArray &json)
{
    return compact(parse(json));
}

// Sets key to value in the first object of the array object[arrayKey].
inline void setInFirst(QJsonObject *object, const QString &arrayKey, const QString &key, const QJsonValue &value)
{
    QJsonArray array = object->value(arrayKey).toArray();
    QJsonObject first = array.at(0).toObject();
    first.insert(key, value);
    array.replace(0, first);
    object->insert(arrayKey, array);
}

} // namespace JsonFixture
