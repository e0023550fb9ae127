#pragma once

#include "Platform/HostAutomation.h"

#include <QDBusConnection>

class QDBusArgument;

namespace Platform {

// How the stand-in editor serves automation on the session bus. A failed run answers with the error
// `scriptErrorName()`, whose message is the script's.
namespace HostAutomationBus {
QString serviceName();   // the editor's bundle identifier, com.quorvella.standin.host
QString objectPath();
QString interfaceName();
QString scriptErrorName();
// Makes ShareMenuItem, as (sb), and lists of it known to the bus. Idempotent.
void registerTypes();
} // namespace HostAutomationBus

QDBusArgument &operator<<(QDBusArgument &argument, const ShareMenuItem &item);
const QDBusArgument &operator>>(const QDBusArgument &argument, ShareMenuItem &item);

// Automation of the stand-in editor through its bus service. Any failure to reach it is a failed run
// too, with the bus's description as the message; but a call out when the connection is lost gets
// no answer: BusLossWatch tells of that loss, which ends the wait.
class HostAutomationOverDBus final : public HostAutomation
{
public:
    explicit HostAutomationOverDBus(const QDBusConnection &connection = QDBusConnection::sessionBus());

    void importDestinationFile(const QString &path, QObject *context, Completion done) override;
    void checkShareMenuItem(const QString &title, QObject *context, Completion done) override;
    void pickShareMenuItem(const QString &title, QObject *context, Completion done) override;
    void listShareMenuItems(QObject *context, ListCompletion done) override;

private:
    QDBusConnection m_connection;
};

} // namespace Platform
