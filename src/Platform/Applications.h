#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDBusConnection;
class QObject;

// The suite's programs by bundle identifier. A program that runs owns the session-bus name equal to
// its bundle identifier; a launch starts the installed program and waits for that name.
namespace Platform::Applications {

// Whether a program owns `bundleIdentifier` on the session bus.
bool isRunning(const QString &bundleIdentifier);

// The installed program of the suite (or the editor) with `bundleIdentifier`, or an empty text when
// there is none. Programs are looked for in QUORVELLA_APPLICATION_PATH (folders separated by ':'),
// beside the running program, then on PATH.
QString urlForApplication(const QString &bundleIdentifier);

// The suite's helper program `name`, one that a program of the suite starts itself (the movie
// reader), or an empty text when there is none. Looked for in QUORVELLA_APPLICATION_PATH, then
// beside the running program; never on PATH.
QString helperProgram(const QString &name);

// Called once, from the event loop: no value when the program runs and owns its name, else the error's
// description.
using OpenCompletion = std::function<void(const std::optional<QString> &error)>;

// Starts the program at `programPath` on its own and waits at most `timeLimitMs` for it to own
// `bundleIdentifier`.
void openApplication(const QString &programPath, const QString &bundleIdentifier, OpenCompletion completion,
                     int timeLimitMs = 10000);

// Starts the installed program of `bundleIdentifier` unless a program owns that name on `bus`, and
// waits at most `timeLimitMs` for it to own it, without holding the event loop. Then calls `completion`
// unless `context` has gone: no value once it runs, else the error's description.
void launch(const QDBusConnection &bus, const QString &bundleIdentifier, QObject *context, OpenCompletion completion,
            int timeLimitMs);

// The program that owns `bundleIdentifier` on `bus` has just been asked to end, by a notification this
// process posted there: afterEndingOwner() no longer takes it for one that listens.
void endRequested(const QDBusConnection &bus, const QString &bundleIdentifier);

// Calls `completion` once no program that this process asked to end owns `bundleIdentifier` on the
// session bus any more: at once (inside the call) when none was asked, else from the event loop once
// that owner has let the name go, or with the error's description after `timeLimitMs`.
void afterEndingOwner(const QString &bundleIdentifier, OpenCompletion completion, int timeLimitMs = 10000);

} // namespace Platform::Applications
