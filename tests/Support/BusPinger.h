#pragma once

// Asks the stand-in editor something on its bus every 50 ms, on a connection and a thread of its
// own, and keeps the longest wait for an answer (an unanswered call counts as its whole time-out):
// a long wait means the editor's thread was held.

#include "Platform/HostAutomationOverDBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>

class BusPinger : public QThread
{
public:
    explicit BusPinger(qint64 callTimeoutMs) : m_callTimeoutMs(callTimeoutMs) {}
    ~BusPinger() override
    {
        stop();
        wait();
    }
    void stop() { m_stop = true; }
    qint64 longestMs() const { return m_longestMs; }
    int answers() const { return m_answers; }

protected:
    void run() override
    {
        const QString name = QStringLiteral("pinger");
        {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            QElapsedTimer round;
            while (!m_stop) {
                round.start();
                QDBusMessage ask = QDBusMessage::createMethodCall(
                    Platform::HostAutomationBus::serviceName(), QStringLiteral("/com/quorvella/standin/host/control"),
                    QStringLiteral("com.quorvella.standin.HostControl"), QStringLiteral("HasItem"));
                ask << QStringLiteral("commentCards");
                const QDBusMessage answer = bus.call(ask, QDBus::Block, int(m_callTimeoutMs));
                const qint64 took = round.elapsed();
                m_longestMs = std::max<qint64>(m_longestMs, took);
                if (answer.type() == QDBusMessage::ReplyMessage)
                    ++m_answers;
                if (took < 50)
                    msleep(50 - took);
            }
        }
        QDBusConnection::disconnectFromBus(name);
    }

private:
    const qint64 m_callTimeoutMs;
    std::atomic_bool m_stop = false;
    std::atomic<qint64> m_longestMs = 0;
    std::atomic_int m_answers = 0;
};
