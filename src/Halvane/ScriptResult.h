#pragma once

// What a call of the client script ends with, and the rules that turn it into a typed result.

#include "Halvane/Error.h"
#include "Halvane/Extensions/JSON.h"

#include <QJsonValue>
#include <QString>

#include <optional>
#include <type_traits>
#include <variant>

namespace Halvane {

// The errors of script calls, in the web engine's own domain.
namespace ScriptError {
inline constexpr QLatin1StringView domain{"WebEngineScript"};
enum Code {
    JavaScriptException = 1, // the function body threw or its promise rejected; "message" holds the exception
    PageUnavailable = 2,     // no page to run in: not loaded yet, never loaded, or gone
    TimedOut = 3,            // the call passed its deadline without settling (or, for a transfer, without progress)
};
Error javaScriptException(const QString &message);
Error pageUnavailable(const QString &reason);
Error timedOut(const QString &reason);
} // namespace ScriptError

// A string result that went, as UTF-8, to the receiver the call named instead of into the outcome;
// `complete` is false when the receiver stopped taking it.
struct TakenText
{
    qint64 bytes = 0;
    bool complete = true;
};

// A settled call, unread: the string the function returned, any other value it returned, the
// error it failed with, or a string that went to the call's receiver.
using ScriptOutcome = std::variant<QString, QJsonValue, Error, TakenText>;

// A settled call, read by the bridge's result rules: `error` when the call failed, otherwise
// `value`, which is empty when the result was not a string, was the no-result text, or did not
// decode.
template <class T>
struct ScriptResult
{
    std::optional<T> value;
    std::optional<Error> error;
};

namespace detail {
// The script's way of saying "no result" in a string.
inline constexpr QLatin1StringView noResultText{"null [comments.state.update]"};
void printScriptFailure(const Error &error);
void printDecodingFailure(const DecodingError &error);

// Whether UTF-8 text is the no-result text: compared as bytes, the size first, so a long answer
// costs nothing here.
inline bool isNoResult(QByteArrayView utf8)
{
    return utf8.size() == noResultText.size() && utf8 == QByteArrayView(noResultText.data(), noResultText.size());
}

// JSON text decoded with the service's date form; touches nothing shared, so any thread may run it.
template <class T>
struct DecodedText
{
    std::optional<T> value;
    std::optional<DecodingError> error;
};
template <class T>
DecodedText<T> decodeText(const QByteArray &utf8)
{
    auto decoded = JsonDecoder(DateCoding::Iso8601Full).decode<T>(utf8);
    if (!decoded)
        return {std::nullopt, std::move(decoded.error)};
    return {std::move(decoded.value), std::nullopt};
}
} // namespace detail

// Failure: printed and handed on. A string is the result itself when text is asked for, else JSON
// text decoded with the service's date form (a decoding failure is printed and gives no value).
// `taken` holds the UTF-8 of a string that went to the call's receiver (a TakenText outcome).
template <class T>
ScriptResult<T> readScriptResult(const ScriptOutcome &outcome, const QByteArray &taken = {})
{
    if (const auto *error = std::get_if<Error>(&outcome)) {
        detail::printScriptFailure(*error);
        return {std::nullopt, *error};
    }
    const auto *text = std::get_if<QString>(&outcome);
    const auto *took = std::get_if<TakenText>(&outcome);
    if (took && (!took->complete || detail::isNoResult(taken)))
        return {};
    if (!took && (!text || *text == detail::noResultText))
        return {};
    if constexpr (std::is_same_v<T, QString>) {
        if (took)
            return {QString::fromUtf8(taken), std::nullopt};
        return {*text, std::nullopt};
    } else {
        const QByteArray utf8 = took ? QByteArray() : text->toUtf8();
        auto decoded = detail::decodeText<T>(took ? taken : utf8);
        if (decoded.error) {
            detail::printDecodingFailure(*decoded.error);
            return {};
        }
        return {std::move(decoded.value), std::nullopt};
    }
}

} // namespace Halvane
