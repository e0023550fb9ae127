// Speed of the client's awaited call: 1,000 sequential calls, and a 20 MB string sent as an
// argument and returned as the result. Run by hand (offscreen; as root with
// QTWEBENGINE_DISABLE_SANDBOX=1); prints its figures.

#include "Halvane/SDKClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

using namespace Halvane;

namespace {

const QString clientScript = QStringLiteral(R"JS(
window.echo = async function (value) { return value; };
window.make = async function (size) { return "x".repeat(size); };
)JS");

// Runs the event loop until `done` holds; false after a minute.
bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// One awaited call, as a caller sees it: from the call to its completion.
std::optional<QString> call(SDKClient &client, const QString &body, const QVariantMap &arguments = {})
{
    bool finished = false;
    std::optional<QString> text;
    client.executeAsyncJavaScript<QString>(body, arguments, [&](ScriptResult<QString> result) {
        text = std::move(result.value);
        finished = true;
    });
    if (!spinUntil([&] { return finished; }))
        return std::nullopt;
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);

    QElapsedTimer startup;
    startup.start();
    SDKClient client(clientScript);
    if (!spinUntil([&] { return client.initialized(); })) {
        std::fprintf(stderr, "the client never became ready\n");
        return 1;
    }
    std::printf("ready after %lld ms\n", static_cast<long long>(startup.elapsed()));

    constexpr int calls = 1000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i) {
        const QString expected = QString::number(i);
        if (call(client, QStringLiteral("return echo(value);"), {{QStringLiteral("value"), expected}}) != expected) {
            std::fprintf(stderr, "call %d came back wrong\n", i);
            return 1;
        }
    }
    const double callMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%d sequential awaited calls: %.0f ms, %.3f ms per call\n", calls, callMs, callMs / calls);

    constexpr qsizetype size = 20 * 1000 * 1000;
    const double megabytes = double(size) / 1e6;

    timer.restart();
    const auto made = call(client, QStringLiteral("return make(size);"), {{QStringLiteral("size"), size}});
    double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!made || made->size() != size)
        return 1;
    std::printf("20 MB result string, page to client: %.0f ms, %.1f MB/s\n", ms, megabytes / (ms / 1000));

    const QString big(size, u'y');
    timer.restart();
    const auto echoed = call(client, QStringLiteral("return echo(value);"), {{QStringLiteral("value"), big}});
    ms = double(timer.nsecsElapsed()) / 1e6;
    if (echoed != big)
        return 1;
    std::printf("20 MB string round trip, client to page and back: %.0f ms, %.1f MB/s (of 40 MB moved)\n", ms,
                2 * megabytes / (ms / 1000));
    return 0;
}
