#pragma once

#include <QtGlobal>

#include <memory>
#include <utility>

// Callbacks that write a test's locals, handed to something that may outlive the test's frame (a
// client, a page, a service, the bus): when a wait gives up and the test returns, a late call
// must find nothing to write. Declare the guard after the locals its callbacks write, so that it
// goes before them.
class FrameGuard
{
public:
    FrameGuard() = default;
    ~FrameGuard() { *m_alive = false; }
    Q_DISABLE_COPY_MOVE(FrameGuard)

    // `callback`, doing nothing once this guard is gone.
    template <class Callback>
    auto operator()(Callback callback) const
    {
        return [alive = m_alive, callback = std::move(callback)](auto &&...arguments) mutable {
            if (*alive)
                callback(std::forward<decltype(arguments)>(arguments)...);
        };
    }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
