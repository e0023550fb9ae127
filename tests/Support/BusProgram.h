#pragma once

// A program under test that serves on the session bus: started, awaited until it owns its name, and
// ended when the fixture goes.

#include "Support/StopProcess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

class BusProgram
{
public:
    BusProgram(QString program, QString busName, QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
        : m_busName(std::move(busName))
    {
        m_process.setProgram(std::move(program));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
    }

    ~BusProgram() { stop(); }

    // True once the program owns its name; false when it did not start or gave up.
    bool start(int timeLimitMs = 10000)
    {
        m_process.start();
        if (!m_process.waitForStarted(timeLimitMs))
            return false;
        QDeadlineTimer deadline(timeLimitMs);
        while (!ownsName()) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    bool ownsName() const { return isOwned(m_busName); }

    static bool isOwned(const QString &busName)
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(busName).value();
    }

    // Everything it printed so far, including what waits in the pipe unread.
    QString output()
    {
        while (m_process.state() == QProcess::Running && m_process.waitForReadyRead(0)) {
        }
        m_output += m_process.readAll();
        return QString::fromUtf8(m_output);
    }

    bool waitForExit(int timeLimitMs = 10000)
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeLimitMs);
    }

    QProcess &process() { return m_process; }

    void stop() { TestSupport::stopProcess(m_process); }

private:
    QString m_busName;
    QProcess m_process;
    QByteArray m_output;
};
