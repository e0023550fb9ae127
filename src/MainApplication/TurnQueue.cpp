#include "MainApplication/TurnQueue.h"

TurnQueue::~TurnQueue()
{
    delete m_turn;
}

void TurnQueue::run(Task task)
{
    if (m_closed)
        return;
    m_waiting.enqueue(std::move(task));
    startWaiting();
}

void TurnQueue::close()
{
    m_closed = true;
    m_waiting.clear();
    // At once, not later: a late deletion would leave the turn's answers a way back after the end.
    delete m_turn;
}

void TurnQueue::startWaiting()
{
    // A turn done inside run() lets the next start from this loop, not from a deeper call.
    if (m_starting)
        return;
    m_starting = true;
    while (!m_closed && !m_turn && !m_waiting.isEmpty()) {
        const Task task = m_waiting.dequeue();
        auto *turn = new QObject;
        m_turn = turn;
        task(turn, [this, turn = QPointer<QObject>(turn)] { finish(turn); });
    }
    m_starting = false;
}

void TurnQueue::finish(const QPointer<QObject> &turn)
{
    if (!turn || turn != m_turn)
        return;
    m_turn = nullptr;
    // Its `done` may be running from an answer that came back to it.
    turn->deleteLater();
    startWaiting();
}
