/*
 * Tests TimelineObserver, which posts "timelineChanged" through Platform::NotificationCenter with
 * a hasTimeline flag when the editor's active sequence changes. It also tests the center's
 * observer bookkeeping and how CMTimeMakeWithSeconds rounds. FakeTimeline and FakeHost implement
 * the editor interfaces with fixed answers. Each observer row chooses how far the chain from host
 * to timeline to active sequence reaches, and only a complete chain yields hasTimeline true.
 */
#include "WorkflowExtension/Controllers/TimelineObserver.h"
#include "Platform/NotificationCenter.h"

#include <QtTest>

using namespace ProExtension;

class FakeTimeline : public FCPXTimeline
{
public:
    // Decides what activeSequence returns. movePlayheadTo succeeds only while this holds a
    // sequence.
    std::optional<FCPXSequence> sequence;
    std::optional<FCPXSequence> activeSequence() const override { return sequence; }
    bool movePlayheadTo(CMTime) override { return sequence.has_value(); }
    CMTime playheadTime() const override { return {}; }
    void addTimelineObserver(FCPXTimelineObserver *) override {}
    void removeTimelineObserver(FCPXTimelineObserver *) override {}
};

class FakeHost : public FCPXHost
{
public:
    // Null means the host has no timeline.
    FCPXTimeline *editorTimeline = nullptr;
    QString name() const override { return "Editor"; }
    QString versionString() const override { return "1.2"; }
    FCPXTimeline *timeline() const override { return editorTimeline; }
};

class TestTimeline : public QObject
{
    Q_OBJECT

private slots:
    void cmTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("value");
        // At timescale 600, 12.5 s is 12.5 × 600 = 7500.
        QTest::newRow("12.5 s") << 12.5 << qint64(7500);
        // 1.0004 × 600 = 600.24 gives 600, while 1.0009 × 600 = 600.54 gives 601, so values round
        // to the nearest tick.
        QTest::newRow("rounds down") << 1.0004 << qint64(600);
        QTest::newRow("rounds up") << 1.0009 << qint64(601);
        QTest::newRow("zero") << 0.0 << qint64(0);
        // NaN seconds give a value of 0.
        QTest::newRow("not a number") << qQNaN() << qint64(0);
    }
    void cmTime()
    {
        QFETCH(double, seconds);
        QFETCH(qint64, value);
        const CMTime time = CMTimeMakeWithSeconds(seconds, 600);
        QCOMPARE(time.value, value);
        QCOMPARE(time.timescale, 600);
    }

    void observer_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("hasTimeline");
        QTest::newRow("no host proxy") << "none" << false;
        QTest::newRow("a proxy of another type") << "other" << false;
        QTest::newRow("host without a timeline") << "noTimeline" << false;
        QTest::newRow("timeline without a sequence") << "noSequence" << false;
        QTest::newRow("timeline with a sequence") << "sequence" << true;
    }
    void observer()
    {
        QFETCH(QString, host);
        QFETCH(bool, hasTimeline);
        FakeTimeline timeline;
        FakeHost editor;
        QObject other;
        if (host == "noSequence" || host == "sequence")
            editor.editorTimeline = &timeline;
        if (host == "sequence")
            timeline.sequence = FCPXSequence{"Edit"};
        // The proxy is null, a plain QObject that is not a host, or the FakeHost. The observer
        // gets it through a function rather than a fixed pointer.
        QObject *proxy = host == "none" ? nullptr : host == "other" ? &other : &editor;

        Platform::NotificationCenter center;
        QList<QVariantMap> received;
        // This object is the key under which the observer is registered.
        QObject observerContext;
        center.addObserver(&observerContext, "timelineChanged",
                           [&](const QString &, const QVariantMap &userInfo) { received.append(userInfo); });
        TimelineObserver observer(center, [proxy] { return proxy; });
        observer.playheadTimeChanged();
        observer.sequenceTimeRangeChanged();
        // Playhead and time range changes post nothing.
        QVERIFY(received.isEmpty());
        observer.activeSequenceChanged();
        QCOMPARE(received.size(), 1);
        // Only an active sequence change posts, once, with hasTimeline true only when host,
        // timeline and sequence all exist.
        QCOMPARE(received[0], (QVariantMap{{"hasTimeline", hasTimeline}}));
    }

    void notificationCenterDropsGoneObservers()
    {
        Platform::NotificationCenter center;
        int calls = 0;
        {
            // Destroyed at the end of this block, before any post.
            QObject gone;
            center.addObserver(&gone, "progress", [&](const QString &, const QVariantMap &) { ++calls; });
        }
        QObject staying;
        center.addObserver(&staying, "progress", [&](const QString &, const QVariantMap &) { ++calls; });
        center.post("progress");
        center.post("other");
        // Only the remaining observer heard "progress", and "other" reached no one.
        QCOMPARE(calls, 1);
        center.removeObserver(&staying);
        center.post("progress");
        // After removeObserver, the same post reaches no one.
        QCOMPARE(calls, 1);
    }

    // An observer that a handler removes during a post hears nothing of that post.
    void observerRemovedDuringAPostIsNotCalled()
    {
        Platform::NotificationCenter center;
        QObject first;
        QObject second;
        QStringList heard;
        center.addObserver(&first, "progress", [&](const QString &, const QVariantMap &) {
            heard.append("first");
            // Runs during the same post, before second's turn. "first" being heard while "second"
            // is not shows that dispatch follows registration order and rechecks removals.
            center.removeObserver(&second);
        });
        center.addObserver(&second, "progress", [&](const QString &, const QVariantMap &) { heard.append("second"); });
        center.post("progress");
        QCOMPARE(heard, QStringList{"first"});
    }
};

QTEST_MAIN(TestTimeline)
#include "tst_timeline.moc"
