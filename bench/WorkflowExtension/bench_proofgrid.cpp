// The proof grid offscreen on 2,000 proofs (1,000 in the shown folder): time from the lists'
// arrival to the first frame with tiles, memory per 1,000 tiles, and how many tiles exist at most
// while the whole grid is scrolled through, against what is visible plus the cache buffer.
// Run by hand (offscreen by default); the figures go to standard error, the grid's own lines to
// standard output:
//     bench_proofgrid > /dev/null

#include "BenchReport.h"
#include "EventWait.h"
#include "FrameWait.h"
#include "QuickItems.h"
#include "QuickSetup.h"

#include "WorkflowExtension/Components/Dashboard/DashboardViewModel.h"
#include "WorkflowExtension/Components/Dashboard/ProofsModel.h"
#include "WorkflowExtension/Controllers/Environment.h"

#include "Support/FakeServices.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>

using Halvane::Proof;
using Bench::findItem;

namespace {

void makeProofs(FakeProofService &service)
{
    service.proofs.clear();
    service.folders.clear();
    const char *folders[3] = {"inbox", "outbox", "sent"};
    const int sizes[3] = {1000, 600, 400};
    int n = 0;
    for (int folder = 0; folder < 3; ++folder)
        for (int i = 0; i < sizes[folder]; ++i, ++n) {
            Proof p;
            p.id = QStringLiteral("proof-%1").arg(n);
            p.name = QStringLiteral("Spring campaign spot %1, final grade").arg(n);
            p.status = QList<int>{0, 10, 30, 50, 60, 70}.at(n % 6);
            p.commentCount = n % 7;
            p.fileCategory = QStringLiteral("video");
            p.fileId = QStringLiteral("file-%1").arg(n);
            p.canDownload = true;
            service.proofs.append(p);
            service.folders[QLatin1StringView(folders[folder])].append(p.id);
        }
}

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

// The tiles that exist now (released ones are gone once deferred deletes have run).
QList<QQuickItem *> liveTiles(QQuickItem *grid)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *content = qvariant_cast<QQuickItem *>(grid->property("contentItem"));
    QList<QQuickItem *> tiles;
    for (QQuickItem *item : content->childItems())
        if (item->property("proofId").isValid() && item->isVisible())
            tiles.append(item);
    return tiles;
}

// Every tile built shows its thumbnail, faded in.
bool thumbnailsShown(QQuickItem *grid)
{
    const QList<QQuickItem *> tiles = liveTiles(grid);
    return std::all_of(tiles.cbegin(), tiles.cend(), [](QQuickItem *tile) {
        const QQuickItem *thumbnail = findItem(tile, QStringLiteral("thumbnail"));
        return tile->property("thumbnailShown").toBool() && thumbnail && thumbnail->opacity() == 1;
    });
}

} // namespace

int main(int argc, char **argv)
{
    Bench::quickSetup();
    QGuiApplication app(argc, argv);

    FakeServices fakes;
    makeProofs(fakes.proofService);
    // Every thumbnail is in the caches folder already, as after the first visit.
    QImage thumbnail(320, 180, QImage::Format_RGB32);
    thumbnail.fill(QColor(0x30, 0x60, 0x90));
    for (const Proof &proof : fakes.proofService.proofs)
        thumbnail.save(QDir(fakes.caches.path()).filePath(*proof.fileId + QStringLiteral(".png")), "PNG");
    Environment environment(fakes.services);
    DashboardViewModel dashboard(environment);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quorvella.Extension\n"
                      "Window { id: w; width: 1000; height: 800; visible: true; color: Theme.backgroundDarkest\n"
                      "  required property Environment environment\n  required property DashboardViewModel dashboard\n"
                      "  InboxView { anchors.fill: parent; environment: w.environment; dashboard: w.dashboard } }",
                      QUrl::fromLocalFile(QStringLiteral("/bench/proofgrid.qml")));
    if (!component.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }

    // The lists arrive when the fake answers; the clock starts then.
    QElapsedTimer clock;
    QObject::connect(dashboard.proofsModel(), &ProofsModel::proofsListsChanged, [&] { clock.start(); });
    const long before = residentKiB();
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{"environment", QVariant::fromValue(&environment)}, {"dashboard", QVariant::fromValue(&dashboard)}}));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QQuickItem *grid = findItem(window->contentItem(), QStringLiteral("proofList"));
    double firstFrameMs = -1;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (firstFrameMs < 0 && clock.isValid() && !liveTiles(grid).isEmpty())
            firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
    });
    Bench::Report report(stderr);
    if (!Bench::waitUntil([&] { return firstFrameMs >= 0; }, 10'000)) {
        report.unmeasured(QStringLiteral("first frame with tiles"), QStringLiteral("no frame with tiles within 10 s"));
        return report.finish();
    }
    if (!Bench::frameWhere(window, [&] { return thumbnailsShown(grid); })) {
        report.unmeasured(QStringLiteral("memory"), QStringLiteral("the first screen's thumbnails did not show within 10 s"));
        return report.finish();
    }
    const qsizetype shown = liveTiles(grid).size();
    const long withFirstScreen = residentKiB();
    report.atMost(QStringLiteral("first frame with tiles, after the lists arrived"), firstFrameMs, 200, "ms",
                  QStringLiteral("%1 tiles built").arg(shown));

    // Scrolling through the whole grid with the view's own cache buffer.
    const double cellHeight = grid->property("cellHeight").toDouble();
    const int columns = grid->property("columns").toInt();
    const double contentHeight = grid->property("contentHeight").toDouble();
    const int cacheBuffer = grid->property("cacheBuffer").toInt();
    qsizetype most = 0;
    for (double y = 0; y <= contentHeight - grid->height(); y += grid->height() / 3) {
        // The view refills its buffer in the frame (its engine incubates nothing later, as in the editor).
        if (Bench::timeToFrame(window, [&] { grid->setProperty("contentY", y); }, [] { return true; }) < 0) {
            report.unmeasured(QStringLiteral("tiles at once while scrolling"), QStringLiteral("no frame within 10 s"));
            return report.finish();
        }
        most = std::max(most, liveTiles(grid).size());
    }
    const int bound = int(std::ceil((grid->height() + 2 * cacheBuffer) / cellHeight) + 1) * columns;
    report.reference(QStringLiteral("tiles at once while scrolling %1 points").arg(contentHeight, 0, 'f', 0),
                     QStringLiteral("at most %1; the visible rows plus the cache buffer (%2 points each side) hold "
                                    "%3 (%4 columns)")
                         .arg(most).arg(cacheBuffer).arg(bound).arg(columns));

    // Memory: a cache buffer that holds the whole folder builds every tile.
    grid->setProperty("contentY", 0);
    grid->setProperty("cacheBuffer", 1'000'000);
    if (!QTest::qWaitFor([&] { return liveTiles(grid).size() >= 1000; }, 20'000)) {
        report.unmeasured(QStringLiteral("memory per 1,000 tiles"), QStringLiteral("fewer than 1000 tiles built within 20 s"));
        return report.finish();
    }
    if (!Bench::frameWhere(window, [&] { return thumbnailsShown(grid); }, 60'000)) {
        report.unmeasured(QStringLiteral("memory per 1,000 tiles"), QStringLiteral("the thumbnails did not show within 60 s"));
        return report.finish();
    }
    const qsizetype all = liveTiles(grid).size();
    const long withAll = residentKiB();
    report.reference(QStringLiteral("memory"),
                     QStringLiteral("%1 KiB before the grid, %2 KiB with the first screen; %3 tiles: %4 KiB per 1,000 tiles")
                         .arg(before).arg(withFirstScreen).arg(all)
                         .arg(all > shown ? double(withAll - withFirstScreen) * 1000.0 / double(all - shown) : 0.0, 0, 'f', 0));
    return report.finish();
}
