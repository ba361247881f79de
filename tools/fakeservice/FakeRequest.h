#pragma once

#include "fakeservice/FakeFault.h"
#include "fakeservice/FakeSignatureCheck.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// One request as the fake service received it.
struct FakeRequest
{
    QString method;
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers; // in the order they arrived
    QByteArray body;                              // raw bytes
    FakeSignatureCheck signature;
    FakeFault::Kind fault = FakeFault::Kind::None; // the fault injected for it, if any
    QDateTime receivedAt;

    // Header value by case-insensitive name; empty when absent.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &entry : headers) {
            if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
                return entry.second;
        }
        return {};
    }
    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &entry : headers) {
            if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    // Names of the headers beginning with "X-", in arrival order.
    QList<QByteArray> extensionHeaderNames() const
    {
        QList<QByteArray> names;
        for (const auto &entry : headers) {
            if (entry.first.startsWith("X-") || entry.first.startsWith("x-"))
                names.append(entry.first);
        }
        return names;
    }
    // The body as a JSON object (empty when it is not one).
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};
