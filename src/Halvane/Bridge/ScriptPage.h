#pragma once

#include "Halvane/ScriptResult.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;

namespace Halvane::Bridge {

class OfferedFiles;
class ScriptPage;

// The object the page's shim reaches over the channel. Only these four methods are the page's.
class ChannelEndpoint : public QObject
{
    Q_OBJECT

public:
    explicit ChannelEndpoint(ScriptPage &page);

    Q_INVOKABLE void reportReady();
    Q_INVOKABLE void postMessage(const QString &handlerName, const QJsonValue &body);
    Q_INVOKABLE QJsonObject takeCall(qint64 id);
    Q_INVOKABLE void settle(qint64 id, const QString &kind, const QJsonValue &value);

private:
    ScriptPage &m_page;
};

// A page that is never shown, in a profile of its own that keeps nothing, where scripts run in the
// main world: it carries awaited calls to the page and the page's messages back. Calls that the
// page can no longer answer (it is not loaded, its render process died, or it is being destroyed)
// fail; completions always run in a later turn of the event loop than the call.
class ScriptPage : public QObject
{
    Q_OBJECT

public:
    using Completion = std::function<void(const ScriptOutcome &)>;

    // `handlerNames` are the names under window.webkit.messageHandlers.
    ScriptPage(const QStringList &handlerNames, QObject *parent = nullptr);
    ~ScriptPage() override;

    QWebEnginePage *page() const { return m_page; }

    // Loads "<html></html>" with `setupScript` run at document creation and `clientScript` once
    // the document is ready. Called at most once.
    void load(const QString &setupScript, const QString &clientScript, const QUrl &baseUrl);

    // Runs `body` as an async function whose local variables are `arguments`, and awaits it.
    void call(const QString &body, const QVariantMap &arguments, Completion completion);

    // Evaluates `expression` at once in the page; a promise it gives is not awaited.
    void evaluate(const QString &expression, Completion completion);

    // An address at which the page can read the file at `path` once, as Base64 text with
    // `await __quorvellaBridge.base64OfOffered(address)`; the file is streamed, never held here.
    QUrl offerFile(const QString &path);
    // Ends an offer the page has not taken up.
    void withdrawFile(const QUrl &address);

signals:
    void loaded();   // the page finished loading (once)
    void ready();    // loaded and the channel is up (once)
    void messageReceived(const QString &handlerName, const QJsonValue &body);

private:
    friend class ChannelEndpoint;

    struct PendingCall
    {
        QString body;
        QVariantMap arguments;
        Completion completion;
        bool taken = false;
    };

    QJsonObject takeCall(qint64 id);
    void settle(qint64 id, const ScriptOutcome &outcome);
    // Why a call cannot run now: nothing was loaded yet, or the page is gone.
    Error unavailable() const;
    void failLater(qint64 id, const Error &error);
    void failAll(const Error &error);
    void reportReady();
    void markReadyWhenDone();

    QStringList m_handlerNames;
    QWebEngineProfile *m_profile = nullptr;
    QWebChannel *m_channel = nullptr;
    ChannelEndpoint *m_endpoint = nullptr;
    OfferedFiles *m_offeredFiles = nullptr;
    QWebEnginePage *m_page = nullptr;
    QMap<qint64, PendingCall> m_pending; // in call order
    qint64 m_lastCallId = 0;
    bool m_loadRequested = false;
    bool m_alive = true;
    bool m_loaded = false;
    bool m_channelUp = false;
    bool m_readyReported = false;
};

} // namespace Halvane::Bridge
