/*
 * Validates and stores one fault per client function, and builds the answers that replace or break
 * a function's normal result. resultForm maps a function name to how its result travels, by a
 * linear search in a fixed table; apply rejects names not in it. apply checks a control request's
 * fields for the chosen kind, then removes, adds or overwrites that function's entry. find returns
 * a copy of the entry.
 */
#include "Faults.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <utility>

namespace {

// Listing order does not matter; the lookup compares names one by one and returns the first match.
constexpr auto forms = std::to_array<std::pair<const char *, ResultForm>>({
    {"inbox", ResultForm::Json},
    {"outbox", ResultForm::Json},
    {"sent", ResultForm::Json},
    {"loadAllProofs", ResultForm::Json},
    {"loadProof", ResultForm::Json},
    {"loadWorkflow", ResultForm::Json},
    {"getThumbnail", ResultForm::Base64},
    {"uploadMediaFile", ResultForm::Text},
    {"loadProofComments", ResultForm::Json},
    {"markCommentAs", ResultForm::State},
    {"unmarkCommentAs", ResultForm::State},
    {"getFileDetails", ResultForm::Json},
    {"downloadFile", ResultForm::Base64},
    {"createReply", ResultForm::Json},
    {"uploadAttachments", ResultForm::Json},
    {"getUser", ResultForm::Json},
});

const QString sentinel = QStringLiteral("null [comments.state.update]");

// Takes the "id" from the first record, depth first; an empty list gets a record without one.
void breakFirstRecord(QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        object.remove(QStringLiteral("id"));
        value = object;
    } else if (value.isArray()) {
        QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            array.append(QJsonObject());
        } else {
            // The element is copied out, changed and put back, because first() gives a copy, not a
            // reference into the array.
            QJsonValue first = array.first();
            breakFirstRecord(first);
            array.replace(0, first);
        }
        value = array;
    }
}

// Base64 with a line break every 76 characters, as mail writes it; at least one break.
QByteArray withLineBreaks(const QByteArray &base64)
{
    // Short inputs are halved so they still break. For example, 100 characters give a step of
    // min(76, 50) = 50, so two lines; 400 characters give lines of 76 with a last one of 20.
    const qsizetype step = qMax<qsizetype>(1, qMin<qsizetype>(76, base64.size() / 2));
    QByteArray broken;
    for (qsizetype at = 0; at < base64.size(); at += step) {
        if (at > 0)
            broken.append('\n');
        broken.append(base64.mid(at, step));
    }
    return broken;
}

} // namespace

std::optional<ResultForm> resultForm(const QString &function)
{
    for (const auto &[name, form] : forms)
        if (function == QLatin1StringView(name))
            return form;
    return std::nullopt;
}

QString FaultTable::apply(const QJsonObject &request)
{
    // A missing "function" gives an empty name, which is not in the table and is rejected.
    const QString function = request.value(u"function").toString();
    const std::optional<ResultForm> form = resultForm(function);
    if (!form)
        return QStringLiteral("\"function\" must name a client function that makes a request");

    const QString kind = request.value(u"fault").toString();
    Fault fault;
    if (kind == u"none") {
        // "none" removes the entry and succeeds even when the function had none.
        m_faults.remove(function);
        return {};
    } else if (kind == u"delay") {
        const QJsonValue ms = request.value(u"ms");
        // Requires a JSON number that is whole and from 0 to 600000. 250 passes; 2.5 fails because
        // toInt() gives 0 for a fraction, which differs from 2.5.
        if (!ms.isDouble() || ms.toDouble() < 0 || ms.toDouble() > 600000 || ms.toDouble() != ms.toInt())
            return QStringLiteral("\"ms\" must be a whole number from 0 to 600000");
        fault = {Fault::Kind::Delay, ms.toInt()};
    } else if (kind == u"hang") {
        fault.kind = Fault::Kind::Hang;
    } else if (kind == u"status") {
        // The -1 default makes a missing or non-integer status fail the range check.
        const int status = request.value(u"status").toInt(-1);
        if (status < 400 || status > 599)
            return QStringLiteral("\"status\" must be an HTTP error code from 400 to 599");
        fault.kind = Fault::Kind::Status;
        fault.status = status;
    } else if (kind == u"malformed") {
        // Text results have no broken form in malformedResult, so this kind is refused for them.
        if (*form == ResultForm::Text)
            return QStringLiteral("%1 has no malformed result").arg(function);
        fault.kind = Fault::Kind::Malformed;
    } else if (kind == u"nonString") {
        fault.kind = Fault::Kind::NonString;
        // Left out, the value is 42; JSON null, numbers, booleans, arrays and objects pass, and
        // only strings are refused.
        fault.value = request.contains(u"value") ? request.value(u"value") : QJsonValue(42);
        if (fault.value.isString())
            return QStringLiteral("\"value\" must not be a string");
    } else if (kind == u"cut") {
        fault.kind = Fault::Kind::Cut;
    } else if (kind == u"sentinel") {
        // Stored as a Text fault, so replacedResult answers it like "text".
        fault.kind = Fault::Kind::Text;
        fault.text = sentinel;
    } else if (kind == u"text") {
        if (!request.value(u"text").isString())
            return QStringLiteral("\"text\" must be a string");
        fault.kind = Fault::Kind::Text;
        fault.text = request.value(u"text").toString();
    } else {
        return QStringLiteral("\"fault\" must be one of delay, hang, status, malformed, nonString, sentinel, text, cut, none");
    }
    // Overwrites any earlier fault for the same function.
    m_faults.insert(function, fault);
    return {};
}

std::optional<Fault> FaultTable::find(const QString &function) const
{
    const auto found = m_faults.constFind(function);
    if (found == m_faults.constEnd())
        return std::nullopt;
    return *found;
}

Reply replacedResult(const Fault &fault)
{
    // nonString sends the JSON value under scriptValueType. Every other kind that reaches here
    // sends the stored text verbatim, so Text is the kind meant to be passed in.
    if (fault.kind == Fault::Kind::NonString)
        return {200, scriptValueType, jsonText(fault.value)};
    return {200, verbatimTextType, fault.text.toUtf8()};
}

Reply malformedResult(const Reply &normal, ResultForm form)
{
    switch (form) {
    case ResultForm::Json: {
        const QJsonDocument document = QJsonDocument::fromJson(normal.body);
        // A body that is not a JSON array is read as an object; text that is not a JSON object
        // gives an empty one.
        QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        breakFirstRecord(value);
        return {200, verbatimTextType, jsonText(value)};
    }
    case ResultForm::Base64:
        // The normal body's bytes are Base64-encoded and then broken into lines.
        return {200, verbatimTextType, withLineBreaks(normal.body.toBase64())};
    case ResultForm::State:
        return {200, verbatimTextType, normal.body.toUpper()};
    case ResultForm::Text:
        break;
    }
    // Text results come back unchanged.
    return normal;
}
