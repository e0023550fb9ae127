#pragma once

#include "Halvane/ScriptResult.h"

#include <QFile>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;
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

// Takes the next UTF-8 slice of a string result; false stops the transfer.
using TextReceiver = std::function<bool(QByteArrayView utf8)>;

// How a call is watched and how its result is taken.
struct CallOptions
{
    // How long the call may go without settling, or for a transfer without progress; zero: for ever.
    std::chrono::milliseconds deadline{0};
    // progressed() with this key counts as progress of the call (a transfer's id); empty: none.
    QString progressKey;
    // When set, a string result goes here in slices, pulled from the page a few million characters
    // at a time (never crossing the channel whole), and the outcome is a TakenText.
    TextReceiver receiver;
    // Told the length of a string result (in UTF-16 code units) before its first slice comes.
    std::function<void(qint64 length)> announced;
};

// A page that is never shown, in a profile of its own that keeps nothing, where scripts run in the
// main world: it carries awaited calls to the page and the page's messages back. Calls that the
// page can no longer answer (it is not loaded, its render process died, it is closed) fail, each
// once; completions run in a later turn of the event loop than the call, except once the page is
// closed, when no later turn is left. When the render process dies the page loads again and
// reports ready again.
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

    // Runs `body` as an async function whose local variables are `arguments`, and awaits it. Returns
    // the call's number for cancel(); 0 when the page is closed (the completion has run).
    qint64 call(const QString &body, const QVariantMap &arguments, Completion completion, CallOptions options = {});

    // Drops the call where it stands, without its completion: the page does not start it, or lets go
    // of its result when it comes, or of the text it holds for pulling at once; no more slices are
    // taken. Nothing for a call that has ended.
    void cancel(qint64 id);

    // Evaluates `expression` at once in the page; a promise it gives is not awaited. Evaluations and
    // calls reach the page in the order they were made.
    void evaluate(const QString &expression, Completion completion);

    // The transfer named `key` moved: the deadlines of its calls start again.
    void progressed(const QString &key);

    // Fails every waiting call now and every later one at once; the page answers nothing more.
    void close();

    // An address at which the page can read the first `size` bytes of `file` (open for reading)
    // once, as Base64 text, with `await __quorvellaBridge.textOfOffered(address)`; the text is made
    // while the page reads it, in `parts` read at once (0: as many as suit the size), and neither
    // side holds the file's bytes whole.
    QUrl offerFile(std::unique_ptr<QFile> file, qint64 size, int parts = 0);
    // Ends an offer the page has not taken up.
    void withdrawFile(const QUrl &address);

signals:
    void loaded();   // the page finished loading (once)
    void ready();    // loaded and the channel is up (again after each reload)
    void lost();     // the render process died; the page is loading again
    void messageReceived(const QString &handlerName, const QJsonValue &body);

private:
    friend class ChannelEndpoint;

    struct PendingCall
    {
        QString body;
        QVariantMap arguments;
        Completion completion;
        CallOptions options;
        QTimer *deadline = nullptr;
        qint64 received = 0; // UTF-8 bytes of a pulled result so far
        bool taken = false;
        bool pulling = false;
    };

    QJsonObject takeCall(qint64 id);
    void settle(qint64 id, const ScriptOutcome &outcome);
    void settleFromPage(qint64 id, const QString &kind, const QJsonValue &value);
    void pullSlice(qint64 id);
    void takeSlice(qint64 id, const QVariant &slice);
    void restartDeadline(PendingCall &call);
    void renderProcessEnded();
    // Why a call cannot run now: nothing was loaded yet, or the page is gone.
    Error unavailable() const;
    void failLater(qint64 id, const Error &error);
    void failAll(const Error &error);
    void reportReady();
    void markReadyWhenDone();

    QStringList m_handlerNames;
    QUrl m_baseUrl;
    QWebEngineProfile *m_profile = nullptr;
    QWebChannel *m_channel = nullptr;
    ChannelEndpoint *m_endpoint = nullptr;
    OfferedFiles *m_offeredFiles = nullptr;
    QWebEnginePage *m_page = nullptr;
    QMap<qint64, PendingCall> m_pending; // in call order
    qint64 m_lastCallId = 0;
    bool m_loadRequested = false;
    bool m_alive = true; // false once closed
    bool m_loaded = false;
    bool m_loadedReported = false;
    bool m_channelUp = false;
    bool m_readyReported = false;
};

} // namespace Halvane::Bridge
