/*
 * Turns JSON targets into live objects of a window and moves values between them and JSON. find()
 * gathers candidates with everyObject(), filters them by name and by property paths, and picks one
 * by index; the other methods then work on the object it returned. Paths are walked one segment at
 * a time by readPath(), which serves reading, writing and the "where" filter alike. Failures come
 * back as false or null with a text in *problem, which is written only then.
 */
#include "E2eSceneQuery.h"

#include <QColor>
#include <QJSValue>
#include <QMetaMethod>
#include <QPointF>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSet>
#include <QUrl>

namespace {

QJsonValue toJson(const QVariant &value, int depth = 0);

// Names an object without going into its properties, since objects often refer back to each other
// (parent and child, for one) and following them would not end by itself.
QJsonValue objectToJson(QObject *object)
{
    if (!object)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("objectName"), object->objectName()},
                       {QStringLiteral("class"), QString::fromLatin1(object->metaObject()->className())}};
}

QJsonValue toJson(const QVariant &value, int depth)
{
    // Bounds the recursion for deeply nested or self-containing values: depths 0 to 8 are
    // converted, and whatever sits at depth 9 becomes the ellipsis. Unwrapping a script value uses
    // up a level as well.
    if (depth > 8)
        return QStringLiteral("…");
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return toJson(value.value<QJSValue>().toVariant(), depth + 1);
    // Tested by flag and not in the switch below, because every registered pointer to a QObject
    // subclass has a type id of its own.
    if (value.metaType().flags() & QMetaType::PointerToQObject)
        return objectToJson(value.value<QObject *>());
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), toJson(it.value(), depth + 1));
        return object;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QVariant &item : value.toList())
            array.append(toJson(item, depth + 1));
        return array;
    }
    case QMetaType::QUrl:
        return value.toUrl().toString();
    case QMetaType::QColor:
        // Alpha comes first in this form: opaque red reads "#ffff0000".
        return value.value<QColor>().name(QColor::HexArgb);
    case QMetaType::QPointF:
    case QMetaType::QPoint: {
        const QPointF point = value.toPointF();
        return QJsonObject{{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}};
    }
    case QMetaType::QRectF:
    case QMetaType::QRect: {
        const QRectF rect = value.toRectF();
        return QJsonObject{{QStringLiteral("x"), rect.x()}, {QStringLiteral("y"), rect.y()},
                           {QStringLiteral("width"), rect.width()}, {QStringLiteral("height"), rect.height()}};
    }
    default:
        break;
    }
    // Catches the remaining sequence types, such as QList<int>. Strings and byte arrays are held
    // back so that they stay single values.
    if (value.canConvert<QVariantList>() && value.metaType().id() != QMetaType::QString
        && value.metaType().id() != QMetaType::QByteArray) {
        QJsonArray array;
        for (const QVariant &item : value.value<QVariantList>())
            array.append(toJson(item, depth + 1));
        return array;
    }
    return QJsonValue::fromVariant(value);
}

// One step of a property path: a property of an object, a key of a map, an
// index of a list ("length" too).
bool step(QVariant *current, const QString &segment, QString *problem)
{
    // A script value hides what it holds, so it is unwrapped before the type tests; an object or
    // array inside it then takes the matching branch.
    if (current->metaType() == QMetaType::fromType<QJSValue>())
        *current = current->value<QJSValue>().toVariant();
    if (current->metaType().flags() & QMetaType::PointerToQObject) {
        QObject *object = current->value<QObject *>();
        if (!object) {
            *problem = QStringLiteral("null object before ") + segment;
            return false;
        }
        // property() returns an invalid value for a name that does not exist, which would look
        // like an empty result. Dynamic properties are missing from the meta-object and need the
        // second test.
        if (object->metaObject()->indexOfProperty(segment.toUtf8().constData()) < 0
            && !object->dynamicPropertyNames().contains(segment.toUtf8())) {
            *problem = QStringLiteral("%1 has no property %2").arg(QString::fromLatin1(object->metaObject()->className()), segment);
            return false;
        }
        *current = object->property(segment.toUtf8().constData());
        return true;
    }
    // A missing key is no error here: it yields an invalid value, and only a further segment after
    // it fails.
    if (current->metaType().id() == QMetaType::QVariantMap) {
        *current = current->toMap().value(segment);
        return true;
    }
    if (current->canConvert<QVariantList>() && current->metaType().id() != QMetaType::QString) {
        const QVariantList list = current->value<QVariantList>();
        if (segment == QLatin1String("length")) {
            *current = list.size();
            return true;
        }
        // An index out of range or a segment that is no number also gives an invalid value and
        // success. For a list of two, "1" reads the last entry and "2" reads nothing.
        bool isIndex = false;
        const int index = segment.toInt(&isIndex);
        *current = isIndex ? list.value(index) : QVariant();
        return true;
    }
    *problem = QStringLiteral("cannot read %1 of a %2").arg(segment, QString::fromLatin1(current->typeName()));
    return false;
}

// Starts at the object and lets step() replace *value once per segment: "items.1.name" reads the
// property items, its second entry, then that entry's name. Empty segments are skipped, so an
// empty path gives the object itself. After a failure *value holds the last value reached.
bool readPath(QObject *object, const QString &path, QVariant *value, QString *problem)
{
    *value = QVariant::fromValue(object);
    for (const QString &segment : path.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        if (!step(value, segment, problem))
            return false;
    }
    return true;
}

// Values are compared in their JSON form, so a colour is matched by its "#AARRGGBB" text. A path
// that cannot be read counts as a mismatch and its problem is dropped; an empty filter accepts
// every object.
bool matches(QObject *object, const QJsonObject &where)
{
    for (auto it = where.constBegin(); it != where.constEnd(); ++it) {
        QVariant value;
        QString ignored;
        if (!readPath(object, it.key(), &value, &ignored) || toJson(value) != it.value())
            return false;
    }
    return true;
}

} // namespace

E2eSceneQuery::E2eSceneQuery(QQuickWindow *window)
    : m_window(window)
{
}

bool E2eSceneQuery::isShown(QObject *object)
{
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        if (!item->isVisible())
            return false;
        // isVisible() already takes the parents into account, but opacity does not: a fully
        // transparent ancestor hides an item whose own opacity is 1.
        for (QQuickItem *level = item; level; level = level->parentItem()) {
            if (level->opacity() <= 0)
                return false;
        }
        return item->window() != nullptr;
    }
    // An object that is no item and has no "visible" property, such as a timer, counts as shown.
    const QVariant visible = object->property("visible");
    return !visible.isValid() || visible.toBool();
}

// Walks the visual tree breadth first, then adds the QObject children. Neither is enough alone: an
// item's visual parent can differ from its QObject parent, and objects that are not items occur
// only in the second. The set keeps an object found both ways from being listed twice, which would
// shift the indexes in find().
QList<QObject *> E2eSceneQuery::everyObject(QObject *root) const
{
    QList<QObject *> objects{root};
    QSet<QObject *> seen{root};
    QList<QQuickItem *> pending;
    // Starting from the content item's parent, where it has one, brings in the content item's
    // siblings too.
    if (root == m_window)
        pending.append(m_window->contentItem()->parentItem() ? m_window->contentItem()->parentItem()
                                                             : m_window->contentItem());
    else if (auto *item = qobject_cast<QQuickItem *>(root))
        pending += item->childItems();
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!seen.contains(item)) {
            seen.insert(item);
            objects.append(item);
        }
        pending += item->childItems();
    }
    const QList<QObject *> children = root->findChildren<QObject *>();
    for (QObject *child : children) {
        if (!seen.contains(child)) {
            seen.insert(child);
            objects.append(child);
        }
    }
    return objects;
}

// A "context" entry decides the search alone and the other keys are then ignored. Otherwise the
// candidates come from the window or from the "within" target, which is resolved by the same
// method and so may be nested. A target without "name" matches only objects whose objectName is
// empty.
QObject *E2eSceneQuery::find(const QJsonValue &target, QString *problem) const
{
    const QJsonObject spec = target.isString() ? QJsonObject{{QStringLiteral("name"), target.toString()}}
                                               : target.toObject();
    const QString contextName = spec.value(QStringLiteral("context")).toString();
    if (!contextName.isEmpty()) {
        QQmlEngine *engine = qmlEngine(m_window);
        QObject *object = engine ? engine->rootContext()->contextProperty(contextName).value<QObject *>() : nullptr;
        if (!object)
            *problem = QStringLiteral("no context object ") + contextName;
        return object;
    }
    QObject *root = m_window;
    if (spec.contains(QStringLiteral("within"))) {
        root = find(spec.value(QStringLiteral("within")), problem);
        if (!root)
            return nullptr;
    }
    const QString name = spec.value(QStringLiteral("name")).toString();
    const QJsonObject where = spec.value(QStringLiteral("where")).toObject();
    QList<QObject *> shown;
    QList<QObject *> hidden;
    for (QObject *object : everyObject(root)) {
        // The root of a "within" search is no candidate, so an item can be sought inside another
        // of the same name. The window itself may match.
        if ((object == root && root != m_window) || object->objectName() != name || !matches(object, where))
            continue;
        (isShown(object) ? shown : hidden).append(object);
    }
    // Each group keeps its walk order. With hidden A, shown B and hidden C, index 0 is B, 1 is A
    // and 2 is C.
    const QList<QObject *> found = shown + hidden;
    const int index = spec.value(QStringLiteral("index")).toInt(0);
    if (index < 0 || index >= found.size()) {
        *problem = QStringLiteral("no object named %1 (%2 found)").arg(name).arg(found.size());
        return nullptr;
    }
    return found.at(index);
}

QJsonObject E2eSceneQuery::describe(QObject *object) const
{
    QJsonObject description{{QStringLiteral("class"), QString::fromLatin1(object->metaObject()->className())},
                            {QStringLiteral("shown"), isShown(object)}};
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        // This is the bounding rectangle in the scene, with scaling and rotation applied: an
        // unscaled 100 by 50 item turned by 90 degrees reports 50 by 100.
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        description.insert(QStringLiteral("enabled"), item->isEnabled());
        description.insert(QStringLiteral("x"), rect.x());
        description.insert(QStringLiteral("y"), rect.y());
        description.insert(QStringLiteral("width"), rect.width());
        description.insert(QStringLiteral("height"), rect.height());
    }
    return description;
}

bool E2eSceneQuery::read(QObject *object, const QString &path, QJsonValue *value, QString *problem) const
{
    QVariant raw;
    if (!readPath(object, path, &raw, problem))
        return false;
    *value = toJson(raw);
    return true;
}

// Reads up to the last dot and sets the rest on what it finds: "a.b.c" reads a.b and sets c, while
// a path without a dot is set on the object itself. The owner has to be a QObject, so an entry of
// a map or list can be read but not written.
bool E2eSceneQuery::write(QObject *object, const QString &path, const QJsonValue &value, QString *problem) const
{
    const int split = path.lastIndexOf(QLatin1Char('.'));
    QVariant owner = QVariant::fromValue(object);
    if (split > 0 && !readPath(object, path.left(split), &owner, problem))
        return false;
    QObject *target = owner.value<QObject *>();
    const QByteArray property = path.mid(split + 1).toUtf8();
    if (!target || !target->setProperty(property.constData(), value.toVariant())) {
        *problem = QStringLiteral("cannot set ") + path;
        return false;
    }
    return true;
}

bool E2eSceneQuery::call(QObject *object, const QString &method, const QJsonArray &arguments, QJsonValue *value,
                         QString *problem) const
{
    const QMetaObject *meta = object->metaObject();
    // Counts down because a class's own methods come after the inherited ones, so a redeclared
    // method wins over its base. Overloads are told apart by argument count alone, and the first
    // match is final, even if its arguments do not convert.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod candidate = meta->method(i);
        if (candidate.name() != method.toUtf8() || candidate.parameterCount() != arguments.size())
            continue;
        QVariantList values;
        for (int p = 0; p < candidate.parameterCount(); ++p) {
            QVariant argument = arguments.at(p).toVariant();
            const QMetaType type = candidate.parameterMetaType(p);
            // A QVariant parameter takes the value as it came; any other type needs the
            // conversion, since invoke() passes raw pointers and matches types by name.
            if (type != QMetaType::fromType<QVariant>() && !argument.convert(type)) {
                *problem = QStringLiteral("argument %1 of %2 does not convert").arg(p).arg(method);
                return false;
            }
            values.append(argument);
        }
        // Holds only pointers into values, which must therefore stay unchanged until the call is
        // over. Ten is the most that invoke() takes.
        QGenericArgument generic[10];
        for (int p = 0; p < values.size() && p < 10; ++p) {
            const bool isVariant = candidate.parameterMetaType(p) == QMetaType::fromType<QVariant>();
            generic[p] = isVariant ? QGenericArgument("QVariant", &values[p])
                                   : QGenericArgument(values[p].typeName(), values[p].constData());
        }
        const QMetaType returnType = candidate.returnMetaType();
        const bool returnsSomething = returnType.isValid() && returnType.id() != QMetaType::Void;
        // The return value is written into this variant's own storage, so it has to be built with
        // the right type before the call.
        QVariant result = returnsSomething ? QVariant(returnType) : QVariant();
        const QGenericReturnArgument returned =
            returnsSomething ? QGenericReturnArgument(returnType.name(), result.data()) : QGenericReturnArgument();
        // A direct call has finished when invoke() returns, so result can be read at once.
        if (!candidate.invoke(object, Qt::DirectConnection, returned, generic[0], generic[1], generic[2], generic[3],
                              generic[4], generic[5], generic[6], generic[7], generic[8], generic[9])) {
            *problem = QStringLiteral("the call of %1 failed").arg(method);
            return false;
        }
        *value = toJson(result);
        return true;
    }
    *problem = QStringLiteral("%1 has no method %2 with %3 arguments")
                   .arg(QString::fromLatin1(meta->className()), method)
                   .arg(arguments.size());
    return false;
}

bool E2eSceneQuery::clickPoint(QObject *object, QPoint *point, QString *problem) const
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        *problem = QStringLiteral("%1 is not an item").arg(object->objectName());
        return false;
    }
    if (!isShown(item) || !item->isEnabled() || item->width() <= 0 || item->height() <= 0) {
        *problem = QStringLiteral("%1 is not shown and enabled").arg(object->objectName());
        return false;
    }
    // Mapping the centre, not adding offsets, accounts for every transform on the way up. An
    // unscaled 200 by 40 item at (100, 60) in the scene gives (200, 80).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // Only the centre counts: an item partly cut off by the window's edge is accepted while its
    // middle is inside.
    if (!QRectF(0, 0, m_window->width(), m_window->height()).contains(centre)) {
        *problem = QStringLiteral("%1 lies outside the window").arg(object->objectName());
        return false;
    }
    *point = centre.toPoint();
    return true;
}

QStringList E2eSceneQuery::visibleNames() const
{
    QStringList names;
    for (QObject *object : everyObject(m_window)) {
        // Names shared by several objects, as in repeated delegates, are listed once.
        if (!object->objectName().isEmpty() && isShown(object) && !names.contains(object->objectName()))
            names.append(object->objectName());
    }
    names.sort();
    return names;
}
