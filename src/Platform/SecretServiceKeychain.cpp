#include "Platform/SecretServiceKeychain.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <optional>

namespace Platform {

namespace {

// The process's serial queue of keychain jobs. qtkeychain starts its jobs from one executor
// bound to the thread that used it first, so every job of the process goes through this thread.
class KeychainQueue
{
public:
    using Done = std::function<void()>;
    using Step = std::function<void(Done done)>; // runs on the keychain thread, calls done at its end

    static KeychainQueue &instance()
    {
        static KeychainQueue *queue = [] {
            auto *created = new KeychainQueue;
            qAddPostRoutine([] { shutDown(); });
            return created;
        }();
        return *queue;
    }

    // False once the queue has shut down with the application object.
    bool post(Step step)
    {
        if (!m_context)
            return false;
        return QMetaObject::invokeMethod(m_context, [this, step = std::move(step)]() mutable {
            m_steps.push_back(std::move(step));
            startNext();
        }, Qt::QueuedConnection);
    }

    // Runs `job` on the keychain thread after everything posted before and waits for its result,
    // at most `limit` when one is given; `unavailable` when the queue has shut down, none when the
    // limit passed. A job given up on still runs in its turn, before anything posted after it, and
    // its result goes nowhere: the job, not this frame, holds what it delivers into.
    template <class Result>
    std::optional<Result> await(std::function<void(std::function<void(Result)> deliver)> job, Result unavailable,
                                std::optional<std::chrono::milliseconds> limit = std::nullopt)
    {
        Q_ASSERT(QThread::currentThread() != &m_thread);
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> future = promise->get_future();
        const bool posted = post([promise, job = std::move(job)](Done done) {
            job([promise, done](Result result) {
                promise->set_value(std::move(result));
                done();
            });
        });
        if (!posted)
            return unavailable;
        if (limit && future.wait_for(*limit) != std::future_status::ready)
            return std::nullopt;
        return future.get();
    }

    void drain()
    {
        await<bool>([](auto deliver) { deliver(true); }, false);
    }

private:
    KeychainQueue()
    {
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.setObjectName(QStringLiteral("keychain"));
        m_thread.start();
    }

    static void shutDown()
    {
        KeychainQueue &queue = instance();
        queue.drain();
        QObject *context = std::exchange(queue.m_context, nullptr);
        QMetaObject::invokeMethod(context, [context] {
            delete context;
            QThread::currentThread()->quit();
        }, Qt::QueuedConnection);
        queue.m_thread.wait();
    }

    void startNext()
    {
        if (m_running || m_steps.empty())
            return;
        m_running = true;
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step([this] {
            m_running = false;
            startNext();
        });
    }

    QThread m_thread;
    QObject *m_context = nullptr;
    std::deque<Step> m_steps; // keychain thread only
    bool m_running = false;   // keychain thread only
};

// Starts a configured job on the keychain thread and hands it to `finished` when it ends.
template <class Job>
void runJob(const QString &service, const QString &key, std::function<void(Job *)> configure,
            std::function<void(Job *)> finished)
{
    auto *job = new Job(service);
    job->setKey(key);
    job->setInsecureFallback(false);
    if (configure)
        configure(job);
    QObject::connect(job, &QKeychain::Job::finished, job, [job, finished = std::move(finished)] { finished(job); });
    job->start();
}

void printFailure(const QKeychain::Job *job)
{
    printLine(QStringLiteral("Error: ") + job->errorString());
}

// A read as the keychain thread saw it; the reader prints the failure, so a read given up on
// prints nothing when it ends at last.
struct ReadAnswer
{
    KeychainRead read;
    std::optional<QString> failure;
};

} // namespace

SecretServiceKeychain::SecretServiceKeychain(QString accessGroup) : m_accessGroup(std::move(accessGroup))
{
    KeychainQueue::instance();
}

KeychainRead SecretServiceKeychain::readData(const QString &key)
{
    const KeychainRead failed{KeychainRead::Outcome::failed, {}};
    const std::optional<ReadAnswer> answer = KeychainQueue::instance().await<ReadAnswer>(
        [service = m_accessGroup, key](auto deliver) {
            runJob<QKeychain::ReadPasswordJob>(service, key, {}, [deliver](QKeychain::ReadPasswordJob *job) {
                switch (job->error()) {
                case QKeychain::NoError:
                    deliver({{KeychainRead::Outcome::found, job->binaryData()}, std::nullopt});
                    break;
                case QKeychain::EntryNotFound:
                    deliver({{KeychainRead::Outcome::notFound, {}}, std::nullopt});
                    break;
                default:
                    deliver({{KeychainRead::Outcome::failed, {}}, job->errorString()});
                }
            });
        },
        ReadAnswer{failed, std::nullopt}, std::chrono::milliseconds(readLimitMs));
    if (!answer) {
        printLine(QStringLiteral("Error: The keychain did not answer within %1 seconds").arg(readLimitMs / 1000));
        return failed;
    }
    if (answer->failure)
        printLine(QStringLiteral("Error: ") + *answer->failure);
    return answer->read;
}

void SecretServiceKeychain::writeData(const QByteArray &data, const QString &key)
{
    KeychainQueue::instance().post([service = m_accessGroup, key, data](KeychainQueue::Done done) {
        runJob<QKeychain::WritePasswordJob>(
            service, key, [&data](QKeychain::WritePasswordJob *job) { job->setBinaryData(data); },
            [done](QKeychain::WritePasswordJob *job) {
                if (job->error() != QKeychain::NoError)
                    printFailure(job);
                done();
            });
    });
}

void SecretServiceKeychain::deleteItem(const QString &key)
{
    KeychainQueue::instance().post([service = m_accessGroup, key](KeychainQueue::Done done) {
        runJob<QKeychain::DeletePasswordJob>(service, key, {}, [done](QKeychain::DeletePasswordJob *job) {
            if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
                printFailure(job);
            done();
        });
    });
}

void SecretServiceKeychain::waitForPendingJobs()
{
    KeychainQueue::instance().drain();
}

} // namespace Platform
