/*
 * Keeps a hidden page in an off-the-record profile and carries awaited calls to it and results
 * back over a web channel. call() stores a PendingCall under a rising number and runs a fixed
 * trigger in the page. The page's shim fetches the body and arguments through
 * ChannelEndpoint::takeCall and answers through settleFromPage. A string it holds back as "held"
 * is pulled in slices by pullSlice and takeSlice. Every path ends in settle(), which removes the
 * pending entry before the completion runs. The ready signal needs both a finished load and the
 * shim's reportReady, in either order; a dead render process fails all pending calls and starts a
 * reload.
 */
#include "Halvane/Bridge/ScriptPage.h"

#include "Halvane/Bridge/OfferedFiles.h"
#include "Halvane/WebEngineSetup.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace Halvane::Bridge {

namespace {

// Page console output stays off standard output; QT_LOGGING_RULES="quorvella.bridge.console=true"
// shows it on standard error.
Q_LOGGING_CATEGORY(lcConsole, "quorvella.bridge.console", QtWarningMsg)

class HiddenPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // qCDebug prints nothing unless debug output is enabled for the category, since the category
    // only shows warnings and above by default.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int line,
                                  const QString &source) override
    {
        qCDebug(lcConsole).noquote() << source << line << message;
    }
};

// A missing resource ends the process through qFatal rather than yielding empty text.
QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Halvane: resource %s is missing", qPrintable(path)); // a broken build, not a run-time case
    return QString::fromUtf8(file.readAll());
}

// Main world and top frame only, so the bridge objects share globals with the page's own scripts
// and are not injected into frames.
QWebEngineScript mainWorldScript(const QString &name, const QString &source,
                                 QWebEngineScript::InjectionPoint injectionPoint)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(injectionPoint);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

// A "string" kind whose value is not a string falls to the unknown-kind error. "error" takes the
// value's text, which is empty for a non-string. "held" also ends here as unknown when the call
// has no receiver.
ScriptOutcome outcome(const QString &kind, const QJsonValue &value)
{
    if (kind == u"string" && value.isString())
        return value.toString();
    if (kind == u"error")
        return ScriptError::javaScriptException(value.toString());
    if (kind == u"other")
        return value;
    return ScriptError::pageUnavailable(QStringLiteral("the page answered with an unknown kind of result"));
}

// Slices asked for at once: the page prepares the next ones while this side takes one (slices are
// small, see shim.js).
constexpr int slicesInFlight = 4;

// Used when the trigger does not answer true, or evaluate gets no two-element answer.
const QString noBridge = QStringLiteral("the page has no script bridge (not loaded yet)");

} // namespace

// Parented to the ScriptPage, so it is deleted with it.
ChannelEndpoint::ChannelEndpoint(ScriptPage &page) : QObject(&page), m_page(page) {}

void ChannelEndpoint::reportReady() { m_page.reportReady(); }

void ChannelEndpoint::postMessage(const QString &handlerName, const QJsonValue &body)
{
    emit m_page.messageReceived(handlerName, body);
}

QJsonObject ChannelEndpoint::takeCall(qint64 id) { return m_page.takeCall(id); }

void ChannelEndpoint::settle(qint64 id, const QString &kind, const QJsonValue &value)
{
    m_page.settleFromPage(id, kind, value);
}

ScriptPage::ScriptPage(const QStringList &handlerNames, QObject *parent)
    : QObject(parent),
      m_handlerNames(handlerNames),
      // The schemes first: in a process where the client is the first web-engine object this is
      // still in time, whether or not the program registered them itself.
      m_profile((prepareWebEngine(), new QWebEngineProfile(this))), // no storage name: off the record
      m_channel(new QWebChannel(this)),
      m_endpoint(new ChannelEndpoint(*this)),
      m_offeredFiles(new OfferedFiles(this)),
      m_page(new HiddenPage(m_profile))
{
    // The shim finds the endpoint by this name; the channel lives in the main world, where the
    // bridge script runs.
    m_channel->registerObject(QStringLiteral("quorvellaBridge"), m_endpoint);
    m_profile->installUrlSchemeHandler(OfferedFiles::scheme, m_offeredFiles);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);

    // m_loaded ignores further loadFinished signals until a render process death clears it. loaded
    // is emitted once ever, while ready is emitted again after each reload.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok || m_loaded)
            return;
        m_loaded = true;
        // A hidden document gets no animation frames and throttled timers.
        m_page->setVisible(true);
        if (!m_loadedReported) {
            m_loadedReported = true;
            emit loaded();
        }
        markReadyWhenDone();
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &ScriptPage::renderProcessEnded);
}

// Closing first lets pending completions run with "the page was closed" while the page still
// exists.
ScriptPage::~ScriptPage()
{
    close();
    delete m_page; // before the channel and the profile
    m_page = nullptr;
}

void ScriptPage::close()
{
    m_alive = false;
    const Error closed = ScriptError::pageUnavailable(QStringLiteral("the page was closed"));
    // Completions may start new calls meanwhile; those end here too.
    while (!m_pending.isEmpty())
        failAll(closed);
}

// Flags are reset so ready is reported again after the reload. With no load requested there is
// nothing to reload, and lost is emitted only if a load had finished. The reload is deferred to a
// later turn, and is skipped if the page has been closed by then.
void ScriptPage::renderProcessEnded()
{
    if (!m_alive)
        return;
    failAll(ScriptError::pageUnavailable(QStringLiteral("the page's render process ended")));
    const bool wasLoaded = m_loaded;
    m_loaded = false;
    m_channelUp = false;
    m_readyReported = false;
    if (!m_loadRequested)
        return;
    if (wasLoaded)
        emit lost();
    // The scripts stay in the page's collection, so the new document gets them again.
    QTimer::singleShot(0, this, [this] {
        if (m_alive)
            m_page->setHtml(QStringLiteral("<html></html>"), m_baseUrl);
    });
}

// shim.js's text is followed by "(" plus the names as compact JSON plus ");", so it must end in
// something callable. For example, names a and b append (["a","b"]);.
void ScriptPage::load(const QString &setupScript, const QString &clientScript, const QUrl &baseUrl)
{
    Q_ASSERT(!m_loadRequested);
    m_loadRequested = true;
    m_baseUrl = baseUrl;
    const QString handlerNames =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(m_handlerNames)).toJson(QJsonDocument::Compact));
    const QString bridge = readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + u'\n'
                           + readResource(QStringLiteral(":/Halvane/Bridge/shim.js")) + u'(' + handlerNames
                           + QStringLiteral(");\n");
    QWebEngineScriptCollection &scripts = m_page->scripts();
    // Bridge and setup run at document creation in insertion order; the client runs only once the
    // document is ready.
    scripts.insert(mainWorldScript(QStringLiteral("bridge"), bridge, QWebEngineScript::DocumentCreation));
    scripts.insert(mainWorldScript(QStringLiteral("setup"), setupScript, QWebEngineScript::DocumentCreation));
    scripts.insert(mainWorldScript(QStringLiteral("client"), clientScript, QWebEngineScript::DocumentReady));
    m_page->setHtml(QStringLiteral("<html></html>"), baseUrl);
}

// Ids start at 1, so 0 never names a call. Before load(), the id is returned and the failure is
// settled in a later turn.
qint64 ScriptPage::call(const QString &body, const QVariantMap &arguments, Completion completion, CallOptions options)
{
    if (!m_alive) { // no later turn is left for this page
        if (completion)
            completion(unavailable());
        return 0;
    }
    const qint64 id = ++m_lastCallId;
    const bool pull = bool(options.receiver);
    PendingCall &pending = *m_pending.insert(id, PendingCall{body, arguments, std::move(completion), std::move(options)});
    if (!m_loadRequested) {
        failLater(id, unavailable());
        return id;
    }
    // A zero or negative deadline gets no timer. Each timer is deleted in settle, cancel or
    // failAll, so it cannot fire for a finished call.
    if (pending.options.deadline.count() > 0) {
        pending.deadline = new QTimer(this);
        pending.deadline->setSingleShot(true);
        pending.deadline->setInterval(pending.options.deadline);
        connect(pending.deadline, &QTimer::timeout, this, [this, id] {
            settle(id, ScriptError::timedOut(QStringLiteral("the call passed its deadline")));
        });
        pending.deadline->start();
    }
    // The only text written into the page: fixed code and the call's number.
    const QString trigger =
        QStringLiteral("typeof __quorvellaBridge === \"object\" && __quorvellaBridge.call(%1, %2)")
            .arg(id)
            .arg(pull ? QStringLiteral("true") : QStringLiteral("false"));
    // Without the bridge object the trigger yields false. Any answer other than true settles the
    // call, which does nothing if it has settled already.
    m_page->runJavaScript(trigger, QWebEngineScript::MainWorld, [this, id](const QVariant &accepted) {
        if (accepted.typeId() != QMetaType::Bool || !accepted.toBool())
            settle(id, ScriptError::pageUnavailable(noBridge));
    });
    return id;
}

// The entry is erased before the page is told, so replies already on their way find no call.
void ScriptPage::cancel(qint64 id)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    const bool taken = it->taken;
    delete it->deadline;
    m_pending.erase(it); // slices still on their way find no call and are dropped
    // A call the page has not taken yet is never started: its number no longer names a call here.
    if (taken && m_alive && m_loaded)
        m_page->runJavaScript(QStringLiteral("__quorvellaBridge.cancel(%1)").arg(id), QWebEngineScript::MainWorld);
}

// When closed, the completion runs at once. The page's answer must be a two-element list of kind
// and value; the trigger yields null without a bridge, which gives an empty list.
void ScriptPage::evaluate(const QString &expression, Completion completion)
{
    if (!m_alive) {
        completion(unavailable());
        return;
    }
    if (!m_loadRequested) {
        QTimer::singleShot(0, this, [completion = std::move(completion), error = unavailable()] { completion(error); });
        return;
    }
    const QString script = QStringLiteral("typeof __quorvellaBridge === \"object\" ? __quorvellaBridge.evaluate(() => (")
                           + expression + QStringLiteral(")) : null");
    m_page->runJavaScript(script, QWebEngineScript::MainWorld, [completion](const QVariant &result) {
        const QVariantList pair = result.toList();
        if (pair.size() != 2)
            return completion(ScriptError::pageUnavailable(noBridge));
        completion(outcome(pair.at(0).toString(), QJsonValue::fromVariant(pair.at(1))));
    });
}

// Without this check, an empty key would restart every call that has no progressKey, since that is
// its default.
void ScriptPage::progressed(const QString &key)
{
    if (key.isEmpty())
        return;
    for (PendingCall &call : m_pending)
        if (call.options.progressKey == key)
            restartDeadline(call);
}

// QTimer::start on a running timer begins the full interval again.
void ScriptPage::restartDeadline(PendingCall &call)
{
    if (call.deadline)
        call.deadline->start();
}

QUrl ScriptPage::offerFile(std::unique_ptr<QFile> file, qint64 size, int parts)
{
    return m_offeredFiles->offer(std::move(file), size, parts);
}

void ScriptPage::withdrawFile(const QUrl &address) { m_offeredFiles->withdraw(address); }

// An unknown or already taken call gives an empty object. Names and values come in the map's key
// order and pair up by index.
QJsonObject ScriptPage::takeCall(qint64 id)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end() || it->taken)
        return {};
    QJsonArray names;
    QJsonArray values;
    for (auto argument = it->arguments.constBegin(); argument != it->arguments.constEnd(); ++argument) {
        names.append(argument.key());
        values.append(QJsonValue::fromVariant(argument.value()));
    }
    const QJsonObject job{{QStringLiteral("body"), it->body},
                          {QStringLiteral("names"), names},
                          {QStringLiteral("values"), values}};
    // Taken once; large arguments are not kept twice.
    it->taken = true;
    it->body.clear();
    it->arguments.clear();
    return job;
}

// A held result for a call that is gone, cancelled or timed out, is released so the page drops the
// text.
void ScriptPage::settleFromPage(qint64 id, const QString &kind, const QJsonValue &value)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end()) {
        if (kind == u"held") // too late (past its deadline): the page need not keep it
            m_page->runJavaScript(QStringLiteral("__quorvellaBridge.release(%1)").arg(id), QWebEngineScript::MainWorld);
        return;
    }
    if (kind == u"held" && it->options.receiver) {
        // A long string waits in the page; it comes over in slices, several requests in flight so
        // the page prepares the next while this side takes one.
        it->pulling = true;
        if (it->options.announced)
            it->options.announced(value.toInteger());
        restartDeadline(*it);
        // Each slice that arrives requests one more, so four requests stay outstanding until the
        // text ends or the call settles.
        for (int i = 0; i < slicesInFlight; ++i)
            pullSlice(id);
        return;
    }
    ScriptOutcome settled = outcome(kind, value);
    // A string that came over whole still goes to the receiver, as one slice. The size is in UTF-8
    // bytes: "héllo" gives 6. The receiver's answer becomes the complete flag.
    if (const auto *text = std::get_if<QString>(&settled); text && it->options.receiver) {
        const QByteArray utf8 = text->toUtf8();
        const bool complete = it->options.receiver(utf8);
        settled = TakenText{utf8.size(), complete};
    }
    settle(id, settled);
}

void ScriptPage::pullSlice(qint64 id)
{
    m_page->runJavaScript(QStringLiteral("__quorvellaBridge.slice(%1)").arg(id), QWebEngineScript::MainWorld,
                          [this, id](const QVariant &slice) { takeSlice(id, slice); });
}

// A slice arrives as a one-element list and the end as the string "end". Replies to the other
// requests still in flight after settling find no call, or a call that is not pulling, and are
// dropped.
void ScriptPage::takeSlice(qint64 id, const QVariant &slice)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end() || !it->pulling)
        return;
    if (const QVariantList wrapped = slice.toList(); slice.typeId() == QMetaType::QVariantList && wrapped.size() == 1) {
        const QByteArray bytes = wrapped.at(0).toString().toUtf8();
        it->received += bytes.size();
        const qint64 received = it->received;
        const bool more = it->options.receiver(bytes);
        // The receiver may have cancelled the call.
        const auto still = m_pending.find(id);
        if (still == m_pending.end())
            return;
        // The receiver stopped the transfer: the page lets go of the rest, and the outcome counts
        // only the bytes taken.
        if (!more) {
            m_page->runJavaScript(QStringLiteral("__quorvellaBridge.release(%1)").arg(id), QWebEngineScript::MainWorld);
            return settle(id, TakenText{received, false});
        }
        restartDeadline(*still);
        return pullSlice(id);
    }
    if (slice.typeId() == QMetaType::QString && slice.toString() == u"end")
        return settle(id, TakenText{it->received, true});
    // Anything else: the page lost the text (it died or was replaced), so the result is not whole.
    settle(id, ScriptError::pageUnavailable(QStringLiteral("the page lost the result while it was read")));
}

// The completion is moved out and the entry erased before it runs, so it may start or cancel
// calls, and a second settle for this id does nothing. On an error while pulling, the page is told
// to drop the text it holds.
void ScriptPage::settle(qint64 id, const ScriptOutcome &outcome)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    const Completion completion = std::move(it->completion);
    if (it->pulling && std::holds_alternative<Error>(outcome) && m_alive && m_loaded)
        m_page->runJavaScript(QStringLiteral("__quorvellaBridge.release(%1)").arg(id), QWebEngineScript::MainWorld);
    delete it->deadline;
    m_pending.erase(it);
    if (completion)
        completion(outcome);
}

Error ScriptPage::unavailable() const
{
    return ScriptError::pageUnavailable(m_alive ? noBridge : QStringLiteral("the page was closed"));
}

// The error is copied into the timer's lambda. If the call was cancelled meanwhile, settle finds
// nothing.
void ScriptPage::failLater(qint64 id, const Error &error)
{
    QTimer::singleShot(0, this, [this, id, error] { settle(id, error); });
}

// The map is emptied before any completion runs, so calls the completions start land in a fresh
// map, which close() keeps failing. Timers are deleted so none fires afterwards.
void ScriptPage::failAll(const Error &error)
{
    const auto pending = std::exchange(m_pending, {});
    for (const PendingCall &call : pending) {
        delete call.deadline;
        if (call.completion)
            call.completion(error);
    }
}

void ScriptPage::reportReady()
{
    m_channelUp = true;
    markReadyWhenDone();
}

void ScriptPage::markReadyWhenDone()
{
    if (m_readyReported || !m_loaded || !m_channelUp)
        return;
    m_readyReported = true;
    emit ready();
}

} // namespace Halvane::Bridge
