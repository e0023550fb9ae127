#pragma once

#include <QQueue>

#include <functional>

// Runs tasks one at a time, on the main thread. A task that arrives while another runs (a
// notification delivered inside that one's modal alert) waits until it has returned.
class TurnQueue
{
public:
    void run(std::function<void()> task);

    // Drops the tasks that wait and refuses new ones, then calls `then`: at once when no task runs,
    // else when the running one has returned. Only the first close counts.
    void close(std::function<void()> then);

private:
    QQueue<std::function<void()>> m_waiting;
    std::function<void()> m_afterLast;
    bool m_running = false;
    bool m_closed = false;
};
