#pragma once

#include "Halvane/Models/SessionStore.h"
#include "Halvane/ScriptResult.h"

#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

class QThreadPool;
class QWebEnginePage;

namespace Halvane {

namespace Bridge {
class ScriptPage;
}

// The process's one gateway to the proofing service. Every service operation is a call of a
// function of the service's client script, which runs in a page that is never shown; the script
// reports progress and events through the message handlers "callbackHandler", "progressHandler"
// and "downloadProgressHandler". Make it and use it on the main thread. Ids, texts and file
// contents reach the script as call arguments; the only data ever written into script text is the
// session's Base64 form, which cannot leave its quoted literal.
class SDKClient : public QObject, public SessionClient
{
    Q_OBJECT
    // False until the page has loaded with the client script and can be called; then true for good.
    Q_PROPERTY(bool initialized READ initialized NOTIFY initializedChanged FINAL)

public:
    using ProgressHandler = std::function<void(double progress)>;
    using ProgressHandlers = QHash<QString, ProgressHandler>;
    using OutcomeHandler = std::function<void(const ScriptOutcome &outcome)>;

    // The client script Halvane carries, or none when it is missing or not UTF-8 text.
    static std::optional<QString> bundledClientScript();

    explicit SDKClient(QObject *parent = nullptr);
    // With another client script; none behaves as a missing one (the client never becomes ready).
    explicit SDKClient(const std::optional<QString> &clientScript, QObject *parent = nullptr);
    // Calls still waiting fail before the page goes away.
    ~SDKClient() override;

    QWebEnginePage *webView() const;

    // Progress callbacks of running uploads, by upload id, and of downloads, by file id. Entries
    // stay until replaced; a message for an id without an entry is dropped.
    ProgressHandlers &uploadProgressHandlers() { return m_uploadProgressHandlers; }
    const ProgressHandlers &uploadProgressHandlers() const { return m_uploadProgressHandlers; }
    ProgressHandlers &downloadProgressHandlers() { return m_downloadProgressHandlers; }
    const ProgressHandlers &downloadProgressHandlers() const { return m_downloadProgressHandlers; }

    bool initialized() const override { return m_initialized; }
    // The session store's subscription: every later readiness value, while `context` lives.
    void onInitializedChanged(QObject *context, std::function<void(bool initialized)> receiver) override;

    // Serial queue ("downloadAttachmentsQueue") on which a multi-file download starts its files.
    QThreadPool &downloadQueue() const { return *m_downloadQueue; }

    // Runs `body` as the body of an async function in the page, each argument a local variable
    // named by its key, awaits it and reads the result by the bridge's rules (ScriptResult.h):
    // text when T is QString, else JSON decoded with the service's date form. A failure is
    // printed and handed on in `error`. May be called from any thread; the completion runs on the
    // client's thread in a later turn of its event loop, exactly once, also when the page goes away.
    // No time limit: a promise that never settles keeps its completion waiting.
    template <class T>
    void executeAsyncJavaScript(const QString &body, const QVariantMap &arguments,
                                std::function<void(ScriptResult<T>)> completion)
    {
        callAsyncJavaScript(body, arguments, [completion = std::move(completion)](const ScriptOutcome &outcome) {
            completion(readScriptResult<T>(outcome));
        });
    }

    // The same call with its outcome unread and nothing printed.
    void callAsyncJavaScript(const QString &body, const QVariantMap &arguments = {}, OutcomeHandler completion = {});

    // Hands the session to the client script (Base64 of its JSON) and returns it at once; the
    // script's answer is only printed. None, with nothing sent, when its JSON is not UTF-8 text.
    std::optional<Session> setSession(const Session &session) override;
    // The same with the session's JSON as it is stored.
    bool setSessionJSON(const QByteArray &sessionJSON);

    // Ends the client script's session; reports and prints nothing.
    void logout() override;

signals:
    void initializedChanged(bool initialized);

private:
    void didFinishNavigation();
    void didReceiveScriptMessage(const QString &handlerName, const QJsonValue &body);
    void setInitialized(bool initialized);

    ProgressHandlers m_uploadProgressHandlers;
    ProgressHandlers m_downloadProgressHandlers;
    bool m_initialized = false;
    QThreadPool *m_downloadQueue = nullptr;
    Bridge::ScriptPage *m_scriptPage = nullptr;
};

} // namespace Halvane
