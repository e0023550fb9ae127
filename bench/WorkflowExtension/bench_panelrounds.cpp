// What the editor keeps of each opening of the panel: the stand-in editor opens the extension's
// panel, waits until it is whole and closes it, round after round over its control interface,
// first signed out (the landing page once the client is ready), then signed in (the split view
// with the service's proofs and a tile's thumbnail shown). The editor's resident memory after each
// close; the goal is on its growth from the third round to the last, the first rounds filling
// what the process makes once (fonts, the QML type data, the web engine's start). Threads and
// descriptors of the editor beside it.
// Run by hand on a private bus with a keyring (offscreen; as root with QTWEBENGINE_DISABLE_SANDBOX=1):
//     dbus-run-session -- tests/with-keyring.sh build/bench/WorkflowExtension/bench_panelrounds [rounds]

#include "BenchReport.h"

#include "Support/BusProgram.h"
#include "Support/HostControlCalls.h"
#include "Support/SuiteKeychain.h"
#include "Support/SuiteOnService.h"
#include "standins/ServiceProcess.h"

#include "Platform/HostAutomationOverDBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

constexpr int roundsBeforeGrowth = 3;
constexpr double growthGoalMiB = 10;
constexpr int panelTimeLimitMs = 60000;

// A figure of /proc/<pid>/status ("VmRSS", "Threads"), its number alone.
long statusFigure(qint64 pid, const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

qsizetype descriptors(qint64 pid)
{
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System).size();
}

struct Sample
{
    long residentKiB;
    long threads;
    qsizetype descriptors;
};

Sample sample(qint64 pid)
{
    return {statusFigure(pid, "VmRSS"), statusFigure(pid, "Threads"), descriptors(pid)};
}

// Opens and closes the panel `rounds` times, each time waiting until `whole` holds; the editor's
// figures after each close, or an empty list (with the reason in `failure`).
QList<Sample> runRounds(qint64 pid, int rounds, const std::function<bool()> &whole, QString &failure)
{
    QList<Sample> samples;
    for (int round = 1; round <= rounds; ++round) {
        if (!call<bool>(QStringLiteral("OpenPanel"))) {
            failure = QStringLiteral("round %1: the panel did not open").arg(round);
            return {};
        }
        if (!QTest::qWaitFor(whole, panelTimeLimitMs)) {
            failure = QStringLiteral("round %1: the panel was not whole within %2 s").arg(round).arg(panelTimeLimitMs / 1000);
            return {};
        }
        call(QStringLiteral("ClosePanel"));
        // A call answered after the close: the editor has handled what the close posted.
        call<bool>(QStringLiteral("HasItem"), QStringLiteral("extensionPanel"));
        samples.append(sample(pid));
    }
    return samples;
}

QString growthFigure(const QString &state)
{
    return QStringLiteral("editor's growth from round %1 to the last, %2").arg(roundsBeforeGrowth).arg(state);
}

void report(Bench::Report &report, const QString &state, const QList<Sample> &samples, const QString &failure)
{
    const QString what = growthFigure(state);
    if (samples.size() <= roundsBeforeGrowth)
        return report.unmeasured(what, failure);
    const Sample &from = samples.at(roundsBeforeGrowth - 1);
    const Sample &to = samples.last();
    const double growthMiB = double(to.residentKiB - from.residentKiB) / 1024;
    report.atMost(what, growthMiB, growthGoalMiB, "MiB",
                  QStringLiteral("%1 rounds; resident %2 MiB after round 1, %3 after round %4, %5 after round %6")
                      .arg(samples.size())
                      .arg(double(samples.first().residentKiB) / 1024, 0, 'f', 1)
                      .arg(double(from.residentKiB) / 1024, 0, 'f', 1)
                      .arg(roundsBeforeGrowth)
                      .arg(double(to.residentKiB) / 1024, 0, 'f', 1)
                      .arg(samples.size()));
    report.reference(QStringLiteral("editor's threads and descriptors, %1").arg(state),
                     QStringLiteral("after round %1: %2 threads, %3 descriptors; after round %4: %5 threads, %6 descriptors")
                         .arg(roundsBeforeGrowth)
                         .arg(from.threads)
                         .arg(from.descriptors)
                         .arg(samples.size())
                         .arg(to.threads)
                         .arg(to.descriptors));
    QStringList perRound;
    for (const Sample &s : samples)
        perRound.append(QString::number(double(s.residentKiB) / 1024, 'f', 1));
    report.reference(QStringLiteral("editor's resident MiB after each round, %1").arg(state), perRound.join(u' '));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = qMax(roundsBeforeGrowth + 1, app.arguments().value(1, QStringLiteral("50")).toInt());
    Bench::Report bench;

    const auto unmeasuredAll = [&bench](const QString &why) {
        for (const char *state : {"signed out", "signed in"})
            bench.unmeasured(growthFigure(QLatin1StringView(state)), why);
        return bench.finish();
    };
    if (!BusProgram::isOwned(QStringLiteral("org.freedesktop.secrets")))
        return unmeasuredAll(QStringLiteral("no Secret Service on this bus: run under dbus-run-session and tests/with-keyring.sh"));

    // Settings and caches of its own, so every thumbnail is fetched afresh.
    QTemporaryDir configuration, caches;
    StandinTesting::ServiceProcess service;
    if (!service.start())
        return unmeasuredAll(QStringLiteral("the stand-in service did not start: ") + service.errorString());
    pointSuiteAtService(service.url(), QStringLiteral(CONTAINER_PATH), &configuration);
    qputenv("XDG_CACHE_HOME", caches.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // BENCH_HOST_WRAPPER="heaptrack -o FILE" runs the editor under that program, to see where it keeps
    // what (the figures are then the wrapper's own, not the editor's).
    QStringList command = qEnvironmentVariable("BENCH_HOST_WRAPPER").split(u' ', Qt::SkipEmptyParts);
    const bool wrapped = !command.isEmpty();
    command << QStringLiteral(STANDIN_HOST_PATH) << QStringLiteral("--extensions") << QStringLiteral(EXTENSIONS_DIR);
    BusProgram host(command.takeFirst(), Platform::HostAutomationBus::serviceName());
    host.process().setArguments(command);
    if (!host.start(wrapped ? 120000 : 10000))
        return unmeasuredAll(QStringLiteral("the stand-in editor did not start: ") + host.output().right(2000));
    const qint64 pid = host.process().processId();

    QString failure;
    storeSuiteSession({});
    const QList<Sample> signedOut = runRounds(pid, rounds, [] {
        return call<bool>(QStringLiteral("HasItem"), QStringLiteral("loginButton"));
    }, failure);
    report(bench, QStringLiteral("signed out"), signedOut, failure);

    storeSuiteSession(service.sessionJson());
    const QList<Sample> signedIn = runRounds(pid, rounds, [] {
        return call<QString>(QStringLiteral("ItemProperty"), QStringLiteral("proof p-1001"), QStringLiteral("thumbnailShown"))
            == u"true";
    }, failure);
    report(bench, QStringLiteral("signed in"), signedIn, failure);

    if (!failure.isEmpty())
        std::fprintf(stderr, "%s\n", host.output().right(4000).toLocal8Bit().constData());
    return bench.finish();
}
