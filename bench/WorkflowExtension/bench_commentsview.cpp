// The real comments panel (CommentsPanelView) in a window, offscreen, on the fake service at 1,000
// and 5,000 comments (see BenchComments.h), listed under To-do as a proof first shows:
// - from the service's answer to the first frame with cards;
// - a keystroke in the search field to its frame, typing a term and deleting it again;
// - scrolling the list from its first card to its last, a third of the view at a time: the worst
//   frame;
// - memory: what the process grows by from the answer to the first frame with cards, and after
//   the scroll, per 1,000 comments; and the objects one card makes.
// Run by hand; the figures go to standard error, the panel's own lines to standard output:
//     bench_commentsview > /dev/null

#include "BenchComments.h"
#include "BenchReport.h"
#include "EventWait.h"
#include "FrameWait.h"
#include "QuickItems.h"
#include "QuickSetup.h"

#include "WorkflowExtension/Components/Comments/CommentsPanelViewModel.h"
#include "WorkflowExtension/Controllers/Environment.h"
#include "WorkflowExtension/Models/SelectedProofModel.h"

#include "Support/FakeServices.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>

using namespace Halvane;
using Bench::Report;
using Bench::Samples;
using Bench::findItem;

namespace {

// Resident memory of this process, in KiB.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// The cards that exist now (dropped ones are gone once deferred deletes have run).
QList<QQuickItem *> liveCards(QQuickItem *list)
{
    QList<QQuickItem *> cards;
    if (!list)
        return cards;
    auto *content = qvariant_cast<QQuickItem *>(list->property("contentItem"));
    for (QQuickItem *item : (content ? content : list)->childItems())
        if (item->objectName().startsWith(u"commentCard_"))
            cards.append(item);
    return cards;
}

// The objects a card makes: its items, handlers, loaders and their insides.
qsizetype objectsOf(QQuickItem *card)
{
    return card->findChildren<QObject *>().size() + 1;
}

struct Figures
{
    long viewGrowthKiB = 0;
    long scrolledGrowthKiB = 0;
    qsizetype cardsAtFirstFrame = 0;
};

Figures run(Report &report, int total)
{
    Figures figures;
    const QString size = QLocale(QLocale::English).toString(total) + QStringLiteral(" comments");
    FakeServices fakes;
    BenchComments::serveComments(fakes.proofService, total);
    const Proof proof = fakes.proofService.proofs.first();
    Environment environment(fakes.services);
    CommentsPanelViewModel panel(environment);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quorvella.Extension\n"
                      "Window { id: w; width: 420; height: 900; visible: true; color: Theme.backgroundDarkest\n"
                      "  required property CommentsPanelViewModel panel\n"
                      "  CommentsPanelView { anchors.fill: parent; viewModel: w.panel } }",
                      QUrl::fromLocalFile(QStringLiteral("/bench/commentsview.qml")));
    if (!component.isReady()) {
        report.unmeasured(size, component.errorString());
        return figures;
    }
    std::unique_ptr<QObject> root(component.createWithInitialProperties({{"panel", QVariant::fromValue(&panel)}}));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window || !Bench::waitUntil([&] { return window->isExposed(); }, 5000)) {
        report.unmeasured(size, QStringLiteral("the window did not show"));
        return figures;
    }

    // Loading on screen, then the answer.
    if (Bench::timeToFrame(
            window, [&] { environment.selectedProofModel()->setProof(proof); },
            [&] { return findItem(window->contentItem(), QStringLiteral("loadingText")) != nullptr; })
        < 0) {
        report.unmeasured(size, QStringLiteral("the panel did not show that it loads"));
        return figures;
    }
    const long beforeAnswer = residentKiB();
    QQuickItem *list = nullptr;
    double returned = -1;
    const double firstFrame = Bench::timeToFrame(
        window,
        [&] {
            QElapsedTimer clock;
            clock.start();
            fakes.proofService.releaseHeld(QStringLiteral("loadProofComments"));
            returned = double(clock.nsecsElapsed()) / 1e6;
        },
        [&] {
            list = findItem(window->contentItem(), QStringLiteral("commentCards"));
            return !liveCards(list).isEmpty();
        },
        60'000);
    if (firstFrame < 0) {
        report.unmeasured(QStringLiteral("first frame with cards, %1").arg(size), QStringLiteral("none within 60 s"));
        return figures;
    }
    report.atMost(QStringLiteral("service's answer to the first frame with cards, %1").arg(size), firstFrame, 150, "ms",
                  QStringLiteral("the answer handled in %1 ms, %2 cards listed, %3 built")
                      .arg(returned, 0, 'f', 1)
                      .arg(panel.groups()->rowCount())
                      .arg(liveCards(list).size()));
    figures.cardsAtFirstFrame = liveCards(list).size();
    // The engine has no incubation controller, as in the editor's panel: the view builds its
    // buffer's cards in the frame that shows the list, and nothing more while it rests.
    figures.viewGrowthKiB = residentKiB() - beforeAnswer;
    const QList<QQuickItem *> cards = liveCards(list);
    qsizetype objects = 0;
    for (QQuickItem *card : cards)
        objects += objectsOf(card);
    report.reference(QStringLiteral("objects per card, %1").arg(size),
                     QStringLiteral("%1 on average over the %2 cards built")
                         .arg(cards.isEmpty() ? 0.0 : double(objects) / double(cards.size()), 0, 'f', 0)
                         .arg(cards.size()));

    // A search typed and deleted again, a keystroke at a time.
    auto *search = findItem(window->contentItem(), QStringLiteral("commentSearch"));
    if (!search) {
        report.unmeasured(QStringLiteral("search keystrokes, %1").arg(size), QStringLiteral("no search field"));
        return figures;
    }
    search->forceActiveFocus();
    Samples keys;
    const QString term = QStringLiteral("colour here");
    for (int round = 0; round < 3; ++round) {
        for (const QChar c : term)
            keys.add(Bench::timeToFrame(window, [&] { QTest::keyClick(window, c.toLatin1()); }, [] { return true; }));
        for (qsizetype i = 0; i < term.size(); ++i)
            keys.add(Bench::timeToFrame(window, [&] { QTest::keyClick(window, Qt::Key_Backspace); }, [] { return true; }));
    }
    report.samplesAtMost(QStringLiteral("search keystroke to its frame, %1").arg(size), keys, Report::Statistic::P95,
                         16.7);

    // The list from its first card to its last, a third of the view per frame.
    list = findItem(window->contentItem(), QStringLiteral("commentCards"));
    Samples scroll;
    qsizetype mostCards = 0;
    const qreal step = list->height() / 3;
    for (int frames = 0; frames < 100'000 && !list->property("atYEnd").toBool(); ++frames) {
        const qreal y = list->property("contentY").toReal() + step;
        scroll.add(Bench::timeToFrame(window, [&] { list->setProperty("contentY", y); }, [] { return true; }));
        mostCards = std::max(mostCards, liveCards(list).size());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    report.samplesAtMost(QStringLiteral("scrolling first card to last, worst frame, %1").arg(size), scroll,
                         Report::Statistic::Max, 33);
    figures.scrolledGrowthKiB = residentKiB() - beforeAnswer;
    report.reference(QStringLiteral("memory, %1").arg(size),
                     QStringLiteral("%1 KiB from the answer to the first screen (%2 KiB per 1,000 comments), %3 KiB "
                                    "after scrolling to the last card; at most %4 cards built at once while scrolling")
                         .arg(figures.viewGrowthKiB)
                         .arg(double(figures.viewGrowthKiB) * 1000.0 / total, 0, 'f', 0)
                         .arg(figures.scrolledGrowthKiB)
                         .arg(mostCards));
    return figures;
}

// Each size runs in a child process of its own, so one size's freed memory does not hide the
// next one's growth; the child writes its figures into `out`.
int runChild(int argc, char **argv, int total, int out)
{
    Bench::quickSetup();
    // Freed memory stays with the process, as in a panel that has run for a while.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 26);
    QGuiApplication app(argc, argv);
    Report report(stderr);
    const Figures figures = run(report, total);
    const int code = report.finish();
    const bool written = write(out, &figures, sizeof figures) == ssize_t(sizeof figures);
    return written ? code : 2;
}

} // namespace

int main(int argc, char **argv)
{
    Report report(stderr);
    QList<Figures> figures;
    int worst = 0;
    for (const int total : {1000, 5000}) {
        int channel[2];
        if (pipe(channel) != 0)
            return 2;
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            _exit(runChild(argc, argv, total, channel[1]));
        }
        close(channel[1]);
        Figures got;
        const bool read = child > 0 && ::read(channel[0], &got, sizeof got) == ssize_t(sizeof got);
        close(channel[0]);
        int status = 2;
        if (child > 0)
            waitpid(child, &status, 0);
        worst = std::max(worst, WIFEXITED(status) ? WEXITSTATUS(status) : 2);
        if (!read)
            report.unmeasured(QStringLiteral("%1 comments").arg(total), QStringLiteral("the run ended without figures"));
        figures.append(got);
    }
    // What the view takes grows with the cards it builds, not with the comments: five times the
    // comments may not take more than twice the memory (the records themselves grow in proportion).
    if (figures.size() == 2 && figures[0].viewGrowthKiB > 0)
        report.atMost(QStringLiteral("memory to the first screen, 5,000 against 1,000 comments"),
                      double(figures[1].viewGrowthKiB) / double(figures[0].viewGrowthKiB), 2.0, "times",
                      QStringLiteral("%1 KiB against %2 KiB").arg(figures[1].viewGrowthKiB).arg(figures[0].viewGrowthKiB));
    const int own = report.finish();
    if (worst != 0)
        std::fprintf(stderr, "a run above missed a goal or could not measure one\n");
    return std::max(worst, own);
}
