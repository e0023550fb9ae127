/*
 * Takes file addresses handed over on the session bus, and serves the program's bus objects and
 * name. OpenDocuments checks every entry before any is handed on, then calls the handler from a
 * zero-length timer, so the bus call is answered first. serve registers the object and each extra
 * registration, and claims the name last. withdraw sets a refusal, releases the name, and delivers
 * the calls queued before the release so that they are refused.
 */
#include "ExportApplication/ExportBus.h"

#include "Platform/ExportProgramBus.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QTimer>

OpenDocumentsService::OpenDocumentsService(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
}

void OpenDocumentsService::refuse(const QString &reason)
{
    m_refusal = reason;
}

void OpenDocumentsService::OpenDocuments(const QStringList &fileUrls)
{
    if (!m_refusal.isEmpty()) {
        // A refused call made directly, not over the bus, has no reply to send and just returns.
        if (calledFromDBus())
            sendErrorReply(QDBusError::Failed, m_refusal);
        return;
    }
    QList<QUrl> urls;
    for (const QString &text : fileUrls) {
        const QUrl url(text, QUrl::StrictMode);
        // StrictMode makes a malformed address invalid. "file:a.mov" is local but its path has no
        // leading "/", so it is refused. One bad entry fails the whole call before any file is
        // handled.
        if (!url.isValid() || !url.isLocalFile() || !url.path().startsWith(u'/')) {
            if (calledFromDBus())
                // The caller's text, repeated where it may be printed or shown: on one line.
                sendErrorReply(QDBusError::InvalidArgs,
                               QStringLiteral("Not an absolute file address: ") + Platform::oneLine(text));
            return;
        }
        urls.append(url);
    }
    // Tied to this object, the timer's call is dropped if the service is destroyed first.
    QTimer::singleShot(0, this, [this, urls] { m_handler(urls); });
}

namespace ExportBus {

bool isAlreadyServed(const QDBusConnection &bus)
{
    return bus.isConnected() && bus.interface()->isServiceRegistered(Platform::ExportProgramBus::serviceName());
}

bool serve(QDBusConnection &bus, OpenDocumentsService &openDocuments, const QList<Registration> &registrations,
           QString &error)
{
    namespace Names = Platform::ExportProgramBus;
    if (!bus.isConnected()) {
        error = bus.lastError().message();
        return false;
    }
    if (!bus.registerObject(Names::objectPath(), Names::interfaceName(), &openDocuments,
                            QDBusConnection::ExportAllSlots)) {
        error = QStringLiteral("The object %1 cannot be registered.").arg(Names::objectPath());
        return false;
    }
    for (const Registration &registration : registrations)
        if (!registration(bus, error))
            return false;
    if (!bus.registerService(Names::serviceName())) {
        // Asks the bus whether the name has an owner, to tell a running copy from other failures.
        error = isAlreadyServed(bus) ? QStringLiteral("it is already running.") : bus.lastError().message();
        return false;
    }
    return true;
}

void withdraw(QDBusConnection &bus, OpenDocumentsService &openDocuments, const QList<QObject *> &alsoServed)
{
    openDocuments.refuse(QStringLiteral("Quorvella Export is quitting: the files were not opened."));
    // Without the release there are no late calls to answer, so nothing is sent.
    if (!bus.isConnected() || !bus.unregisterService(Platform::ExportProgramBus::serviceName()))
        return;
    // The bus sent what it routed to the name before the release's answer; those calls wait in
    // the event queue now.
    QCoreApplication::sendPostedEvents(&openDocuments);
    for (QObject *served : alsoServed)
        QCoreApplication::sendPostedEvents(served);
}

} // namespace ExportBus
