#pragma once

// The Secret Service of the test's bus stopped (SIGSTOP) as a stalled keychain daemon: every call
// to it waits until it is resumed, or until the bus gives up on the call (25 s).

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <csignal>
#include <sys/types.h>

class StalledKeychain
{
public:
    StalledKeychain() : m_daemon(secretServiceProcess())
    {
        m_stopped = m_daemon > 0 && ::kill(m_daemon, SIGSTOP) == 0;
    }
    ~StalledKeychain() { resume(); }
    StalledKeychain(const StalledKeychain &) = delete;
    StalledKeychain &operator=(const StalledKeychain &) = delete;

    bool isStalled() const { return m_stopped; }

    void resume()
    {
        if (m_stopped)
            ::kill(m_daemon, SIGCONT);
        m_stopped = false;
    }

    // The process that serves the Secret Service on this bus; 0 when none does.
    static pid_t secretServiceProcess()
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        return bus ? pid_t(bus->servicePid(QStringLiteral("org.freedesktop.secrets")).value()) : 0;
    }

private:
    pid_t m_daemon;
    bool m_stopped = false;
};
