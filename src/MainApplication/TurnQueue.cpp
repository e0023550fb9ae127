#include "MainApplication/TurnQueue.h"

void TurnQueue::run(std::function<void()> task)
{
    if (m_closed)
        return;
    m_waiting.enqueue(std::move(task));
    if (m_running)
        return;
    m_running = true;
    while (!m_waiting.isEmpty())
        m_waiting.dequeue()();
    m_running = false;
    if (m_afterLast)
        std::exchange(m_afterLast, {})();
}

void TurnQueue::close(std::function<void()> then)
{
    if (std::exchange(m_closed, true))
        return;
    m_waiting.clear();
    if (m_running)
        m_afterLast = std::move(then);
    else
        then();
}
