#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace Halvane {

// Cancels one call of the service where it stands: a call waiting in the page is dropped there
// (with any text the page holds for it), a result being pulled stops, one being decoded is thrown
// away, and none of the call's callbacks runs any more. Copies share the call; a handle made by
// default belongs to no call. Cancel on the thread that made the call (the main thread); whether it
// was cancelled may be asked from any thread.
class CallHandle
{
public:
    CallHandle() = default;

    // A handle for a new call.
    static CallHandle make()
    {
        CallHandle handle;
        handle.m_state = std::make_shared<State>();
        return handle;
    }

    bool isValid() const { return bool(m_state); }
    bool isCancelled() const { return m_state && m_state->cancelled.load(std::memory_order_acquire); }

    // Idempotent; nothing for a default handle.
    void cancel() const
    {
        if (!m_state || m_state->cancelled.exchange(true, std::memory_order_acq_rel))
            return;
        // Taken out first: the action may drop the last other reference to what it captured.
        const std::function<void()> action = std::exchange(m_state->action, {});
        if (action)
            action();
    }

    // What cancelling does at the call's present stage, replacing the last; run at once when the
    // call is cancelled already. Same thread as cancel().
    void onCancel(std::function<void()> action) const
    {
        if (!m_state)
            return;
        if (isCancelled()) {
            if (action)
                action();
            return;
        }
        m_state->action = std::move(action);
    }

private:
    struct State
    {
        std::atomic_bool cancelled = false;
        std::function<void()> action;
    };
    std::shared_ptr<State> m_state;
};

} // namespace Halvane
