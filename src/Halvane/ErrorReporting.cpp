/*
 * Starts the platform error-reporting client at most once per process, keeps the options it was
 * started with, and passes each report on at the "error" level.
 */
#include "Halvane/ErrorReporting.h"

#include "Platform/ErrorReporting.h"

#include <QCoreApplication>

namespace Halvane::ErrorReporting {

namespace {

std::optional<Options> &started()
{
    static std::optional<Options> options;
    return options;
}

} // namespace

bool start(const Options &options)
{
    // Also refuses when other code already started the platform client; startedOptions() then
    // stays empty.
    if (started() || Platform::ErrorReporting::isStarted())
        return false;
    started() = options;
    // The application's version is sent along with the caller's settings.
    Platform::ErrorReporting::start({options.dsn, options.debug, options.appHangTracking, options.tracesSampleRate,
                                     options.profilesSampleRate, QCoreApplication::applicationVersion()});
    return true;
}

std::optional<Options> startedOptions()
{
    return started();
}

void capture(const QString &message)
{
    Platform::ErrorReporting::capture(QStringLiteral("error"), message);
}

} // namespace Halvane::ErrorReporting
