#include "Halvane/Extensions/JSON.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace Halvane {

QString DecodingError::description() const
{
    static constexpr const char *kindNames[] = {"none", "dataCorrupted", "keyNotFound", "valueNotFound",
                                                "typeMismatch"};
    const QString where = path.isEmpty() ? QStringLiteral("the top-level value") : path;
    return QStringLiteral("%1 at %2: %3").arg(QLatin1StringView(kindNames[int(kind)]), where, message);
}

bool JsonReader::fail(DecodingError::Kind kind, QString message)
{
    m_error = DecodingError{kind, currentPath(), std::move(message)};
    return false;
}

bool JsonReader::typeMismatch(const char *expected)
{
    return fail(DecodingError::Kind::TypeMismatch, QStringLiteral("expected %1").arg(QLatin1StringView(expected)));
}

QString JsonReader::currentPath() const
{
    QString path;
    for (const Segment &segment : m_path) {
        if (const auto *index = std::get_if<qsizetype>(&segment)) {
            path += u'[' + QString::number(*index) + u']';
            continue;
        }
        if (!path.isEmpty())
            path += u'.';
        if (const auto *key = std::get_if<QLatin1StringView>(&segment))
            path += *key;
        else
            path += std::get<QStringView>(segment);
    }
    return path;
}

std::optional<qint64> detail::wholeNumber(const QJsonValue &json)
{
    // toInteger gives its default for a fraction or a value outside the 64-bit range, and keeps the
    // exact value of integers the parser stored as such: two defaults tell the cases apart.
    const qint64 first = json.toInteger(0);
    if (first != json.toInteger(1))
        return std::nullopt;
    return first;
}

bool Coder<QDateTime>::read(JsonReader &r, const QJsonValue &json, QDateTime &out)
{
    if (r.dateCoding() == DateCoding::Iso8601Full) {
        if (!json.isString())
            return r.typeMismatch("a date string");
        const auto date = DateFormatter::iso8601Full::date(json.toString());
        if (!date)
            return r.fail(DecodingError::Kind::DataCorrupted,
                          QStringLiteral("date string \"%1\" does not match the expected format").arg(json.toString()));
        out = *date;
        return true;
    }
    if (!json.isDouble())
        return r.typeMismatch("a number of seconds");
    out = ReferenceDate::fromSecondsSinceReference(json.toDouble());
    return true;
}

bool Coder<QDateTime>::write(JsonWriter &w, const QDateTime &value, QJsonValue &out)
{
    if (!value.isValid())
        return false;
    if (w.dateCoding() == DateCoding::Iso8601Full)
        out = DateFormatter::iso8601Full::string(value);
    else
        out = ReferenceDate::secondsSinceReference(value);
    return true;
}

bool Coder<QByteArray>::read(JsonReader &r, const QJsonValue &json, QByteArray &out)
{
    if (!json.isString())
        return r.typeMismatch("a base64 string");
    auto decoded = QByteArray::fromBase64Encoding(json.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return r.fail(DecodingError::Kind::DataCorrupted, QStringLiteral("invalid base64 data"));
    out = std::move(decoded.decoded);
    return true;
}

std::optional<QJsonValue> detail::parse(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error == QJsonParseError::NoError) {
        if (document.isObject())
            return QJsonValue(document.object());
        return QJsonValue(document.array());
    }
    // QJsonDocument takes only an object or an array at the top; read a scalar as a one-element array.
    const QByteArray trimmed = json.trimmed();
    if (trimmed.isEmpty() || trimmed.front() == '{' || trimmed.front() == '[')
        return std::nullopt;
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + trimmed + ']', &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

QByteArray detail::serialize(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

const JsonEncoder &JSON::encoder()
{
    static const JsonEncoder shared;
    return shared;
}

const JsonDecoder &JSON::decoder()
{
    static const JsonDecoder shared;
    return shared;
}

} // namespace Halvane
