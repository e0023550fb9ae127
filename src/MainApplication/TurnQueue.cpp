#include "MainApplication/TurnQueue.h"

void TurnQueue::run(std::function<void()> task)
{
    m_waiting.enqueue(std::move(task));
    if (m_running)
        return;
    m_running = true;
    while (!m_waiting.isEmpty())
        m_waiting.dequeue()();
    m_running = false;
}
