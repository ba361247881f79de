#pragma once

#include <QByteArray>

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
    };

    Kind kind = Kind::None;
    int httpStatus = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0; // also delays HttpStatus and RawBody answers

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
};
