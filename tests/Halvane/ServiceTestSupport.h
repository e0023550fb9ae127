#pragma once

// Shared by the tests of the service operations against the real stand-in service: a client on
// the service, signed in as a fixture user, and one case of a table run against it.

#include "OperationTestSupport.h"
#include "standins/ServiceProcess.h"

#include <QJsonObject>

namespace OperationTesting {

using StandinTesting::ServiceProcess;

// A fault the service injects into one client-script function (standins/service/Faults.h); no
// function means none.
struct Fault
{
    QString function;
    QJsonObject fault;
};

inline Fault status(const QString &function, int code = 500)
{
    return {function, {{QStringLiteral("fault"), QStringLiteral("status")}, {QStringLiteral("status"), code}}};
}
inline Fault malformed(const QString &function)
{
    return {function, {{QStringLiteral("fault"), QStringLiteral("malformed")}}};
}
inline Fault sentinel(const QString &function)
{
    return {function, {{QStringLiteral("fault"), QStringLiteral("sentinel")}}};
}
inline Fault nonString(const QString &function, const QJsonValue &value = 42)
{
    return {function, {{QStringLiteral("fault"), QStringLiteral("nonString")}, {QStringLiteral("value"), value}}};
}
inline Fault text(const QString &function, const QString &answer)
{
    return {function, {{QStringLiteral("fault"), QStringLiteral("text")}, {QStringLiteral("text"), answer}}};
}

using Operation = std::function<void(SDKClient &client, Recorder &recorder)>;

// The service and a client signed in on it as `userId`.
class ServiceClient
{
public:
    bool start(const QString &userId = QStringLiteral("u-alice"))
    {
        if (!m_service.start()) {
            qWarning("%s", qPrintable(m_service.errorString()));
            return false;
        }
        qputenv("QUORVELLA_SERVICE_URL", m_service.url().toEncoded());
        m_client = std::make_unique<SDKClient>();
        qunsetenv("QUORVELLA_SERVICE_URL");
        if (!waitUntilReady(*m_client))
            return false;
        const QByteArray session = m_service.sessionJson(userId);
        if (session.isEmpty() || !m_client->setSessionJSON(session))
            return false;
        // One round trip: the hand-over's answer has been printed by then.
        return awaitText(*m_client, QStringLiteral("return 'handed over';")) == u"handed over";
    }

    void stop() { m_client.reset(); }

    SDKClient &client() { return *m_client; }
    ServiceProcess &service() { return m_service; }

    // Back to the fixtures, with `fault` in place.
    bool prepare(const Fault &fault = {})
    {
        return m_service.reset() && (fault.function.isEmpty() || m_service.setFault(fault.function, fault.fault));
    }

    // Runs one case: prepares the service, calls `operation` and waits for exactly `expected`
    // callbacks (an entry ending in "*" matches a line that starts with the rest), none of them
    // inside the call.
    void run(const Fault &fault, const Operation &operation, const QStringList &expected, Recorder &recorder)
    {
        QVERIFY(prepare(fault));
        recorder.call([&] { operation(*m_client, recorder); });
        QVERIFY2(recorder.waitFor(expected.size()), qPrintable(recorder.lines().join(u'\n')));
        QCOMPARE(recorder.lines().size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QString &line = recorder.lines().at(i);
            if (expected.at(i).endsWith(u'*'))
                QVERIFY2(line.startsWith(expected.at(i).chopped(1)), qPrintable(line));
            else
                QCOMPARE(line, expected.at(i));
        }
        QVERIFY(!recorder.calledInsideCall());
    }

    // run(), then every printed line starts with its entry of `printed`; two equal entries in a
    // row stand for the very same line printed twice. The lines go to `seen` when given.
    void runPrinted(const Fault &fault, const Operation &operation, const QStringList &expected,
                    const QStringList &printed, Recorder &recorder, QStringList *seen = nullptr);

private:
    ServiceProcess m_service;
    std::unique_ptr<SDKClient> m_client;
};

// Each printed line starts with its entry of `prefixes`.
inline void comparePrinted(const QStringList &lines, const QStringList &prefixes)
{
    QCOMPARE(lines.size(), prefixes.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).startsWith(prefixes.at(i)),
                 qPrintable(QStringLiteral("line %1: \"%2\" does not start with \"%3\"")
                                .arg(i)
                                .arg(lines.at(i), prefixes.at(i))));
}

inline void ServiceClient::runPrinted(const Fault &fault, const Operation &operation, const QStringList &expected,
                                      const QStringList &printed, Recorder &recorder, QStringList *seen)
{
    PrintedLines lines;
    run(fault, operation, expected, recorder);
    if (QTest::currentTestFailed())
        return;
    const QStringList printedLines = lines.lines();
    if (seen)
        *seen = printedLines;
    comparePrinted(printedLines, printed);
    if (printed.size() == 2 && printed.at(0) == printed.at(1) && printedLines.size() == 2)
        QCOMPARE(printedLines.at(0), printedLines.at(1));
}

} // namespace OperationTesting

Q_DECLARE_METATYPE(OperationTesting::Fault)
Q_DECLARE_METATYPE(OperationTesting::Operation)
