#pragma once

#include <QQueue>

#include <functional>

// Runs tasks one at a time, on the main thread. A task that arrives while another runs (a
// notification delivered inside that one's modal alert) waits until it has returned.
class TurnQueue
{
public:
    void run(std::function<void()> task);
    // Drops the tasks that wait; the running one goes on.
    void clear() { m_waiting.clear(); }

private:
    QQueue<std::function<void()>> m_waiting;
    bool m_running = false;
};
