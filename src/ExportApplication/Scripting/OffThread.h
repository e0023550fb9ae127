#pragma once

#include "ExportApplication/ExportLimits.h"
#include "ExportApplication/Scripting/MovieReaders.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace Scripting {

// Work on files done off the scripting model's thread, each answer taken back on that thread in one
// step, once, and never inside the call that asked for it. An answer that arrives once this object
// is gone is dropped, and nothing waits for the work: a thread held by a disk that does not answer
// holds nothing of the model.
class OffThread : public QObject
{
    Q_OBJECT

public:
    explicit OffThread(QObject *parent = nullptr);
    ~OffThread() override;

    // Runs `work` on a thread of its own; `done` gets its result here. After ExportLimits::movieWaitMs
    // without one (its disk does not answer) `done` gets none instead, and the thread counts as held
    // (MovieReaders::held()) until `work` returns.
    template <typename Result>
    void look(std::function<Result()> work, std::function<void(std::optional<Result>)> done);

    // Runs `work` in its turn among the movie readings (MovieReaders::schedule); `done` gets its
    // result here, or `refused` when the work cannot run (the program ends, no thread to be had).
    template <typename Result>
    void read(std::function<Result()> work, std::function<void(Result)> done, Result refused);

private:
    // The way back to this thread, shared with the work under way.
    struct Mailbox
    {
        std::mutex lock;
        QObject *receiver = nullptr;

        void post(std::function<void()> call)
        {
            const std::lock_guard<std::mutex> locked(lock);
            if (receiver)
                QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
        }
    };

    std::shared_ptr<Mailbox> m_mailbox;
};

template <typename Result>
void OffThread::look(std::function<Result()> work, std::function<void(std::optional<Result>)> done)
{
    enum Phase { waiting, answered, givenUp };
    const auto phase = std::make_shared<std::atomic<int>>(waiting);
    auto *deadline = new QTimer(this);
    deadline->setSingleShot(true);
    const auto answer = [deadline, done](const std::optional<Result> &result) {
        deadline->stop();
        deadline->deleteLater();
        done(result);
    };
    connect(deadline, &QTimer::timeout, this, [phase, answer] {
        MovieReaders::hold();
        int expected = waiting;
        if (!phase->compare_exchange_strong(expected, givenUp)) {
            MovieReaders::letGo(); // its answer is on its way
            return;
        }
        answer(std::nullopt);
    });
    deadline->start(ExportLimits::movieWaitMs);
    try {
        std::thread([mailbox = m_mailbox, work = std::move(work), phase, answer] {
            Result result = work();
            int expected = waiting;
            if (!phase->compare_exchange_strong(expected, answered)) {
                MovieReaders::letGo();
                return;
            }
            mailbox->post([answer, result = std::move(result)] { answer(result); });
        }).detach();
    } catch (const std::system_error &) {
        phase->store(answered);
        QMetaObject::invokeMethod(this, [answer] { answer(std::nullopt); }, Qt::QueuedConnection);
    }
}

template <typename Result>
void OffThread::read(std::function<Result()> work, std::function<void(Result)> done, Result refused)
{
    const bool scheduled = MovieReaders::schedule([mailbox = m_mailbox, work = std::move(work), done] {
        Result result = work();
        mailbox->post([done, result = std::move(result)] { done(result); });
    });
    if (!scheduled)
        QMetaObject::invokeMethod(this, [done, refused = std::move(refused)] { done(refused); }, Qt::QueuedConnection);
}

} // namespace Scripting
