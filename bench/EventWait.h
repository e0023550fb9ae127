#pragma once

// Waiting for an event the way an application's own loop does. QTest::qWaitFor sleeps 10 ms
// between rounds of events, so a frame due 5 ms after a keystroke would start only after that
// sleep and a benchmark would time the sleep as the frame.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace Bench {

// Runs the event loop until `done` holds, waking for every event; false once `timeoutMs` passed.
// What was let go (deleteLater) goes too, as when an application's own loop gets back to itself:
// a benchmark acts from main(), outside any loop, and processEvents() alone never deletes what
// such an action let go, so views it dropped would go on following their models.
template <class Done>
bool waitUntil(Done done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer wake; // the loop wakes at the deadline even when nothing else happens
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace Bench
