/*
 * Checks the comment card's view model against a panel and list loaded from fake services. It
 * covers how ticking done or clearing it shows at once and then follows the service's answer, and
 * how pins, ranges and taps move the editor's playhead. It also covers the card without a timeline
 * or host, after its comment changes, and when the proof forbids replies. LoadedPanel builds the
 * fakes, environment, panel and list and waits until groups are listed; CardFixture then adds a
 * card made the way the list makes it. RecordingTimeline writes each playhead move as
 * value/timescale, so tests compare plain strings such as 6000/600, which is 10 s at 600 per
 * second.
 */
#include "CommentFixtures.h"

#include "WorkflowExtension/Components/Comments/Card/CommentViewModel.h"
#include "WorkflowExtension/Components/Comments/List/CommentsListViewModel.h"
#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Platform/ProExtension/ProExtension.h"
#include "Support/FakeServices.h"
#include "Support/StdoutCapture.h"

#include <QSignalSpy>
#include <QTest>

using namespace CommentFixtures;
using Halvane::Pin;
using ProExtension::CMTime;

namespace {

// The editor's timeline: records each playhead move as "value/timescale".
class RecordingTimeline final : public ProExtension::FCPXTimeline
{
public:
    // Every movePlayheadTo appends here; tests read it, or clear it first, to see which moves one
    // action made.
    QStringList moves;
    std::optional<ProExtension::FCPXSequence> activeSequence() const override { return ProExtension::FCPXSequence{}; }
    bool movePlayheadTo(CMTime time) override
    {
        moves.append(QStringLiteral("%1/%2").arg(time.value).arg(time.timescale));
        return true;
    }
    CMTime playheadTime() const override { return {}; }
    void addTimelineObserver(ProExtension::FCPXTimelineObserver *) override {}
    void removeTimelineObserver(ProExtension::FCPXTimelineObserver *) override {}
};

class FakeHost final : public ProExtension::FCPXHost
{
public:
    RecordingTimeline recording;
    bool hasTimeline = true;
    QString name() const override { return QStringLiteral("Editor"); }
    QString versionString() const override { return QStringLiteral("1"); }
    ProExtension::FCPXTimeline *timeline() const override
    {
        // Clearing hasTimeline makes the host report no timeline. The const_cast is needed because
        // timeline() is const but hands out a writable timeline.
        return hasTimeline ? const_cast<RecordingTimeline *>(&recording) : nullptr;
    }
};

// A pin with std::nullopt as its time can be counted but not moved to; one with a duration shows a
// range pair.
Pin pin(std::optional<double> time, std::optional<double> duration = std::nullopt)
{
    Pin p;
    p.time = time;
    p.duration = duration;
    return p;
}

// One proof's comments loaded into a panel and a list.
struct LoadedPanel
{
    // Declaration order is build order: the environment takes fakes.services, the panel takes the
    // environment and the list takes the panel. Reordering these members would hand each one an
    // unbuilt part.
    FakeServices fakes;
    FakeHost host;
    Environment environment{fakes.services};
    CommentsPanelViewModel panel{environment};
    CommentsListViewModel list{panel};

    explicit LoadedPanel(const QList<Halvane::CommentEnvelope> &comments)
    {
        // Set before the proof is chosen, so the view models find the editor host from the start.
        fakes.hostProxy = &host;
        panel.setSelectedStateOption(QStringLiteral("All")); // every comment listed, whatever its mark
        fakes.proofService.comments.clear();
        // Each comment is copied and stamped with proof p1, the proof selected below, so the fake
        // service returns them for it.
        for (auto c : comments) {
            c.proofId = QStringLiteral("p1");
            fakes.proofService.comments.append(c);
        }
        Halvane::Proof proof;
        proof.id = QStringLiteral("p1");
        // Selecting the proof starts the comment load, and the groups arrive later. QTRY_VERIFY
        // waits until at least one is listed, so an empty comment list fails here.
        environment.selectedProofModel()->setProof(proof);
        QTRY_VERIFY(panel.groups()->count() > 0);
    }
};

// ... and one card, made as the list makes it: with its groups already listed.
struct CardFixture : LoadedPanel
{
    // Built after the base class, so the card starts with its groups already listed.
    CommentViewModel card;

    explicit CardFixture(const QList<Halvane::CommentEnvelope> &comments, const QString &cardId = QStringLiteral("c1"))
        : LoadedPanel(comments), card(&panel, &list, cardId)
    {
    }

    // The state held in the panel's record, not what the card shows; the two differ until the
    // service answers.
    Halvane::CommentState listedState(const QString &id = QStringLiteral("c1")) const
    {
        return panel.groups()->group(id)->mainComment.state;
    }
};

} // namespace

class TestCommentCard : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the starting state and whether done is ticked (true) or cleared (false). It
    // then gives the service's answer, what the card shows at once and after the answer, the
    // record after the answer, the single call made, and the text printed on failure.
    void marking_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("answer"); // a state, or "fail"
        QTest::addColumn<QString>("shownAtOnce");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QString>("recordAfter");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("printed");

        QTest::newRow("tick done, service agrees") << "todo" << true << "done" << "done" << "done" << "done"
                                                   << "markCommentAs c1 done" << "";
        QTest::newRow("tick done, service says todo") << "todo" << true << "todo" << "done" << "todo" << "todo"
                                                      << "markCommentAs c1 done" << "";
        // On failure the box goes back to its starting state, the record keeps it, and an error
        // line is printed.
        QTest::newRow("tick done fails") << "todo" << true << "fail" << "done" << "todo" << "todo"
                                         << "markCommentAs c1 done" << "Error marking comment: ";
        QTest::newRow("clear done, service unmarks") << "done" << false << "unmarked" << "unmarked" << "unmarked"
                                                     << "unmarked" << "unmarkCommentAs c1 done" << "";
        QTest::newRow("clear done, service leaves todo") << "done" << false << "todo" << "unmarked" << "todo"
                                                         << "todo" << "unmarkCommentAs c1 done" << "";
        // The service keeps the state being cleared: the box and the record agree on it.
        QTest::newRow("clear done, service keeps done") << "done" << false << "done" << "unmarked" << "done"
                                                        << "done" << "unmarkCommentAs c1 done" << "";
        QTest::newRow("clear done fails") << "done" << false << "fail" << "unmarked" << "done" << "done"
                                          << "unmarkCommentAs c1 done" << "Error unmarking comment: ";
    }

    void marking()
    {
        QFETCH(QString, start);
        QFETCH(bool, tick);
        QFETCH(QString, answer);
        QFETCH(QString, shownAtOnce);
        QFETCH(QString, shownAfter);
        QFETCH(QString, recordAfter);
        QFETCH(QString, call);
        QFETCH(QString, printed);

        // Dereferenced without a check, so it must only get valid raw states; the fail rows never
        // pass "fail" here.
        const auto state = [](const QString &raw) { return *Halvane::fromRawValue<Halvane::CommentState>(raw); };
        // Reduces the two boxes to one word; done is checked first, so it wins if both are ticked.
        const auto shown = [](const CommentViewModel &vm) {
            return vm.doneChecked() ? QStringLiteral("done") : vm.todoChecked() ? QStringLiteral("todo") : QStringLiteral("unmarked");
        };

        CardFixture f({with(comment("c1"), [&](auto &c) { c.state = state(start); })});
        QCOMPARE(shown(f.card), start);
        // Either the fake service fails the mark call, or it answers with the row's state.
        if (answer == "fail")
            f.fakes.proofService.setMode(QString(), FakeProofService::Mode::Fail);
        else
            f.fakes.proofService.reportedState = state(answer);

        // The capture starts before setDone so an error line from a failed answer is caught.
        // clearCalls drops the loading calls so only the mark call is counted.
        StdoutCapture out;
        f.fakes.proofService.clearCalls();
        f.card.setDone(tick);
        QCOMPARE(shown(f.card), shownAtOnce);
        QCOMPARE(f.listedState(), state(start)); // only an answer writes the record
        QCOMPARE(f.fakes.proofService.calls().size(), 1);
        const auto &made = f.fakes.proofService.calls().first();
        QCOMPARE(made.operation + u' ' + made.arguments.join(u' '), call);

        QTRY_COMPARE(shown(f.card), shownAfter);
        QTRY_COMPARE(f.listedState(), state(recordAfter));
        if (!printed.isEmpty())
            QVERIFY2(out.linesSoFar().join(u'\n').contains(printed), qPrintable(out.linesSoFar().join(u'\n')));
    }

    void pinsAndRangesMoveThePlayhead()
    {
        // Three pins: a 3.5 s range from 10 s, one without a time, and one at 20 s. At 600 per
        // second the range starts at 6000, ends at 13.5 × 600 = 8100, and 20 s is 12000.
        CardFixture f({with(comment("c1"), [](auto &c) { c.pins = {pin(10, 3.5), pin(std::nullopt), pin(20)}; })});
        auto &moves = f.host.recording.moves;
        QVERIFY(moves.isEmpty()); // nothing moves when the card appears
        QCOMPARE(f.card.pinCounterText(), "1 / 3");
        QVERIFY(!f.card.previousPinEnabled());
        QVERIFY(f.card.showsRangePair());
        QVERIFY(!f.card.selected());

        f.card.goToRangeEnd();
        QCOMPARE(moves, QStringList{"8100/600"});
        QVERIFY(f.card.selected());
        f.card.goToRangeStart();
        QCOMPARE(moves.last(), "6000/600");

        f.card.goToRangeEnd();
        moves.clear();
        f.card.nextPin(); // a pin without a time: the counter moves, the playhead does not
        QCOMPARE(f.card.pinCounterText(), "2 / 3");
        QVERIFY(moves.isEmpty());
        QVERIFY(!f.card.showsRangePair());
        QVERIFY(!f.card.isRangeStart()); // changing the pin keeps the range state
        // From the timeless pin on to the pin at 20 s: one move to 12000/600.
        f.card.nextPin();
        QCOMPARE(moves, QStringList{"12000/600"});
        QVERIFY(!f.card.nextPinEnabled());
        f.card.nextPin(); // at the last pin: nothing
        QCOMPARE(moves.size(), 1);
        // Two steps back pass the timeless pin without a move and land on the first pin's start.
        f.card.previousPin();
        f.card.previousPin();
        QCOMPARE(moves.last(), "6000/600"); // a pin is reached at its own time
        QCOMPARE(f.card.pinCounterText(), "1 / 3");
    }

    // With no timeline, and then no host at all, the counter, range end and selection still change
    // while no move is recorded.
    void withoutTimelineStateStillChanges()
    {
        CardFixture f({with(comment("c1"), [](auto &c) { c.pins = {pin(1), pin(2, 1)}; })});
        f.host.hasTimeline = false;
        f.card.nextPin();
        f.card.goToRangeEnd();
        QCOMPARE(f.card.pinCounterText(), "2 / 2");
        QVERIFY(!f.card.isRangeStart());
        QVERIFY(f.card.selected());
        QVERIFY(f.host.recording.moves.isEmpty());

        f.fakes.hostProxy = nullptr; // outside a host altogether
        f.card.goToRangeStart();
        QVERIFY(f.card.isRangeStart());
    }

    // A tap moves to the comment's media time, so 12.5 s gives 12.5 × 600 = 7500. Selecting one
    // card unselects the others in the same panel.
    void tapSelectsAndMoves()
    {
        CardFixture f({with(comment("c1"), [](auto &c) { c.mediaTime = 12.5; }),
                       with(comment("c2"), [](auto &c) { c.mediaTime = 0; }), comment("c3")});
        CommentViewModel second(&f.panel, &f.list, QStringLiteral("c2"));
        CommentViewModel third(&f.panel, &f.list, QStringLiteral("c3"));
        auto &moves = f.host.recording.moves;

        f.card.tap();
        QVERIFY(f.card.selected());
        QCOMPARE(moves, QStringList{"7500/600"});
        f.card.tap(); // the selected card: nothing again
        QCOMPARE(moves.size(), 1);

        second.tap(); // a media time of 0 counts
        QVERIFY(second.selected());
        QVERIFY(!f.card.selected());
        QCOMPARE(moves.last(), "0/600");

        third.tap(); // no media time: selected, no move
        QVERIFY(third.selected());
        QCOMPARE(moves.size(), 2);

        f.fakes.hostProxy = nullptr;
        f.card.tap(); // no host: still selected
        QVERIFY(f.card.selected());
        QCOMPARE(moves.size(), 2);
    }

    void aChangedCommentIsNoLongerSelected()
    {
        // Once the mark is answered the card no longer counts as selected. A second tap selects it
        // again and makes a second move, to 600/600.
        CardFixture f({with(comment("c1"), [](auto &c) { c.mediaTime = 1; })});
        f.card.tap();
        QVERIFY(f.card.selected());
        f.card.setDone(true);
        QTRY_COMPARE(f.listedState(), Halvane::CommentState::done);
        // The list still holds the comment as it was when selected.
        QVERIFY(!f.card.selected());
        f.card.tap();
        QVERIFY(f.card.selected());
        QCOMPARE(f.host.recording.moves.size(), 2);
    }

    // Write-back swaps three pins for one while index 2 is selected, and the index stays at 2. The
    // card then shows no range or time and goToRangeEnd moves nothing. One step back gives index
    // 1, shown as "2 / 1".
    void shrunkenPinsDoNotFail()
    {
        CardFixture f({with(comment("c1"), [](auto &c) { c.pins = {pin(1), pin(2), pin(3, 2)}; })});
        f.card.nextPin();
        f.card.nextPin();
        QCOMPARE(f.card.selectedPinIndex(), 2);

        auto group = f.card.group();
        group.mainComment.pins = {pin(5, 1)};
        f.card.writeBack(group);
        // The write-back lands later, so the pin count is polled.
        QTRY_COMPARE(f.card.group().mainComment.pins.size(), 1);
        QVERIFY(!f.card.showsRangePair());
        QCOMPARE(f.card.pinTimeText(), QString());
        f.host.recording.moves.clear();
        f.card.goToRangeEnd();
        QVERIFY(f.host.recording.moves.isEmpty());
        f.card.previousPin(); // back within the list
        QCOMPARE(f.card.pinCounterText(), "2 / 1");
    }

    void canReplyFollowsTheProof()
    {
        CardFixture f({comment("c1")});
        QVERIFY(f.card.canReply()); // absent permission counts as allowed
        // Clearing canAddCommentReplies on the selected proof must both emit canReplyChanged and
        // turn canReply off.
        QSignalSpy spy(&f.card, &CommentViewModel::canReplyChanged);
        Halvane::Proof proof = *f.environment.selectedProofModel()->proof();
        proof.canAddCommentReplies = false;
        f.environment.selectedProofModel()->setProof(proof);
        QVERIFY(!spy.isEmpty());
        QVERIFY(!f.card.canReply());
    }
};

// Builds the application the view models need and runs each private slot, with each _data slot
// feeding its test's rows.
QTEST_MAIN(TestCommentCard)
#include "tst_commentcard.moc"
