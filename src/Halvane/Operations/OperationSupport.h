#pragma once

// Steps the service operations share. Internal to Halvane.

#include "Halvane/SDKClient.h"
#include "Platform/Log.h"

#include <QByteArray>
#include <QFileDevice>

#include <optional>

namespace Halvane::operations {

// Calls `callback` with `arguments` in a later turn of the client thread's event loop; nothing when
// there is no callback, or when the client goes first.
template <class Callback, class... Arguments>
void later(SDKClient &client, const Callback &callback, Arguments... arguments)
{
    if (callback)
        QMetaObject::invokeMethod(
            &client, [callback, ... arguments = std::move(arguments)]() mutable { callback(std::move(arguments)...); },
            Qt::QueuedConnection);
}

// The line the client prints for an error: "Error: " and the message of its own errors, or the
// description of any other.
QString failureLine(const Error &error);

// What a script that answers with text (the uploads) answered: the text, or else why there is none,
// as the client reports it: "Error: " and the failure (printed), or "Error: Invalid response" for a
// value that is not text.
struct TextAnswer
{
    std::optional<QString> text;
    QString reason;
};
TextAnswer readTextAnswer(const ScriptOutcome &outcome);

// The whole contents of the local file at `path`; none when it cannot be opened or read to the end.
std::optional<QByteArray> readWhole(const QString &path);

// Base64 read strictly: standard alphabet, "=" fill, nothing else (no line breaks).
std::optional<QByteArray> decodeBase64(const QString &text);

// A file-system error as the callbacks hand it on.
Error fileError(const QFileDevice &file);

// Writes `bytes` to the local file at `path` whole or not at all, replacing what is there.
std::optional<Error> writeWhole(const QString &path, const QByteArray &bytes);

// Writes `bytes` into `folder` under `fileName`, or the first free alternative name, never over an
// existing file and never leaving a part of one; the error that stopped it, if any.
std::optional<Error> writeUnique(const QString &folder, const QString &fileName, const QByteArray &bytes);

// How a query reports a failed script call or a missing or undecodable result.
struct QueryRules
{
    QString invalidResult;      // the message of the "SDKClient" error for no result
    bool printsFailures = true; // print "Error: " and the script's error, or "Error: " and invalidResult
};

// Awaits `body` asking for T and hands a value to `onValue` in a later turn; a failure goes to
// `failure` (also later), printed as `rules` say.
template <class T>
void query(SDKClient &client, const QString &body, const QVariantMap &arguments, const QueryRules &rules,
           std::function<void(T &&value)> onValue, SDKClient::Failure failure)
{
    client.executeAsyncJavaScript<T>(
        body, arguments,
        [&client, rules, onValue = std::move(onValue), failure = std::move(failure)](ScriptResult<T> result) {
            std::optional<Error> error = std::move(result.error);
            if (!error && !result.value)
                error = Error::sdkClient(rules.invalidResult);
            if (error) {
                if (rules.printsFailures)
                    Platform::printLine(failureLine(*error));
                return later(client, failure, *error);
            }
            later(client, onValue, std::move(*result.value));
        });
}

} // namespace Halvane::operations
