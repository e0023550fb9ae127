#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The process's error-reporting client, as Halvane's programs start it: Platform::ErrorReporting
// with these settings (an empty one is not set). Reports never carry a token, a key or session
// JSON; callers pass only their own texts.
namespace Halvane::ErrorReporting {

struct Options
{
    QUrl dsn;                        // where reports go
    bool debug = false;              // print the client's own diagnostics
    std::optional<bool> appHangTracking;
    std::optional<double> tracesSampleRate;
    std::optional<double> profilesSampleRate;
};

// The first call starts the client and returns true; later calls change nothing and return false.
bool start(const Options &options);
// The options the client was started with; none before start().
std::optional<Options> startedOptions();
// Sends one report in the background; nothing before start(). Main thread only.
void capture(const QString &message);

} // namespace Halvane::ErrorReporting
