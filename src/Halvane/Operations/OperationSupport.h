#pragma once

// Steps the service operations share. Internal to Halvane.

#include "Halvane/SDKClient.h"
#include "Platform/Log.h"

#include <QByteArray>
#include <QFileDevice>

#include <memory>
#include <optional>

namespace Halvane::operations {

// Calls `callback` with `arguments` in a later turn of the client thread's event loop; nothing when
// there is no callback. While the client is being destroyed there is no later turn for it, so the
// callback runs at once: an operation's end is never lost with the client.
template <class Callback, class... Arguments>
void later(SDKClient &client, const Callback &callback, Arguments... arguments)
{
    if (!callback)
        return;
    if (client.closing()) {
        callback(std::move(arguments)...);
        return;
    }
    QMetaObject::invokeMethod(
        &client, [callback, ... arguments = std::move(arguments)]() mutable { callback(std::move(arguments)...); },
        Qt::QueuedConnection);
}

// The error with which an operation ends that the client's destruction cut short.
Error clientClosed();

// The keys under which transfers report progress to the bridge (TransferOptions::progressKey).
QString uploadProgressKey(const QString &uploadId);
QString downloadProgressKey(const QString &fileId);

// Puts `handler` under `key` in one of the client's progress tables for one transfer, replacing
// what is there, and gives back what takes it out when the transfer ends: only this entry, never
// one that a later transfer under the same key put in its place.
std::function<void()> holdProgress(SDKClient::ProgressHandlers &table, const QString &key,
                                   SDKClient::ProgressHandler handler);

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

// The whole contents of the local file at `path`; none when it is not a regular file (never
// waiting on a named pipe or a device) or cannot be read to the end.
std::optional<QByteArray> readWhole(const QString &path);

// Base64 read strictly: standard alphabet, "=" fill, nothing else (no line breaks).
std::optional<QByteArray> decodeBase64(const QString &text);

// A file-system error as the callbacks hand it on.
Error fileError(const QFileDevice &file);
// A file that could not be opened, with why.
Error openError(const QString &why);

// Writes `bytes` to the local file at `path` whole or not at all, replacing what is there as
// replacingFile() does.
std::optional<Error> writeWhole(const QString &path, const QByteArray &bytes);

// Where a download's bytes go while they arrive, opened before they are asked for, so that a
// place that cannot be written fails before anything is fetched. Nothing appears under the final
// name before commit(), and discard() leaves nothing behind.
class DownloadTarget
{
public:
    virtual ~DownloadTarget() = default;
    virtual std::optional<Error> open() = 0;
    virtual std::optional<Error> write(QByteArrayView bytes) = 0;
    virtual std::optional<Error> commit() = 0;
    virtual void discard() = 0;
    // Where the file ended up, for the success callback.
    virtual QUrl location() const = 0;
};

// The file at `path`, written under a temporary name beside it and put in the place of what is
// there only when complete (the user chose the place in a save panel, which asked before
// replacing it). A file there is replaced and keeps its permissions; a link there is replaced
// itself, never written through, so what it leads to stays as it was; a folder stays (an error).
std::unique_ptr<DownloadTarget> replacingFile(const QString &path);

// A new file in `folder`: written under a temporary name beside its place, and given `fileName`, or
// the first free alternative name, only when complete; never replacing a file, a folder or a link
// (a name held by a link that leads nowhere is taken, too). The success callback gets the folder.
std::unique_ptr<DownloadTarget> newFileInFolder(const QUrl &folder, const QString &fileName);

// How a query reports a failed script call or a missing or undecodable result.
struct QueryRules
{
    QString invalidResult;      // the message of the "SDKClient" error for no result
    bool printsFailures = true; // print "Error: " and the script's error, or "Error: " and invalidResult
};

// `callback`, run later, as long as the call of `handle` is not cancelled by then; none without one.
template <class Argument, class Callback>
std::function<void(Argument)> unlessCancelled(const CallHandle &handle, const Callback &callback)
{
    if (!callback)
        return {};
    return [handle, callback](Argument argument) {
        if (!handle.isCancelled())
            callback(std::move(argument));
    };
}

// Awaits `body` asking for T and hands a value to `onValue` in a later turn; a failure goes to
// `failure` (also later), printed as `rules` say. Cancelled through the returned handle, the query
// ends with neither callback.
template <class T>
CallHandle query(SDKClient &client, const QString &body, const QVariantMap &arguments, const QueryRules &rules,
                 std::function<void(T &&value)> onValue, SDKClient::Failure failure)
{
    const CallHandle handle = CallHandle::make();
    return client.executeAsyncJavaScript<T>(
        body, arguments,
        [&client, handle, rules, onValue = std::move(onValue), failure = std::move(failure)](ScriptResult<T> result) {
            std::optional<Error> error = std::move(result.error);
            if (!error && !result.value)
                error = Error::sdkClient(rules.invalidResult);
            if (error) {
                if (rules.printsFailures)
                    Platform::printLine(failureLine(*error));
                return later(client, unlessCancelled<Error>(handle, failure), *error);
            }
            later(client, unlessCancelled<T>(handle, onValue), std::move(*result.value));
        },
        handle);
}

} // namespace Halvane::operations
