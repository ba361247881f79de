#pragma once

#include <QNetworkAccessManager>

// The QML engine's network access, through which the views fetch the games'
// pictures (covers, icons, banners) from the hosts the service names. Every
// reply is held to limits that fit a picture, so that a host that keeps
// sending cannot fill the memory and one that trickles cannot hold the
// connections to its host for long: a reply that breaks one is aborted and
// fails as any picture that cannot be fetched does.
class PictureNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    // A cover or banner is a few hundred KiB; a full-HD picture stays below this.
    static constexpr qint64 maxPictureBytes = 4 * 1024 * 1024;
    // From the moment the request goes out (connecting, sent, or the first
    // reply headers, whichever is seen first) to the reply's end.
    static constexpr int pictureDeadlineMs = 5000;
    // From the request's creation, for one that waits for a free connection
    // or whose going out is never seen (over HTTP/2 no request is reported
    // sent, over HTTP/1 not always on a connection whose last reply was aborted).
    static constexpr int pictureWaitLimitMs = 3 * pictureDeadlineMs;

    explicit PictureNetworkAccessManager(QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};
