#pragma once

#include "fakeservice/FakeFault.h"

#include <QByteArray>
#include <QString>

class QTcpSocket;

// The fake service's transport faults (redirect, trickle, oversized body),
// written as raw HTTP/1.1 straight to the connection, so that their pace and
// framing are exactly the fault's.
namespace FakeTransportFaults {

// normalBody is the operation's ordinary answer (the trickled body).
void answer(const FakeFault &fault, const QString &path, const QByteArray &normalBody,
            QTcpSocket *socket);

} // namespace FakeTransportFaults
