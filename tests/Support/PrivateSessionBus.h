#pragma once

// A session bus daemon of a test's own, with a connection to it, for programs that must notice
// their session's end: kill() ends the daemon the way a session ends, with no goodbye.

#include "Support/StopProcess.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTest>

#include <csignal>

class PrivateSessionBus
{
public:
    explicit PrivateSessionBus(const QString &connectionName) : m_connectionName(connectionName) {}
    ~PrivateSessionBus()
    {
        QDBusConnection::disconnectFromBus(m_connectionName);
        TestSupport::stopProcess(m_daemon);
    }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Starts the daemon and connects to it; errorString() says why not.
    bool start()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                       QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted()) {
            m_error = QStringLiteral("dbus-daemon cannot be started");
            return false;
        }
        if (!QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 5000)) {
            m_error = QStringLiteral("dbus-daemon gave no address");
            return false;
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_bus = QDBusConnection::connectToBus(m_address, m_connectionName);
        if (!m_bus.isConnected()) {
            m_error = m_address;
            return false;
        }
        return true;
    }

    QString errorString() const { return m_error; }
    QString address() const { return m_address; }
    const QDBusConnection &bus() const { return m_bus; }
    bool kill() { return ::kill(pid_t(m_daemon.processId()), SIGKILL) == 0; }

private:
    const QString m_connectionName;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QDBusConnection m_bus{QString()};
};
