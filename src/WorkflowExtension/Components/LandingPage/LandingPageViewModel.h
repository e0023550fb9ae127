#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class AuthBridge;
struct ExtensionServices;

// The landing page shown while nobody is signed in: the LOGIN button toggles the sign-in sheet,
// whose web view loads the embedded login page; a session posted by that page is stored in the
// session store and closes the sheet. A page that has not loaded after a minute is given up, with
// a message in the sheet.
class LandingPageViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view")
    Q_PROPERTY(bool loginSheetIsPresented READ loginSheetIsPresented WRITE setLoginSheetIsPresented NOTIFY
                   loginSheetIsPresentedChanged FINAL)
    Q_PROPERTY(QUrl loginUrl READ loginUrl CONSTANT FINAL)
    Q_PROPERTY(bool signInPageTimedOut READ signInPageTimedOut NOTIFY signInPageTimedOutChanged FINAL)
    Q_PROPERTY(QString webChannelScript READ webChannelScript CONSTANT FINAL)
    Q_PROPERTY(QString messageHandlerScript READ messageHandlerScript CONSTANT FINAL)
    Q_PROPERTY(QWindow *hostWindow READ hostWindow NOTIFY hostWindowChanged FINAL)
    Q_PROPERTY(int sheetWidth MEMBER sheetWidth CONSTANT FINAL)
    Q_PROPERTY(int sheetHeight MEMBER sheetHeight CONSTANT FINAL)

public:
    // The sign-in web view's frame.
    const int sheetWidth = 450;
    const int sheetHeight = 500;
    // How long the sign-in page may take to load before the sheet says it could not be loaded.
    static constexpr std::chrono::milliseconds signInPageTimeout{60'000};

    explicit LandingPageViewModel(const ExtensionServices &services, QObject *parent = nullptr);

    // The embedded login page of `webApplication` for `applicationId`; invalid when the address
    // cannot be formed (then nothing is loaded).
    static QUrl loginUrl(const QUrl &webApplication, const QString &applicationId);

    bool loginSheetIsPresented() const { return m_loginSheetIsPresented; }
    void setLoginSheetIsPresented(bool presented);
    Q_INVOKABLE void toggleLoginSheet() { setLoginSheetIsPresented(!m_loginSheetIsPresented); }

    QUrl loginUrl() const { return m_loginUrl; }
    AuthBridge *authBridge() const { return m_authBridge; }
    // Publishes the sign-in page's message handler on `channel` (the view's web channel) for the
    // page `webView` shows; the page's address is read from the view.
    Q_INVOKABLE void publishMessageHandler(QObject *channel, QObject *webView);
    QString webChannelScript() const;
    QString messageHandlerScript() const;

    // The editor's window the sheet belongs to.
    QWindow *hostWindow() const { return m_hostWindow; }
    void setHostWindow(QWindow *window);

    // The sign-in view's page loads: one that has not ended in time is given up.
    Q_INVOKABLE void signInPageLoadStarted();
    Q_INVOKABLE void signInPageLoadEnded();
    bool signInPageTimedOut() const { return m_signInPageTimedOut; }
    void setSignInPageTimeout(std::chrono::milliseconds timeout) { m_signInPageTimer.setInterval(timeout); }

signals:
    void loginSheetIsPresentedChanged();
    void hostWindowChanged();
    void signInPageTimedOutChanged();

private:
    const ExtensionServices &m_services;
    bool m_loginSheetIsPresented = false;
    QUrl m_loginUrl;
    AuthBridge *m_authBridge;
    QPointer<QWindow> m_hostWindow;
    QTimer m_signInPageTimer;
    bool m_signInPageTimedOut = false;

    void setSignInPageTimedOut(bool timedOut);
};
