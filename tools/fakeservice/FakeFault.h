#pragma once

#include <QByteArray>
#include <QUrl>

// A fault the fake service injects for one path instead of its normal answer.
struct FakeFault
{
    enum class Kind {
        None,
        HttpStatus,     // answer with httpStatus and body
        RawBody,        // answer 200 (or httpStatus) with body as it stands, e.g. not JSON
        Delay,          // the normal answer, delayMs later
        NoAnswer,       // keep the connection open and never answer
        DropConnection, // close the connection without an answer

        // Transport faults (FakeTransportFaults.cpp)
        Redirect,  // answer httpStatus with Location: location + the request's path
        Trickle,   // the normal answer with its whole Content-Length, one byte every intervalMs
        Oversized, // 200 and a valid success envelope of bodyBytes bytes, streamed
    };

    Kind kind = Kind::None;
    int httpStatus = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0; // also delays HttpStatus and RawBody answers
    QUrl location;              // Redirect
    int intervalMs = 0;         // Trickle
    qint64 bodyBytes = 0;       // Oversized
    bool declaredLength = true; // Oversized: with Content-Length, else chunked

    static FakeFault status(int httpStatus,
                            const QByteArray &body = R"({"code":0,"msg":"server error"})")
    {
        return {Kind::HttpStatus, httpStatus, body};
    }
    static FakeFault rawBody(const QByteArray &body, int httpStatus = 200)
    {
        return {Kind::RawBody, httpStatus, body};
    }
    static FakeFault delay(int milliseconds)
    {
        FakeFault fault{Kind::Delay};
        fault.delayMs = milliseconds;
        return fault;
    }
    static FakeFault noAnswer() { return {Kind::NoAnswer}; }
    static FakeFault dropConnection() { return {Kind::DropConnection}; }

    // httpStatus (301, 302, 303, 307, 308) to location, e.g. a second fake
    // service's base URL; the body is a success envelope.
    static FakeFault redirect(int httpStatus, const QUrl &location)
    {
        FakeFault fault{Kind::Redirect, httpStatus, R"({"code":1,"msg":"ok","data":{}})"};
        fault.location = location;
        return fault;
    }
    static FakeFault trickle(int intervalMs)
    {
        FakeFault fault{Kind::Trickle};
        fault.intervalMs = intervalMs;
        return fault;
    }
    static FakeFault oversized(qint64 bodyBytes, bool declaredLength)
    {
        FakeFault fault{Kind::Oversized};
        fault.bodyBytes = bodyBytes;
        fault.declaredLength = declaredLength;
        return fault;
    }
    // A success envelope whose "data" is written as given ("null", "[]", "{}");
    // an empty text leaves "data" out.
    static FakeFault successWithoutData(const QByteArray &data = "null")
    {
        const QByteArray dataMember = data.isEmpty() ? QByteArray() : ",\"data\":" + data;
        return rawBody(R"({"code":1,"msg":"ok")" + dataMember + "}");
    }
};
