// Speed of the client's awaited call: 1,000 sequential calls, a 20 MB string sent as an argument
// and returned as the result, and a large JSON result decoded into records through the bridge
// beside the bare decode of the same text (goal: at most 2x). Run by hand (offscreen; as root with
// QTWEBENGINE_DISABLE_SANDBOX=1); prints its figures through BenchReport.h.

#include "BenchReport.h"
#include "EventWait.h"

#include "Halvane/Extensions/JSON.h"
#include "Halvane/SDKClient.h"
#include "Support/FrameGuard.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <functional>

using namespace Halvane;

namespace {

const QString clientScript = QStringLiteral(R"JS(
window.echo = async function (value) { return value; };
window.make = async function (size) { return "x".repeat(size); };
)JS");

// Runs the event loop until `done` holds, sleeping while nothing happens as the application's
// loop does (a loop that polls would time itself); false after a minute.
bool spinUntil(const std::function<bool()> &done)
{
    return Bench::waitUntil(done, 60000);
}

// One awaited call, as a caller sees it: from the call to its completion.
std::optional<QString> call(SDKClient &client, const QString &body, const QVariantMap &arguments = {})
{
    bool finished = false;
    std::optional<QString> text;
    const FrameGuard guard;
    client.executeAsyncJavaScript<QString>(body, arguments, guard([&](ScriptResult<QString> result) {
        text = std::move(result.value);
        finished = true;
    }));
    if (!spinUntil([&] { return finished; }))
        return std::nullopt;
    return text;
}

// A record of the kind the service sends in lists: texts, numbers, a date and an optional field.
struct Item
{
    QString id;
    QString text;
    qint64 page = 0;
    double timestamp = 0;
    QDateTime createdAt;
    std::optional<QString> parentId;
    static void describe(auto &self, auto &fields)
    {
        fields("id", self.id);
        fields("text", self.text);
        fields("page", self.page);
        fields("timestamp", self.timestamp);
        fields("createdAt", self.createdAt);
        fields("parentId", self.parentId);
    }
};

QByteArray itemsJson(qsizetype count)
{
    QByteArray json = "[";
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            json += ',';
        json += QStringLiteral(R"({"id":"c-%1","text":"Comment %1 on the cut: Zoë says the colour is off","page":%2,)"
                               R"("timestamp":%3.25,"createdAt":"2024-03-05T10:20:30.456Z","parentId":null})")
                    .arg(i)
                    .arg(i % 40)
                    .arg(i * 3)
                    .toUtf8();
    }
    return json + ']';
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);

    QElapsedTimer startup;
    startup.start();
    Bench::Report report;
    SDKClient client(clientScript);
    if (!spinUntil([&] { return client.initialized(); })) {
        report.unmeasured(QStringLiteral("the bridge"), QStringLiteral("the client never became ready"));
        return report.finish();
    }
    report.reference(QStringLiteral("client ready"), QStringLiteral("%1 ms after it was made").arg(startup.elapsed()));

    constexpr int calls = 1000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i) {
        const QString expected = QString::number(i);
        if (call(client, QStringLiteral("return echo(value);"), {{QStringLiteral("value"), expected}}) != expected) {
            report.unmeasured(QStringLiteral("sequential awaited calls"), QStringLiteral("call %1 came back wrong").arg(i));
            return report.finish();
        }
    }
    const double callMs = double(timer.nsecsElapsed()) / 1e6;
    report.reference(QStringLiteral("%1 sequential awaited calls").arg(calls),
                     QStringLiteral("%1 ms, %2 ms per call").arg(callMs, 0, 'f', 0).arg(callMs / calls, 0, 'f', 3));

    constexpr qsizetype size = 20 * 1000 * 1000;
    const double megabytes = double(size) / 1e6;

    timer.restart();
    const auto made = call(client, QStringLiteral("return make(size);"), {{QStringLiteral("size"), size}});
    double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!made || made->size() != size)
        report.unmeasured(QStringLiteral("20 MB result string"), QStringLiteral("it did not come back whole"));
    else
        report.reference(QStringLiteral("20 MB result string, page to client"),
                         QStringLiteral("%1 ms, %2 MB/s").arg(ms, 0, 'f', 0).arg(megabytes / (ms / 1000), 0, 'f', 1));

    const QString big(size, u'y');
    timer.restart();
    const auto echoed = call(client, QStringLiteral("return echo(value);"), {{QStringLiteral("value"), big}});
    ms = double(timer.nsecsElapsed()) / 1e6;
    if (echoed != big)
        report.unmeasured(QStringLiteral("20 MB string round trip"), QStringLiteral("it did not come back whole"));
    else
        report.reference(QStringLiteral("20 MB string round trip, client to page and back"),
                         QStringLiteral("%1 ms, %2 MB/s (of 40 MB moved)")
                             .arg(ms, 0, 'f', 0)
                             .arg(2 * megabytes / (ms / 1000), 0, 'f', 1));

    // A large typed result: the page holds the JSON text; the call decodes it into records.
    const QByteArray json = itemsJson(150000);
    const QString ratioWhat = QStringLiteral("%1 MB JSON result decoded through the bridge against the bare decode")
                                  .arg(double(json.size()) / 1e6, 0, 'f', 1);
    if (call(client, QStringLiteral("window.big = text; return 'kept';"), {{QStringLiteral("text"), QString::fromUtf8(json)}})
        != QStringLiteral("kept")) {
        report.unmeasured(ratioWhat, QStringLiteral("the page did not keep the text"));
        return report.finish();
    }
    // The ratio of two single timings swings with whatever else runs: each side is timed a few
    // times in turn and the best of each judged.
    constexpr int ratioRounds = 3;
    double bareMs = 0;
    double typedMs = 0;
    qsizetype items = -1;
    for (int round = 0; round < ratioRounds; ++round) {
        timer.restart();
        const auto bare = JsonDecoder(DateCoding::Iso8601Full).decode<QList<Item>>(json);
        const double bareRoundMs = double(timer.nsecsElapsed()) / 1e6;
        bool finished = false;
        items = -1;
        timer.restart();
        const FrameGuard guard;
        client.executeAsyncJavaScript<QList<Item>>(QStringLiteral("return big;"), {}, guard([&](ScriptResult<QList<Item>> result) {
            items = result.value ? result.value->size() : -1;
            finished = true;
        }));
        if (!spinUntil([&] { return finished; }) || !bare || items != bare.value->size()) {
            report.unmeasured(ratioWhat, QStringLiteral("the records did not come back whole"));
            return report.finish();
        }
        const double typedRoundMs = double(timer.nsecsElapsed()) / 1e6;
        bareMs = round == 0 ? bareRoundMs : std::min(bareMs, bareRoundMs);
        typedMs = round == 0 ? typedRoundMs : std::min(typedMs, typedRoundMs);
    }
    report.atMost(ratioWhat, typedMs / bareMs, 2, "times",
                  QStringLiteral("%1 records: bare decode %2 ms, through the bridge %3 ms; best of %4 each")
                      .arg(items)
                      .arg(bareMs, 0, 'f', 0)
                      .arg(typedMs, 0, 'f', 0)
                      .arg(ratioRounds));
    return report.finish();
}
