#pragma once

// Timing an action to the frame that shows its outcome, waking for every event (EventWait.h).

#include "EventWait.h"

#include <QElapsedTimer>
#include <QObject>
#include <QQuickWindow>

namespace Bench {

// Runs `action`, then the loop until the window has shown a frame in which `ready` holds; the
// milliseconds from the action's start to that frame, or -1 after `timeoutMs`.
template <class Action, class Ready>
double timeToFrame(QQuickWindow *window, Action action, Ready ready, int timeoutMs = 10'000)
{
    double ms = -1;
    QElapsedTimer clock;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (ms < 0 && ready())
            ms = double(clock.nsecsElapsed()) / 1e6;
    });
    clock.start();
    action();
    window->update(); // a frame even when the action changed nothing on screen
    waitUntil([&] { return ms >= 0; }, timeoutMs);
    QObject::disconnect(connection);
    return ms;
}

// Runs the loop until the window has shown a frame in which `ready` holds; false after `timeoutMs`.
template <class Ready>
bool frameWhere(QQuickWindow *window, Ready ready, int timeoutMs = 10'000)
{
    return timeToFrame(window, [] {}, ready, timeoutMs) >= 0;
}

} // namespace Bench
