/*
 * Ties one service call to a PendingCall that ends it once, with an optional deadline timer owned
 * by a context object. endingFailure, progressing and cancelling wrap the caller's failure,
 * progress and cancel handle. A failure or a cancel ends the call, and each progress report
 * restarts the deadline. start() only creates the timer; armDeadline() or progress() must start
 * it. After the call has ended, or once its context is gone, later failures, progress reports and
 * timeouts reach nobody.
 */
#include "Halvane/ProofService.h"

#include "Platform/Log.h"

#include <QTimer>

namespace Halvane {

Error ProofService::deadlineError()
{
    // Domain "ProofService", code 2. The message sits in userInfo under "message", where the
    // timeout reads it back for printing.
    return {QStringLiteral("ProofService"), 2,
            {{QStringLiteral("message"), QStringLiteral("The service did not answer in time")}}};
}

void ProofService::onInitializedChanged(QObject *context, std::function<void(bool initialized)> receiver)
{
    // Qt drops the connection when context is destroyed, so the receiver never runs after it.
    connect(this, &ProofService::initializedChanged, context, std::move(receiver));
}

std::shared_ptr<ProofService::PendingCall> ProofService::PendingCall::start(QObject *context, int deadlineMs,
                                                                            Failure onDeadline)
{
    auto call = std::make_shared<PendingCall>();
    call->m_context = context;
    call->m_onDeadline = std::move(onDeadline);
    // Without a context or a positive deadline there is no timer, so only a failure or a cancel
    // ends the call.
    if (context && deadlineMs > 0) {
        // Owned by the context: a context that goes away takes its deadline with it.
        auto *timer = new QTimer(context);
        timer->setSingleShot(true);
        timer->setInterval(deadlineMs);
        // The timer keeps the call: a service that dropped every callback still ends it. The timer
        // goes with the call's end or with the context.
        QObject::connect(timer, &QTimer::timeout, timer, [pending = call] {
            // A timeout after the call ended by failure or cancel is ignored.
            if (pending->m_ended)
                return;
            Platform::printLine(QStringLiteral("Error: ") + deadlineError().userInfo.value("message").toString());
            const Failure onDeadline = pending->m_onDeadline;
            // end() is false when the context is gone, so onDeadline is skipped then.
            if (pending->end() && onDeadline)
                onDeadline(deadlineError());
        });
        call->m_timer = timer;
    }
    return call;
}

bool ProofService::PendingCall::end()
{
    if (m_ended)
        return false;
    m_ended = true;
    if (m_timer)
        m_timer->deleteLater();
    // True only for the first end and only while the context lives; the wrappers deliver on that
    // alone.
    return !m_context.isNull();
}

bool ProofService::PendingCall::progress()
{
    if (m_ended || m_context.isNull())
        return false;
    armDeadline();
    return true;
}

void ProofService::PendingCall::armDeadline()
{
    // QTimer::start restarts a running timer, so each report pushes the deadline out by the full
    // interval.
    if (m_timer && !m_ended)
        m_timer->start();
}

ProofService::Failure ProofService::endingFailure(const std::shared_ptr<PendingCall> &call, Failure failure)
{
    return [call, failure = std::move(failure)](const Error &error) {
        // Only the first failure, before any deadline or cancel, reaches the caller.
        if (call->end() && failure)
            failure(error);
    };
}

ProofService::ProgressHandler ProofService::progressing(const std::shared_ptr<PendingCall> &call,
                                                        ProgressHandler progress)
{
    return [call, progress = std::move(progress)](double percent) {
        if (call->progress() && progress)
            progress(percent);
    };
}

CallHandle ProofService::cancelling(const std::shared_ptr<PendingCall> &call, CallHandle underlying)
{
    const CallHandle handle = CallHandle::make();
    handle.onCancel([call, underlying] {
        // The call ends first, so no deadline or failure that arrives later reaches the caller.
        call->end();
        underlying.cancel();
    });
    return handle;
}

} // namespace Halvane
