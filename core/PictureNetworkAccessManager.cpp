#include "PictureNetworkAccessManager.h"

#include "core/HttpReplyLimits.h"

#include <QDebug>
#include <QNetworkReply>
#include <QUrl>

namespace {

void logRefusal(const QUrl &url, const QString &reason)
{
    qWarning().noquote() << QStringLiteral("[Picture] 图片下载已中止 url=%1 reason=%2")
                                .arg(url.toString(QUrl::RemoveUserInfo), reason);
}

} // namespace

PictureNetworkAccessManager::PictureNetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
    // Qt's own default, stated: a picture host may move its pictures, but
    // never from https to http. The deadline covers the whole chain.
    setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QNetworkReply *PictureNetworkAccessManager::createRequest(Operation operation,
                                                          const QNetworkRequest &request,
                                                          QIODevice *outgoingData)
{
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, outgoingData);
    auto *limits = new HttpReplyLimits(reply, maxPictureBytes, pictureWaitLimitMs,
                                       HttpReplyLimits::Redirects::Followed);
    // A request queued behind busy connections gets its whole time once it goes out.
    const auto goneOut = [limits]() { limits->shortenDeadline(pictureDeadlineMs); };
    connect(reply, &QNetworkReply::socketStartedConnecting, limits, goneOut);
    connect(reply, &QNetworkReply::requestSent, limits, goneOut);
    connect(reply, &QNetworkReply::metaDataChanged, limits, goneOut);
    // The picture is read only once the reply has finished: all that arrived is still buffered.
    connect(reply, &QNetworkReply::readyRead, limits,
            [reply, limits]() { limits->admitsBody(reply->bytesAvailable()); });
    connect(limits, &HttpReplyLimits::refused, limits,
            [url = request.url()](const QString &reason) { logRefusal(url, reason); });
    return reply;
}
