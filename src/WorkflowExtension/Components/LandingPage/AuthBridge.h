#pragma once

#include "Halvane/Models/Session.h"

#include <QJsonValue>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The sign-in page's one message handler, "sessionObtained", reached over the web channel. Only
// the web application's origin is heard; the message body holds the session's token and keys, so
// it is never printed.
class AuthBridge : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the landing page")

public:
    using SessionHandler = std::function<void(const Halvane::Session &session)>;

    // `webApplication`: the only origin (scheme, host and port) whose messages count.
    AuthBridge(QUrl webApplication, SessionHandler onSessionObtained, QObject *parent = nullptr);

    // Called by the page's script: window.webkit.messageHandlers.<name>.postMessage(body).
    Q_INVOKABLE void postMessage(const QString &handlerName, const QJsonValue &body);
    // The address the sign-in view shows now; the view tells it on every load.
    Q_INVOKABLE void setPageUrl(const QUrl &url) { m_pageUrl = url; }

    // A "sessionObtained" message as the handler takes it.
    void didReceiveMessage(const QJsonValue &body);

    static bool sameOrigin(const QUrl &a, const QUrl &b);

private:
    QUrl m_webApplication;
    QUrl m_pageUrl;
    SessionHandler m_onSessionObtained;
};
