// The ending signals as the export program hears them, raised in this process.
#include "Platform/EndSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace {

volatile std::sig_atomic_t formerHandlerCalls = 0;

void formerHandler(int)
{
    formerHandlerCalls = formerHandlerCalls + 1;
}

} // namespace

class EndSignalsTest : public QObject
{
    Q_OBJECT

private slots:
    void heardInTheEventLoop_data();
    void heardInTheEventLoop();
    void formerActionsComeBack();
    void holdUntilExitOutlivesTheInstance(); // leaves the signals held: the last one
};

void EndSignalsTest::heardInTheEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void EndSignalsTest::heardInTheEventLoop()
{
    QFETCH(int, signalNumber);
    Platform::EndSignals endSignals;
    QVERIFY(endSignals.isListening());
    QSignalSpy received(&endSignals, &Platform::EndSignals::received);
    QCOMPARE(::raise(signalNumber), 0);
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toInt(), signalNumber);
}

void EndSignalsTest::formerActionsComeBack()
{
    ::signal(SIGHUP, formerHandler);
    { Platform::EndSignals endSignals; }
    formerHandlerCalls = 0;
    QCOMPARE(::raise(SIGHUP), 0);
    QCOMPARE(int(formerHandlerCalls), 1);
}

// Once the end has begun nothing more is heard, and the signals do not end the process, also after
// the instance has gone (the program's last jobs run after its event loop).
void EndSignalsTest::holdUntilExitOutlivesTheInstance()
{
    {
        Platform::EndSignals endSignals;
        QSignalSpy received(&endSignals, &Platform::EndSignals::received);
        endSignals.holdUntilExit();
        for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
            QCOMPARE(::raise(signalNumber), 0);
        QCoreApplication::processEvents();
        QCOMPARE(received.size(), 0);
    }
    formerHandlerCalls = 0;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        QCOMPARE(::raise(signalNumber), 0);
    QCOMPARE(int(formerHandlerCalls), 0);
}

QTEST_GUILESS_MAIN(EndSignalsTest)
#include "tst_endsignals.moc"
