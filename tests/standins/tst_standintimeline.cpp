/*
 * Checks that moving the playhead through the host singleton logs one value/timescale line,
 * returns whether a sequence is open, and only then updates the playhead; a proxy of another type
 * must yield no FCPX host.
 */
#include "HostProxy.h"

#include "Support/StdoutCapture.h"

#include <QtTest>

using namespace ProExtension;

class TestStandinTimeline : public QObject
{
    Q_OBJECT

private slots:
    void movesAreLogged_data()
    {
        QTest::addColumn<bool>("sequence");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("moved");
        // At timescale 600, 12.5 s becomes 7500/600.
        QTest::newRow("12.5 s") << true << 12.5 << "movePlayheadTo 7500/600" << true;
        // 0.0009 s times 600 is 0.54, which this row expects as 1/600.
        QTest::newRow("rounded to a unit") << true << 0.0009 << "movePlayheadTo 1/600" << true;
        // Without a sequence the move is still logged but returns false.
        QTest::newRow("no sequence") << false << 3.0 << "movePlayheadTo 1800/600" << false;
    }
    void movesAreLogged()
    {
        QFETCH(bool, sequence);
        QFETCH(double, seconds);
        QFETCH(QString, line);
        QFETCH(bool, moved);
        StandinTimeline timeline(sequence ? std::optional(FCPXSequence{"Edit"}) : std::nullopt);
        StandinHostProxy host("Stand-in Editor", "10.8", &timeline);
        ProExtensionSetHostSingleton(&host);
        // Capture begins after setup, so only the move's output is compared.
        StdoutCapture output;
        QCOMPARE(ProExtensionFCPXHost()->timeline()->movePlayheadTo(CMTimeMakeWithSeconds(seconds, 600)), moved);
        QCOMPARE(output.lines(), QStringList{line});
        // The playhead value stays 0 when the move fails.
        QCOMPARE(timeline.playheadTime().value, moved ? CMTimeMakeWithSeconds(seconds, 600).value : 0);
        // Cleared so the next test starts with no host.
        ProExtensionSetHostSingleton(nullptr);
        QVERIFY(!ProExtensionFCPXHost());
    }

    // A proxy of another type reads as no host, not as a crash.
    void foreignProxyIsNoHost()
    {
        QObject other;
        ProExtensionSetHostSingleton(&other);
        QVERIFY(ProExtensionHostSingleton());
        QVERIFY(!ProExtensionFCPXHost());
        ProExtensionSetHostSingleton(nullptr);
    }
};

QTEST_MAIN(TestStandinTimeline)
#include "tst_standintimeline.moc"
