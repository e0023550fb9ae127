#include "Halvane/SDKClient.h"

#include "Halvane/Bridge/ScriptPage.h"
#include "Halvane/Operations/OperationSupport.h"
#include "Halvane/TransferProgress.h"
#include "Platform/Deployment.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QUtf8StringView>

#include <cmath>

namespace Halvane {

namespace {

using Platform::printLine;
using operations::downloadProgressKey;
using operations::uploadProgressKey;

const QStringList handlerNames{QStringLiteral("callbackHandler"), QStringLiteral("progressHandler"),
                               QStringLiteral("downloadProgressHandler")};

// The page's only knowledge of the deployment, built from the suite's settings.
QString configurationScript()
{
    const QJsonObject configuration{{QStringLiteral("serviceUrl"), Platform::Deployment::serviceUrl().toString()}};
    return QStringLiteral("window.quorvellaConfig = ")
           + QString::fromUtf8(QJsonDocument(configuration).toJson(QJsonDocument::Compact)) + u';';
}

// Numbers as the diagnostics have always shown them: 50.0, 42.5.
QString describe(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QString describe(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    return QString::fromUtf8(detail::serialize(value));
}

template <class Progress>
std::optional<Progress> decodeProgress(const QJsonValue &body)
{
    auto decoded = JSON::decoder().decode<Progress>(body.toString().toUtf8());
    if (!decoded)
        detail::printDecodingFailure(decoded.error);
    return std::move(decoded.value);
}

void notify(const SDKClient::ProgressHandlers &handlers, const QString &id, double progress)
{
    // A copy: the handler may replace its own entry.
    if (const SDKClient::ProgressHandler handler = handlers.value(id))
        handler(progress);
}

// Answers decode one after another, in the order they came, on one thread for the process. It
// belongs to the application object, so only the process's end waits for a decode still running.
QThreadPool &decodingQueue()
{
    static QPointer<QThreadPool> queue;
    if (!queue) {
        queue = new QThreadPool(QCoreApplication::instance());
        queue->setObjectName(QStringLiteral("decodeAnswersQueue"));
        queue->setMaxThreadCount(1);
    }
    return *queue;
}

} // namespace

struct SDKClient::DecodeLink
{
    QMutex mutex;
    SDKClient *client = nullptr; // none once the client goes
};

std::optional<QString> SDKClient::bundledClientScript()
{
    QFile file(QStringLiteral(":/Halvane/bundle.js"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (!QUtf8StringView(bytes).isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

SDKClient::SDKClient(QObject *parent) : SDKClient(bundledClientScript(), parent) {}

SDKClient::SDKClient(const std::optional<QString> &clientScript, QObject *parent)
    : QObject(parent),
      m_downloadQueue(new QThreadPool(this)),
      m_decodeLink(std::make_shared<DecodeLink>()),
      m_scriptPage(new Bridge::ScriptPage(handlerNames))
{
    m_downloadQueue->setObjectName(QStringLiteral("downloadAttachmentsQueue"));
    m_downloadQueue->setMaxThreadCount(1);
    m_decodeLink->client = this;

    connect(m_scriptPage, &Bridge::ScriptPage::loaded, this, &SDKClient::didFinishNavigation);
    connect(m_scriptPage, &Bridge::ScriptPage::ready, this, &SDKClient::becameReady);
    connect(m_scriptPage, &Bridge::ScriptPage::lost, this, [this] { setInitialized(false); });
    connect(m_scriptPage, &Bridge::ScriptPage::messageReceived, this, &SDKClient::didReceiveScriptMessage);

    if (!clientScript) {
        printLine(QStringLiteral("Error: Could not load JavaScript bundle"));
        return;
    }
    // The service's own origin: the client script's requests are then same-origin.
    m_scriptPage->load(configurationScript(), *clientScript, Platform::Deployment::serviceUrl());
}

SDKClient::~SDKClient()
{
    m_closing = true;
    m_downloadQueue->waitForDone();
    // While the client is still whole: results already due are delivered, the calls still waiting
    // or being decoded fail, and whatever those callbacks start fails at once (operations see
    // closing()). A decode still running is not waited for: its result goes nowhere. The link is cut
    // only after the calls' ends are taken out, so the decoding thread, which may let the last copy
    // of an end go, finds them empty.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    const Error closed = ScriptError::pageUnavailable(QStringLiteral("the page was closed"));
    while (!m_decodes.isEmpty())
        m_decodes.take(m_decodes.constBegin().key())(closed);
    {
        const QMutexLocker lock(&m_decodeLink->mutex);
        m_decodeLink->client = nullptr;
    }
    m_scriptPage->close();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    delete m_scriptPage;
    m_scriptPage = nullptr;
}

void SDKClient::onInitializedChanged(QObject *context, std::function<void(bool initialized)> receiver)
{
    connect(this, &SDKClient::initializedChanged, context, std::move(receiver));
}

QWebEnginePage *SDKClient::webView() const { return m_scriptPage->page(); }

CallHandle SDKClient::callAsyncJavaScript(const QString &body, const QVariantMap &arguments, OutcomeHandler completion)
{
    return callAsyncJavaScript(body, arguments, std::move(completion), {});
}

CallHandle SDKClient::callAsyncJavaScript(const QString &body, const QVariantMap &arguments, OutcomeHandler completion,
                                          TransferOptions transfer, CallHandle handle)
{
    if (!handle.isValid())
        handle = CallHandle::make();
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this,
            [this, body, arguments, completion, transfer, handle] {
                if (!handle.isCancelled())
                    callAsyncJavaScript(body, arguments, completion, transfer, handle);
            },
            Qt::QueuedConnection);
        return handle;
    }
    const qint64 id =
        m_scriptPage->call(body, arguments, std::move(completion),
                           {m_scriptDeadline, std::move(transfer.progressKey), std::move(transfer.receiver),
                            std::move(transfer.announced)});
    if (id != 0)
        handle.onCancel([page = QPointer<Bridge::ScriptPage>(m_scriptPage), id] {
            if (page)
                page->cancel(id);
        });
    return handle;
}

quint64 SDKClient::holdDecode(std::function<void(const Error &closed)> end)
{
    m_decodes.insert(++m_lastDecode, std::move(end));
    return m_lastDecode;
}

void SDKClient::startDecoding(std::function<void(const std::shared_ptr<DecodeLink> &link)> work)
{
    decodingQueue().start([link = m_decodeLink, work = std::move(work)] { work(link); });
}

void SDKClient::deliverDecoded(const std::shared_ptr<DecodeLink> &link, std::function<void(SDKClient &client)> delivery)
{
    const QMutexLocker lock(&link->mutex);
    if (!link->client)
        return;
    QMetaObject::invokeMethod(
        link->client, [client = link->client, delivery = std::move(delivery)]() mutable { delivery(*client); },
        Qt::QueuedConnection);
}

std::optional<Session> SDKClient::setSession(const Session &session)
{
    const std::optional<QByteArray> json = JSON::encoder().encode(session);
    if (!json || !setSessionJSON(*json))
        return std::nullopt;
    return session;
}

bool SDKClient::setSessionJSON(const QByteArray &sessionJSON)
{
    if (!QUtf8StringView(sessionJSON).isValidUtf8()) {
        printLine(QStringLiteral("Error: Invalid session"));
        return false;
    }
    // The session itself is never printed: only the script's answer is.
    handOver(QStringLiteral("setSession('") + QString::fromLatin1(sessionJSON.toBase64()) + QStringLiteral("')"));
    return true;
}

void SDKClient::handOver(const QString &expression)
{
    m_lastHandOver = expression;
    // Both hand-overs are evaluated at once, so they reach the page in the order they were made.
    if (expression == u"logout()") {
        m_scriptPage->evaluate(expression, [](const ScriptOutcome &) {});
        return;
    }
    m_scriptPage->evaluate(expression, [](const ScriptOutcome &outcome) {
        if (const auto *error = std::get_if<Error>(&outcome)) {
            printLine(QStringLiteral("Error setting session: ") + error->description());
            return;
        }
        const auto *text = std::get_if<QString>(&outcome);
        const auto *value = std::get_if<QJsonValue>(&outcome);
        printLine(QStringLiteral("Session set: ") + (text ? *text : value ? describe(*value) : QString()));
    });
}

void SDKClient::logout() { handOver(QStringLiteral("logout()")); }

void SDKClient::didFinishNavigation() { printLine(QStringLiteral("Web view did finish navigation")); }

void SDKClient::becameReady()
{
    // A page that replaces one whose render process died starts signed out: the session that was
    // handed over before goes to it again before anyone hears it is ready.
    if (m_wasReady && !m_lastHandOver.isEmpty())
        handOver(m_lastHandOver);
    m_wasReady = true;
    setInitialized(true);
}

void SDKClient::didReceiveScriptMessage(const QString &handlerName, const QJsonValue &body)
{
    printLine(QStringLiteral("Received message from JavaScript: ") + handlerName + QStringLiteral(" - ")
              + describe(body));
    if (!body.isString())
        return;
    if (handlerName == u"progressHandler") {
        const auto progress = decodeProgress<UploadProgress>(body);
        if (progress)
            m_scriptPage->progressed(uploadProgressKey(progress->uploadId));
        if (progress)
            QMetaObject::invokeMethod(
                this,
                [this, progress = *progress] {
                    printLine(QStringLiteral("Progress: ") + describe(progress.progress) + QStringLiteral(" for ")
                              + progress.uploadId);
                    notify(m_uploadProgressHandlers, progress.uploadId, progress.progress);
                },
                Qt::QueuedConnection);
    } else if (handlerName == u"downloadProgressHandler") {
        const auto progress = decodeProgress<DownloadProgress>(body);
        if (progress)
            m_scriptPage->progressed(downloadProgressKey(progress->fileId));
        if (progress)
            QMetaObject::invokeMethod(
                this, [this, progress = *progress] { notify(m_downloadProgressHandlers, progress.fileId, progress.progress); },
                Qt::QueuedConnection);
    }
}

void SDKClient::setInitialized(bool initialized)
{
    if (m_initialized == initialized)
        return;
    m_initialized = initialized;
    emit initializedChanged(initialized);
}

} // namespace Halvane
