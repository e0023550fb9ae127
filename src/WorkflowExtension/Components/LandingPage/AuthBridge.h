#pragma once

#include "Halvane/Models/Session.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QWebChannel;

// The sign-in page's one message handler, "sessionObtained". Only a page of the web application's
// origin is heard; the message body holds the session's token and keys, so it is never printed.
// Not on the web channel itself: the page reaches it through an AuthMessagePort (see publish()).
class AuthBridge : public QObject
{
    Q_OBJECT

public:
    using SessionHandler = std::function<void(const Halvane::Session &session)>;

    // `webApplication`: the only origin (scheme, host and port) whose messages count.
    AuthBridge(QUrl webApplication, SessionHandler onSessionObtained, QObject *parent = nullptr);

    // What the page shown at `pageUrl` posted: window.webkit.messageHandlers.<name>.postMessage(body).
    void postMessage(const QUrl &pageUrl, const QString &handlerName, const QJsonValue &body);

    // A "sessionObtained" message as the handler takes it.
    void didReceiveMessage(const QJsonValue &body);

    // Publishes on `channel`, as "authBridge", the port for the page that `webView` (an object with
    // a `url` property, the web view's address) shows.
    void publish(QWebChannel &channel, QObject *webView);

    static bool sameOrigin(const QUrl &a, const QUrl &b);

private:
    QUrl m_webApplication;
    SessionHandler m_onSessionObtained;
};

// The one object a page in the sign-in view reaches: it takes messages and offers nothing else
// (everything public on it is the page's to call). The page's address is read from the web view
// when a message arrives, never from the page.
class AuthMessagePort : public QObject
{
    Q_OBJECT

public:
    AuthMessagePort(AuthBridge &bridge, QObject *webView, QObject *parent = nullptr);

    Q_INVOKABLE void postMessage(const QString &handlerName, const QJsonValue &body);

private:
    QPointer<AuthBridge> m_bridge;
    QPointer<QObject> m_webView;
};
