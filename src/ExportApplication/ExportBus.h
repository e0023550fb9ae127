#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

// The files the editor hands over ("open these files"), taken on the bus as file addresses. The call
// answers at once; the files are handled in a later turn of the event loop, in the order of the calls,
// so an alert they bring never holds the caller.
class OpenDocumentsService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quorvella.fcp.export.Application")

public:
    using Handler = std::function<void(const QList<QUrl> &urls)>;

    explicit OpenDocumentsService(Handler handler, QObject *parent = nullptr);

    // From now on every call fails with `reason` (org.freedesktop.DBus.Error.Failed): the program
    // is ending and would open nothing.
    void refuse(const QString &reason);

public slots:
    // Every entry must be an absolute file address (file:///...); otherwise the call fails with
    // org.freedesktop.DBus.Error.InvalidArgs, which quotes the entry on one line (Platform::oneLine()),
    // and none of its files is opened.
    void OpenDocuments(const QStringList &fileUrls);

private:
    Handler m_handler;
    QString m_refusal;
};

namespace ExportBus {

// Registers one more object of the program (the scripting model) on the bus; false, with `error`
// set, when it cannot.
using Registration = std::function<bool(QDBusConnection &bus, QString &error)>;

// Whether another copy of the program owns its name already.
bool isAlreadyServed(const QDBusConnection &bus);

// Serves `openDocuments` and every registration on `bus`, then claims the program's name, which
// tells senders that it listens. False, with `error` set, when any step fails.
bool serve(QDBusConnection &bus, OpenDocumentsService &openDocuments, const QList<Registration> &registrations,
           QString &error);

// For the program's end: files handed over from now on are refused with the reason, and the name
// is given up, so that the editor sees the program gone and can start another copy while this one
// ends. The calls that reached the name before it was given up are answered (refused) here, those
// of `alsoServed` too (the program's other bus objects, which refuse calls by then).
void withdraw(QDBusConnection &bus, OpenDocumentsService &openDocuments, const QList<QObject *> &alsoServed = {});

} // namespace ExportBus
