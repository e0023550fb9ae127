#pragma once

#include <QObject>
#include <QPointer>
#include <QQueue>

#include <functional>

// Runs the program's turns one at a time, on the main thread. A turn may wait for answers from
// outside between its steps, with the event loop running: it lasts until it calls its `done`. A task
// that arrives meanwhile (also inside the running turn's modal alert) waits until that turn is done.
class TurnQueue
{
public:
    // `turn` stands for the running turn: it goes when the queue closes, so whatever the turn waits
    // for comes back to it only while it lives.
    using Task = std::function<void(QObject *turn, std::function<void()> done)>;

    ~TurnQueue();

    void run(Task task);

    // Ends the running turn at once (its `turn` goes), drops the tasks that wait and refuses new ones.
    void close();

private:
    void startWaiting();
    void finish(const QPointer<QObject> &turn);

    QQueue<Task> m_waiting;
    QPointer<QObject> m_turn;
    bool m_starting = false;
    bool m_closed = false;
};
