#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The process's error-reporting client: once started, reports are posted as JSON to the configured
// endpoint (the stand-in service records them). A report carries the program, its release, the
// level and a message; never a token, key or session JSON. Main thread only.
namespace Platform::ErrorReporting {

// A setting left empty is not set at all (and the "session" report does not name it).
struct Options
{
    QUrl dsn; // the endpoint
    bool debug = false;
    std::optional<bool> enableAppHangTracking;
    std::optional<double> tracesSampleRate;
    std::optional<double> profilesSampleRate;
    QString release;

    friend bool operator==(const Options &, const Options &) = default;
};

// Starts reporting with these options and posts a "session" report; later calls are ignored. From
// then on critical messages of the process are reported too.
void start(const Options &options);
bool isStarted();

// Posts one report (level "error", "warning", ...) when reporting has started.
void capture(const QString &level, const QString &message);

} // namespace Platform::ErrorReporting
