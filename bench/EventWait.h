#pragma once

// Waiting for an event the way an application's own loop does. QTest::qWaitFor sleeps 10 ms
// between rounds of events, so a frame due 5 ms after a keystroke would start only after that
// sleep and a benchmark would time the sleep as the frame.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace Bench {

// Runs the event loop until `done` holds, waking for every event; false once `timeoutMs` passed.
template <class Done>
bool waitUntil(Done done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer wake; // the loop wakes at the deadline even when nothing else happens
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace Bench
