#pragma once

#include <QObject>

class QSocketNotifier;

namespace Platform {

// The signals that ask a program to end (SIGTERM from a desktop's logout or a service manager,
// SIGINT from a terminal, SIGHUP from a closed terminal or session), heard in the event loop: while
// an instance lives, they no longer end the process at once but emit `received` on the thread that
// made it. One instance per process; the former actions come back when it goes, unless the
// program's end has begun (holdUntilExit).
class EndSignals : public QObject
{
    Q_OBJECT

public:
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;

    // False when the signals could not be taken over: they then end the process as before.
    bool isListening() const { return m_notifier != nullptr; }

    // The program is ending (its last jobs may still take a few seconds): from now until the
    // process exits, these signals change nothing, also once the instance has gone. Programs the
    // process starts later get the default actions.
    void holdUntilExit();

signals:
    void received(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
    bool m_holding = false;
};

} // namespace Platform
