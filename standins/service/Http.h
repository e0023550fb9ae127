#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <optional>

// One request as the stand-in's handlers see it, and the answer they give.

struct Call
{
    QStringList params; // the path segments a route captures, percent-decoded
    QUrlQuery query;
    QByteArray contentType;
    QByteArray body;
    QString userId;     // the signed-in user of an API call; empty elsewhere
};

struct Reply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    int delayMs = 0; // the server sends it this much later (a fixture's slow answer)
    int paceMs = 0;  // the server spreads the body over this long (a fixture's slow transfer)
    // When set, only this many bytes of the body are sent, with no length stated, and the
    // connection closes: an answer that a proxy cut short.
    std::optional<qsizetype> cutAt;

    static Reply json(const QJsonValue &value, int status = 200);
    static Reply text(const QString &text, int status = 200);
    static Reply bytes(const QByteArray &data, const QByteArray &contentType);
    static Reply empty(int status = 204);
    static Reply error(int status, const QString &message);
};

// Compact JSON text of any value, scalars included (QJsonDocument holds only objects and arrays).
QByteArray jsonText(const QJsonValue &value);

enum class Access {
    Session, // the client script's API: needs "Authorization: Bearer <token>" of a valid session
    Open,    // version file, update package, error reports and the test controls
};

struct Route
{
    QByteArray method;
    QStringList path;   // segments; "*" captures one segment into Call::params
    Access access;
    QString function;   // the client-script function whose result this answers; faults are keyed by it
    std::function<Reply(const Call &)> handler;
};
