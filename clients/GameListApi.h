#pragma once

#include "core/HttpManagerLink.h"
#include "core/PendingRequestCounter.h"
#include "core/ServiceBaseUrl.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class QJsonObject;

// Client of the game catalogue: common games, catalogue pages with search,
// and one game's detail with its address list.
class GameListApi : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString baseUrl READ baseUrl WRITE setBaseUrl NOTIFY baseUrlChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The category and keyword (as sent, trimmed) that the last loaded page answered.
    Q_PROPERTY(QString loadedPageCategory READ loadedPageCategory NOTIFY loadedPageQueryChanged)
    Q_PROPERTY(QString loadedPageKeyword READ loadedPageKeyword NOTIFY loadedPageQueryChanged)

public:
    explicit GameListApi(QObject *parent = nullptr);

    QString baseUrl() const;
    void setBaseUrl(const QString &url);
    bool busy() const;
    QString loadedPageCategory() const { return m_loadedPageQuery.category; }
    QString loadedPageKeyword() const { return m_loadedPageQuery.keyword; }

    void setHttpManager(HttpManager *manager);

    Q_INVOKABLE void loadCommon();
    Q_INVOKABLE void loadPage(int page = 1, const QString &category = QString(), const QString &keyword = QString());
    Q_INVOKABLE void loadDetail(const QString &packageName, const QString &country);
    // The category and keyword (as sent, trimmed) of the page on show or on
    // its way: the newest page request's while its reply is awaited, else the
    // loaded page's. A {category, keyword} map.
    Q_INVOKABLE QVariantMap currentPageQuery() const;

    // The game record of one game object of a catalogue reply.
    static QVariantMap normalizeGame(const QJsonObject &game);

    // Identifies one detail request: package name, U+001F, country (both trimmed).
    static QString detailKey(const QString &packageName, const QString &country);

Q_SIGNALS:
    void baseUrlChanged();
    void busyChanged();
    void loadedPageQueryChanged();
    void commonLoaded(const QVariantList &games);
    void pageLoaded(const QVariantList &games, const QVariantList &categories, int page, int pageSize, int total,
                    int totalPages, bool hasMore);
    void detailLoaded(const QVariantMap &game);
    void requestFailed(const QString &operation, const QString &message);

private:
    struct PageQuery
    {
        QString category;
        QString keyword;
    };

    quint64 send(const QString &operation, const QString &path, const QJsonObject &body);
    void handleResponse(quint64 requestId, const QString &operation, bool success, int httpStatus,
                        const QVariantMap &response, const QString &errorMessage);
    bool isOvertaken(quint64 requestId, const QString &operation) const;
    void emitPage(const QVariantMap &data, const PageQuery &query);
    void emitCommon(const QVariantMap &data);
    void emitDetail(const QVariantMap &data);

    ServiceBaseUrl m_baseUrl;
    PendingRequestCounter m_pending;
    HttpManagerLink m_transport;
    QHash<quint64, QString> m_pendingOperations;
    QHash<quint64, QString> m_pendingDetailKeys;
    QHash<quint64, PageQuery> m_pendingPageQueries;
    PageQuery m_loadedPageQuery;
    // The page request sent last; its query stays pending until its reply is in.
    quint64 m_newestPageRequest = 0;
    QSet<QString> m_detailKeysInFlight;
};
