#pragma once

// Shared by the client's tests: a main that can host web pages, a capture of the lines the client
// prints, and waiting for one script call.

#include "../Support/FrameGuard.h"
#include "../Support/StdoutCapture.h"

#include "Halvane/SDKClient.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

// The test log goes to standard error, so standard output holds only the suite's printed lines.
#define QUORVELLA_WEBENGINE_TEST_MAIN(TestClass)                                                                     \
    int main(int argc, char **argv)                                                                                  \
    {                                                                                                                \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                                  \
        QGuiApplication app(argc, argv);                                                                             \
        QStringList arguments = app.arguments();                                                                     \
        if (!arguments.contains(QStringLiteral("-o")))                                                               \
            arguments << QStringLiteral("-o") << QStringLiteral("/dev/stderr,txt");                                  \
        TestClass test;                                                                                              \
        return QTest::qExec(&test, arguments);                                                                       \
    }

// Standard output, captured from construction to destruction. The test log goes to standard error
// (see the main above), so reading the lines need not end the capture. A failing test shows what was
// caught.
class PrintedLines : private StdoutCapture
{
public:
    ~PrintedLines()
    {
        const QStringList caught = linesSoFar();
        restore();
        if (QTest::currentTestFailed())
            for (const QString &line : caught)
                std::fprintf(stderr, "   printed: %s\n", qPrintable(line));
    }

    QStringList lines() const { return linesSoFar(); }

    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : lines())
            if (line.startsWith(prefix))
                found.append(line);
        return found;
    }
};

// Runs the event loop until `done` holds; false after `timeoutMs`. Unlike QTest::qWaitFor it never
// sleeps between passes, which would hold up the web engine's work on this thread.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer heartbeat; // wakes the wait, so the deadline is seen
    heartbeat.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline bool waitUntilReady(const Halvane::SDKClient &client)
{
    return spinUntil([&] { return client.initialized(); });
}

// Runs one typed call and waits for its completion; none when it never came.
template <class T>
std::optional<Halvane::ScriptResult<T>> awaitCall(Halvane::SDKClient &client, const QString &body,
                                                  const QVariantMap &arguments = {})
{
    auto result = std::make_shared<std::optional<Halvane::ScriptResult<T>>>();
    client.executeAsyncJavaScript<T>(body, arguments, [result](Halvane::ScriptResult<T> r) { *result = std::move(r); });
    if (!spinUntil([&] { return result->has_value(); }))
        return std::nullopt;
    return *result;
}

// The text a call returned, or a description of why there was none.
inline QString awaitText(Halvane::SDKClient &client, const QString &body, const QVariantMap &arguments = {})
{
    const auto result = awaitCall<QString>(client, body, arguments);
    if (!result)
        return QStringLiteral("<no completion>");
    if (result->error)
        return QStringLiteral("<error> ") + result->error->description();
    return result->value.value_or(QStringLiteral("<nil>"));
}

// Writes `bytes` to the file `name` in `folder` and gives its path; a test that cannot even do
// that stops at once.
inline QString writeTestFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
    return file.fileName();
}
