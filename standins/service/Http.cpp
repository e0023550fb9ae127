/*
 * Builds the replies that handlers return: each factory fills in the status, content type and
 * body, with JSON written compactly and errors sent as UTF-8 plain text.
 */
#include "Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar is wrapped in a one-element array and the brackets are cut off, so 5 becomes "[5]"
    // and then "5".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

Reply Reply::json(const QJsonValue &value, int status)
{
    return {status, "application/json", jsonText(value)};
}

Reply Reply::text(const QString &text, int status)
{
    return {status, "text/plain; charset=utf-8", text.toUtf8()};
}

Reply Reply::bytes(const QByteArray &data, const QByteArray &contentType)
{
    return {200, contentType, data};
}

Reply Reply::empty(int status)
{
    return {status, {}, {}};
}

Reply Reply::error(int status, const QString &message)
{
    return text(message, status);
}
