#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

class QObject;
class QQuickWindow;

// Finds objects of a Qt Quick scene by objectName and reads, writes and calls
// their members, for the end-to-end driver. A target is a name, or an object
// {"name", "within": target, "where": {path: value}, "index"} (among the
// matches, visible ones come first; "within" limits the search to the objects
// below another target), or {"context": name} for an object of the QML root context.
class E2eSceneQuery
{
public:
    explicit E2eSceneQuery(QQuickWindow *window);

    QObject *find(const QJsonValue &target, QString *problem) const;
    QJsonObject describe(QObject *object) const;
    bool read(QObject *object, const QString &path, QJsonValue *value, QString *problem) const;
    bool write(QObject *object, const QString &path, const QJsonValue &value, QString *problem) const;
    bool call(QObject *object, const QString &method, const QJsonArray &arguments, QJsonValue *value,
              QString *problem) const;
    // The centre of a visible, enabled item, in window coordinates.
    bool clickPoint(QObject *object, QPoint *point, QString *problem) const;
    QStringList visibleNames() const;

    static bool isShown(QObject *object);

private:
    // The object and everything below it, in the scene and in the object tree.
    QList<QObject *> everyObject(QObject *root) const;

    QQuickWindow *m_window;
};
