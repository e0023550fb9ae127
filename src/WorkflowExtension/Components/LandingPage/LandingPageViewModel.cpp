/*
 * Backs the landing page's sign-in sheet. It builds the embedded login address and owns the
 * AuthBridge whose handler stores a posted session and closes the sheet. It also runs a
 * single-shot timer between the page's load start and end that raises the timed-out flag. Opening
 * or closing the sheet stops that timer and clears the flag.
 */
#include "LandingPageViewModel.h"

#include "AuthBridge.h"

#include "WorkflowExtension/Controllers/ExtensionServices.h"

#include "Halvane/Models/SessionStore.h"
#include "Platform/Deployment.h"

#include <QFile>
#include <QWebChannel>

namespace {

// Yields an empty string when the resource cannot be opened.
QString resourceText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

LandingPageViewModel::LandingPageViewModel(const ExtensionServices &services, QObject *parent)
    : QObject(parent), m_services(services),
      m_loginUrl(loginUrl(Platform::Deployment::webApplicationUrl(), Platform::Deployment::loginApplicationId()))
{
    // The bridge is a child of this model, so its handler, which uses `this`, cannot run after the
    // model is gone.
    m_authBridge = new AuthBridge(Platform::Deployment::webApplicationUrl(), [this](const Halvane::Session &session) {
        m_services.sessionStore.setSession(session);
        // Closed, not inverted: a second message (the page posts again, or the user cancelled while
        // one was on its way) must not open the sheet again.
        setLoginSheetIsPresented(false);
    }, this);
    m_signInPageTimer.setSingleShot(true);
    m_signInPageTimer.setInterval(signInPageTimeout);
    connect(&m_signInPageTimer, &QTimer::timeout, this, [this] { setSignInPageTimedOut(true); });
}

QUrl LandingPageViewModel::loginUrl(const QUrl &webApplication, const QString &applicationId)
{
    // Without a scheme, a host or an id, no address is formed and nothing loads.
    if (!webApplication.isValid() || webApplication.scheme().isEmpty() || webApplication.host().isEmpty()
        || applicationId.isEmpty())
        return {};
    // Trailing slashes are stripped so the path joins with exactly one, e.g. a base ending "app//"
    // gives "app/_private/…".
    QString base = webApplication.toString(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    // The id is percent-encoded except ':', so '&' or '=' in it becomes e.g. "%26" and cannot
    // split the query.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(applicationId, ":"));
    // StrictMode marks a malformed result invalid, and an empty URL is returned instead.
    const QUrl address(base + QStringLiteral("/_private/embed-login/?application-id=") + id
                           + QStringLiteral("&disable-auto-login"),
                       QUrl::StrictMode);
    return address.isValid() ? address : QUrl();
}

void LandingPageViewModel::setLoginSheetIsPresented(bool presented)
{
    if (presented == m_loginSheetIsPresented)
        return;
    m_loginSheetIsPresented = presented;
    // Each sheet loads its page afresh.
    m_signInPageTimer.stop();
    setSignInPageTimedOut(false);
    emit loginSheetIsPresentedChanged();
}

void LandingPageViewModel::publishMessageHandler(QObject *channel, QObject *webView)
{
    if (auto *webChannel = qobject_cast<QWebChannel *>(channel))
        m_authBridge->publish(*webChannel, webView);
}

void LandingPageViewModel::signInPageLoadStarted()
{
    // start() restarts a running timer, so each new load gets the full timeout.
    setSignInPageTimedOut(false);
    m_signInPageTimer.start();
}

void LandingPageViewModel::signInPageLoadEnded()
{
    // A load that ends cancels the timer but leaves a timeout already raised in place.
    m_signInPageTimer.stop();
}

void LandingPageViewModel::setSignInPageTimedOut(bool timedOut)
{
    if (timedOut == m_signInPageTimedOut)
        return;
    m_signInPageTimedOut = timedOut;
    emit signInPageTimedOutChanged();
}

QString LandingPageViewModel::webChannelScript() const
{
    return resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
}

QString LandingPageViewModel::messageHandlerScript() const
{
    return resourceText(QStringLiteral(":/qt/qml/Quorvella/Extension/Components/LandingPage/messageHandlers.js"));
}

void LandingPageViewModel::setHostWindow(QWindow *window)
{
    if (window == m_hostWindow)
        return;
    m_hostWindow = window;
    emit hostWindowChanged();
}
