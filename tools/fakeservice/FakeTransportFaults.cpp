/*
 * Writes faulty HTTP answers by hand to the socket: a redirect, a body sent one byte at a time, or
 * a very large body. The redirect is written at once, while the other two go on after answer
 * returns, driven by a timer or by the socket's bytesWritten signal. Their progress counters are
 * shared with the callbacks, which end with the socket.
 */
#include "FakeTransportFaults.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// Serves both as the largest piece built at once and as the socket backlog at which writing
// pauses.
constexpr qint64 streamChunkBytes = 256 * 1024;

QByteArray head(int status, const QByteArray &reason, const QList<QByteArray> &headers)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const QByteArray &header : headers)
        text += header + "\r\n";
    return text + "\r\n";
}

QByteArray lengthHeader(qint64 bytes)
{
    return "Content-Length: " + QByteArray::number(bytes);
}

void redirect(const FakeFault &fault, const QString &path, QTcpSocket *socket)
{
    // The request path is appended as it stands, so a location without a trailing slash gives a
    // well-formed target.
    const QByteArray target = (fault.location.toString() + path).toUtf8();
    socket->write(head(fault.httpStatus, "Redirect",
                       {"Location: " + target, "Content-Type: application/json",
                        lengthHeader(fault.body.size())}));
    socket->write(fault.body);
}

void trickle(const FakeFault &fault, const QByteArray &body, QTcpSocket *socket)
{
    socket->write(head(200, "OK", {"Content-Type: application/json", lengthHeader(body.size())}));
    auto *timer = new QTimer(socket); // ends with the connection
    auto sent = std::make_shared<qint64>(0);
    // The full length is already declared, so the client keeps waiting for the rest. The first
    // byte goes out after one interval; an empty body ends on the first tick.
    QObject::connect(timer, &QTimer::timeout, socket, [timer, socket, body, sent]() {
        socket->write(body.mid(*sent, 1));
        if (++*sent >= body.size())
            timer->deleteLater();
    });
    timer->start(fault.intervalMs);
}

const QByteArray paddingOpening = R"({"code":1,"msg":"ok","data":{"padding":")";
const QByteArray paddingClosing = R"("}})";

// Bytes [from, from + length) of {"code":1,"msg":"ok","data":{"padding":"xx…"}}
// written out to total bytes.
QByteArray paddedEnvelopeSlice(qint64 from, qint64 length, qint64 total)
{
    QByteArray piece(length, 'x');
    // Copies only the part of the text that falls inside the slice, so an opening or closing split
    // between two pieces still comes out whole. With total 100 the 3-byte closing starts at 97,
    // which is index 33 of a slice from 64.
    const auto overlay = [&](const QByteArray &text, qint64 at) {
        for (qint64 index = 0; index < text.size(); ++index) {
            const qint64 position = at + index - from;
            if (position >= 0 && position < length)
                piece[position] = text[index];
        }
    };
    overlay(paddingOpening, 0);
    overlay(paddingClosing, total - paddingClosing.size());
    return piece;
}

// Sent in chunks as the socket drains, so that the fake never holds the whole body.
void oversized(const FakeFault &fault, QTcpSocket *socket)
{
    // The opening takes 40 bytes and the closing 3, so a smaller bodyBytes is raised to 43;
    // otherwise the two would overlap and break the JSON.
    const qint64 total =
        qMax(fault.bodyBytes, qint64(paddingOpening.size() + paddingClosing.size()));
    const bool chunked = !fault.declaredLength;
    socket->write(head(200, "OK",
                       {"Content-Type: application/json",
                        chunked ? QByteArray("Transfer-Encoding: chunked") : lengthHeader(total)}));

    // Below total, body bytes are still due; total + 1 marks the answer as finished. The extra
    // step is needed because bytesWritten fires again after the last write and would otherwise
    // repeat the chunked terminator.
    auto written = std::make_shared<qint64>(0);
    const auto writeMore = [socket, written, total, chunked]() {
        if (*written > total)
            return; // all sent, the chunked terminator included
        while (*written < total && socket->bytesToWrite() < streamChunkBytes) {
            const QByteArray piece =
                paddedEnvelopeSlice(*written, qMin(streamChunkBytes, total - *written), total);
            *written += piece.size();
            // A chunk is framed by its size in hexadecimal, so a full piece of 262144 bytes is
            // announced as 40000.
            socket->write(chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n"
                                  : piece);
        }
        if (*written == total) {
            if (chunked)
                socket->write("0\r\n\r\n");
            *written = total + 1;
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, writeMore);
    writeMore();
}

} // namespace

namespace FakeTransportFaults {

// Only Trickle uses normalBody. Fault kinds other than these three write nothing and leave the
// socket untouched.
void answer(const FakeFault &fault, const QString &path, const QByteArray &normalBody,
            QTcpSocket *socket)
{
    switch (fault.kind) {
    case FakeFault::Kind::Redirect:
        redirect(fault, path, socket);
        return;
    case FakeFault::Kind::Trickle:
        trickle(fault, normalBody, socket);
        return;
    case FakeFault::Kind::Oversized:
        oversized(fault, socket);
        return;
    default:
        return;
    }
}

} // namespace FakeTransportFaults
