/*
 * Receives what the sign-in page posts over a web channel and turns a well-formed session message
 * into one call of the session handler. publish() registers an AuthMessagePort on the channel, not
 * the bridge itself. The port reads the page's address from the web view at each message and
 * passes it, with the handler name and body, to postMessage(), which checks the name and origin
 * and queues didReceiveMessage(). That method decodes the body as a session message and hands the
 * session on.
 */
#include "AuthBridge.h"

#include "Halvane/Extensions/JSON.h"
#include "Platform/Log.h"

#include <QWebChannel>

AuthBridge::AuthBridge(QUrl webApplication, SessionHandler onSessionObtained, QObject *parent)
    : QObject(parent), m_webApplication(std::move(webApplication)), m_onSessionObtained(std::move(onSessionObtained))
{
}

bool AuthBridge::sameOrigin(const QUrl &a, const QUrl &b)
{
    // A URL without a port takes its scheme's default, so an https address with no port and the
    // same one with :443 are one origin.
    const auto port = [](const QUrl &url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); };
    // An empty or invalid address, such as the one the port passes when its web view is gone,
    // never matches.
    return a.isValid() && b.isValid() && !a.host().isEmpty() && a.scheme() == b.scheme()
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

void AuthBridge::postMessage(const QUrl &pageUrl, const QString &handlerName, const QJsonValue &body)
{
    // One handler is registered, under one name: messages to any other name go nowhere.
    if (handlerName != QLatin1String("sessionObtained"))
        return;
    if (!sameOrigin(pageUrl, m_webApplication)) {
        Platform::printLine(QStringLiteral("Received message from unknown source"));
        return;
    }
    // Handled in a later turn: what follows may close the sheet, and with it the page that is
    // still inside this call.
    QMetaObject::invokeMethod(this, [this, body] { didReceiveMessage(body); }, Qt::QueuedConnection);
}

void AuthBridge::didReceiveMessage(const QJsonValue &body)
{
    if (!body.isString()) {
        Platform::printLine(QStringLiteral("Received message from unknown source"));
        return;
    }
    // Only the fact is printed: the body carries the session's token and keys.
    Platform::printLine(QStringLiteral("Received message: "));
    const auto message = Halvane::JSON::decoder().decode<Halvane::SessionMessage>(body.toString().toUtf8());
    // A body that does not decode stops here, and the handler is not called.
    if (!message) {
        Platform::printLine(QStringLiteral("Error: Invalid session JSON"));
        return;
    }
    if (m_onSessionObtained)
        m_onSessionObtained(message.value->session);
}

void AuthBridge::publish(QWebChannel &channel, QObject *webView)
{
    // The port is parented to the channel, so it lives and dies with it.
    channel.registerObject(QStringLiteral("authBridge"), new AuthMessagePort(*this, webView, &channel));
}

AuthMessagePort::AuthMessagePort(AuthBridge &bridge, QObject *webView, QObject *parent)
    : QObject(parent), m_bridge(&bridge), m_webView(webView)
{
}

void AuthMessagePort::postMessage(const QString &handlerName, const QJsonValue &body)
{
    if (!m_bridge)
        return;
    const QUrl pageUrl = m_webView ? m_webView->property("url").toUrl() : QUrl();
    m_bridge->postMessage(pageUrl, handlerName, body);
}
