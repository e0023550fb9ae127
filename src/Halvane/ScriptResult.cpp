/*
 * Builds the script-call errors, each in ScriptError's domain with its code and the text stored
 * under "message", and prints a script or decoding failure as one line starting with "Error: ".
 */
#include "Halvane/ScriptResult.h"

#include "Platform/Log.h"

namespace Halvane {

Error ScriptError::javaScriptException(const QString &message)
{
    return {domain, JavaScriptException, {{QStringLiteral("message"), message}}};
}

Error ScriptError::pageUnavailable(const QString &reason)
{
    return {domain, PageUnavailable, {{QStringLiteral("message"), reason}}};
}

Error ScriptError::timedOut(const QString &reason)
{
    return {domain, TimedOut, {{QStringLiteral("message"), reason}}};
}

void detail::printScriptFailure(const Error &error)
{
    // Both printers use the error's description, so both kinds of failure print in the same form.
    Platform::printLine(QStringLiteral("Error: ") + error.description());
}

void detail::printDecodingFailure(const DecodingError &error)
{
    Platform::printLine(QStringLiteral("Error: ") + error.description());
}

} // namespace Halvane
