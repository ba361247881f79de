#pragma once

#include "fakeservice/FakeRequest.h"
#include "fakeservice/FakeState.h"

#include <QJsonObject>
#include <QUrl>

// What an operation handler gets for one request.
struct FakeCall
{
    const FakeRequest &request;
    QJsonObject body;                     // the request body (a JSON object)
    FakeState &state;
    const FakeSession *session = nullptr; // signed routes: the session whose secret signed it
    QUrl serviceUrl;                      // where this service listens: "http://127.0.0.1:<port>"

    QString text(const QString &key) const { return body.value(key).toString(); }
    bool hasText(const QString &key) const { return body.value(key).isString(); }
    QString deviceId() const { return QString::fromUtf8(request.header("X-Device-Id")); }
};
