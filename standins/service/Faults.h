#pragma once

#include "Http.h"

#include <QHash>
#include <QJsonObject>

#include <optional>

// Faults that tests inject into the answers of the client script's functions, set through
// POST /_control/faults with one JSON object:
//
//   {"function": "loadProof", "fault": "delay", "ms": 250}   answer normally after 250 ms
//   {"function": "loadProof", "fault": "hang"}                never answer (until /_control/reset)
//   {"function": "loadProof", "fault": "status", "status": 503}  answer with that HTTP error (400-599)
//   {"function": "loadProof", "fault": "malformed"}           a broken result: the first record loses
//        its "id", an empty list gets an empty object; Base64 results get line breaks; a state
//        result is upper-cased. Not offered for uploadMediaFile.
//   {"function": "loadProof", "fault": "nonString", "value": 42}  the script returns that JSON value
//        (any kind but a string; 42 when left out) instead of a string
//   {"function": "loadProof", "fault": "sentinel"}            the script returns "null [comments.state.update]"
//   {"function": "loadProof", "fault": "text", "text": "..."} the script returns exactly that text
//   {"function": "loadProof", "fault": "cut"}                 the answer's body ends at half its
//        length, with no length stated and the connection closed, as a proxy that cut it sends it
//   {"function": "loadProof", "fault": "none"}                clears the function's fault
//
// A fault stays until it is replaced, cleared or reset. It applies to every call of the function;
// for uploadMediaFile it applies to the request that finishes the upload.

// How a client-script function's result travels from the service.
enum class ResultForm {
    Json,   // JSON text, passed on by the script as it is
    Base64, // bytes, which the script hands on as Base64 text
    State,  // a comment state's raw text
    Text,   // plain text (the uploaded file's id)
};

// The functions that reach the service; setSession and logout make no request.
std::optional<ResultForm> resultForm(const QString &function);

struct Fault
{
    enum class Kind { Delay, Hang, Status, Malformed, NonString, Text, Cut };
    Kind kind = Kind::Delay;
    int delayMs = 0;
    int status = 0;
    QJsonValue value;
    QString text;
};

class FaultTable
{
public:
    // Sets or clears the fault that `request` describes; returns an error text for a bad request.
    QString apply(const QJsonObject &request);
    std::optional<Fault> find(const QString &function) const;
    void clear() { m_faults.clear(); }

private:
    QHash<QString, Fault> m_faults;
};

// The answer that replaces a function's result for the kinds that need no handler
// (nonString, sentinel, text). The client script recognises these by their content types.
Reply replacedResult(const Fault &fault);

// `normal`, the successful answer of a function whose result has the given form, broken.
Reply malformedResult(const Reply &normal, ResultForm form);

// Content types by which the script recognises a replaced result.
inline constexpr char verbatimTextType[] = "text/x-script-result; charset=utf-8";
inline constexpr char scriptValueType[] = "application/x-script-value+json";
