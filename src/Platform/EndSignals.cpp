/*
 * Turns the end signals into Qt signals through a socket pair. The handler writes each signal
 * number as one byte, and a notifier on the other end reads the bytes in the event loop and emits
 * received for each. The pair and the former actions are process-wide, so only the first living
 * instance takes over.
 */
#include "Platform/EndSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

namespace {

const int endSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler's only way out: it may call nothing but write() on this end.
int writeEnd = -1;
int readEnd = -1;
struct sigaction formerActions[std::size(endSignals)];

void onEndSignal(int signalNumber)
{
    // write() may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Non-blocking: with the socket full, one more byte would change nothing.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

// A handler, not SIG_IGN: a program started from here still gets the default action.
void onSignalWhileEnding(int)
{
}

} // namespace

EndSignals::EndSignals(QObject *parent) : QObject(parent)
{
    int ends[2];
    // A pair that is already open means another instance is listening, so this one, like one whose
    // socketpair() failed, stays not listening.
    if (writeEnd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readSignals);

    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts are restarted instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(endSignals); ++i)
        ::sigaction(endSignals[i], &action, &formerActions[i]);
}

EndSignals::~EndSignals()
{
    if (!m_notifier)
        return;
    if (!m_holding)
        for (size_t i = 0; i < std::size(endSignals); ++i)
            ::sigaction(endSignals[i], &formerActions[i], nullptr);
    delete m_notifier;
    ::close(readEnd);
    ::close(writeEnd);
    readEnd = writeEnd = -1;
}

void EndSignals::holdUntilExit()
{
    m_holding = true;
    struct sigaction action = {};
    action.sa_handler = onSignalWhileEnding;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : endSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

void EndSignals::readSignals()
{
    unsigned char bytes[16];
    ssize_t count;
    // Reads until the non-blocking socket is empty, so one wake-up drains every pending signal.
    while ((count = ::read(readEnd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit received(bytes[i]);
    }
}

} // namespace Platform
