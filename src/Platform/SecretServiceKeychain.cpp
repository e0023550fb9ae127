#include "Platform/SecretServiceKeychain.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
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

    // Runs `work` on the thread that made the queue (the main thread), in a turn of its event loop.
    void toMainThread(std::function<void()> work)
    {
        QMetaObject::invokeMethod(m_mainContext, std::move(work), Qt::QueuedConnection);
    }

    // Runs `job` on the keychain thread after everything posted before and waits for its result,
    // at most `limit` when one is given; `unavailable` when the queue has shut down, none when the
    // limit passed. A job given up on still runs in its turn and its result goes nowhere.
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

    // False when the jobs posted so far did not all end within `limit`.
    bool drain(std::optional<std::chrono::milliseconds> limit = std::nullopt)
    {
        return await<bool>([](auto deliver) { deliver(true); }, false, limit).has_value();
    }

    // Writes and deletes posted and not yet ended.
    std::atomic<int> pendingChanges = 0;

private:
    KeychainQueue()
    {
        m_mainContext = new QObject;
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.setObjectName(QStringLiteral("keychain"));
        m_thread.start();
    }

    // At the end of the process the queue waits for its jobs a few seconds in all: a stalled
    // Secret Service would hold every job until the bus gives up on it (25 s, and more than once).
    // What has not ended by then is dropped with the keychain thread.
    static void shutDown()
    {
        KeychainQueue &queue = instance();
        const QDeadlineTimer deadline(SecretServiceKeychain::quitLimitMs);
        const bool drained = queue.drain(std::chrono::milliseconds(SecretServiceKeychain::quitLimitMs));
        QObject *context = std::exchange(queue.m_context, nullptr);
        QMetaObject::invokeMethod(context, [context] {
            delete context;
            QThread::currentThread()->quit();
        }, Qt::QueuedConnection);
        if (!drained && queue.pendingChanges > 0)
            printLine(QStringLiteral("Error: The keychain did not answer within %1 seconds; %2 of its changes were not made")
                          .arg(SecretServiceKeychain::quitLimitMs / 1000)
                          .arg(queue.pendingChanges.load()));
        // A thread held inside a call that blocks is left to end with the process.
        queue.m_thread.wait(QDeadlineTimer(std::max<qint64>(deadline.remainingTime(), 500)));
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
    QObject *m_context = nullptr;     // lives on the keychain thread until shut down
    QObject *m_mainContext = nullptr; // lives on the main thread for good
    std::deque<Step> m_steps;         // keychain thread only
    bool m_running = false;           // keychain thread only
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

// A read as the keychain thread saw it; the reader prints the failure where it takes the answer.
struct ReadOutcome
{
    KeychainRead read;
    std::optional<QString> failure;
};

// The unique bus name of the process that serves the Secret Service now; empty when none does.
QString secretServiceOwner()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return {};
    return bus.interface()->serviceOwner(QStringLiteral("org.freedesktop.secrets")).value();
}

void readOnKeychainThread(const QString &service, const QString &key, std::function<void(ReadOutcome)> deliver)
{
    // A daemon that dies during the read is started again by the bus, and the new one, its keyring
    // not yet open, has no item: that answer says nothing about the item.
    const QString server = secretServiceOwner();
    runJob<QKeychain::ReadPasswordJob>(service, key, {}, [deliver, server](QKeychain::ReadPasswordJob *job) {
        switch (job->error()) {
        case QKeychain::NoError:
            deliver({{KeychainRead::Outcome::found, job->binaryData()}, std::nullopt});
            break;
        case QKeychain::EntryNotFound:
            if (!server.isEmpty() && secretServiceOwner() != server)
                deliver({{KeychainRead::Outcome::failed, {}},
                         QStringLiteral("The keychain's service ended while the session was read")});
            else
                deliver({{KeychainRead::Outcome::notFound, {}}, std::nullopt});
            break;
        default:
            deliver({{KeychainRead::Outcome::failed, {}}, job->errorString()});
        }
    });
}

KeychainRead taken(const ReadOutcome &outcome)
{
    if (outcome.failure)
        printLine(QStringLiteral("Error: ") + *outcome.failure);
    return outcome.read;
}

// One requested read between its asker on the main thread and the keychain thread: the answer
// waits here for the asker, or goes to the main thread once the asker has stopped waiting.
struct RequestedRead
{
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<ReadOutcome> outcome;
    bool gaveUp = false;
    // main thread only
    QPointer<QObject> context;
    Keychain::ReadAnswer answer;
};

const KeychainRead failedRead{KeychainRead::Outcome::failed, {}};

} // namespace

SecretServiceKeychain::SecretServiceKeychain(QString accessGroup) : m_accessGroup(std::move(accessGroup))
{
    KeychainQueue::instance();
}

KeychainRead SecretServiceKeychain::readData(const QString &key)
{
    const std::optional<ReadOutcome> outcome = KeychainQueue::instance().await<ReadOutcome>(
        [service = m_accessGroup, key](auto deliver) { readOnKeychainThread(service, key, deliver); },
        ReadOutcome{failedRead, std::nullopt});
    return taken(*outcome);
}

bool SecretServiceKeychain::requestData(const QString &key, std::chrono::milliseconds wait, QObject *context,
                                        ReadAnswer answer)
{
    KeychainQueue &queue = KeychainQueue::instance();
    auto request = std::make_shared<RequestedRead>();
    request->context = context;
    request->answer = std::move(answer);
    const bool posted = queue.post([service = m_accessGroup, key, request, &queue](KeychainQueue::Done done) {
        readOnKeychainThread(service, key, [request, done, &queue](ReadOutcome outcome) {
            bool waitedFor = false;
            {
                const std::lock_guard lock(request->mutex);
                if (!request->gaveUp) {
                    request->outcome = outcome;
                    waitedFor = true;
                }
            }
            if (waitedFor)
                request->answered.notify_one();
            else
                queue.toMainThread([request, outcome = std::move(outcome)] {
                    if (request->context)
                        request->answer(taken(outcome));
                });
            done();
        });
    });
    if (!posted) {
        request->answer(failedRead);
        return true;
    }

    std::unique_lock lock(request->mutex);
    if (request->answered.wait_for(lock, wait, [&] { return request->outcome.has_value(); })) {
        const ReadOutcome outcome = std::move(*request->outcome);
        lock.unlock();
        request->answer(taken(outcome));
        return true;
    }
    request->gaveUp = true;
    lock.unlock();
    if (wait.count() > 0)
        printLine(QStringLiteral("Error: The keychain did not answer within %1 seconds").arg(wait.count() / 1000));
    return false;
}

void SecretServiceKeychain::writeData(const QByteArray &data, const QString &key)
{
    KeychainQueue &queue = KeychainQueue::instance();
    ++queue.pendingChanges;
    const bool posted = queue.post([service = m_accessGroup, key, data, &queue](KeychainQueue::Done done) {
        runJob<QKeychain::WritePasswordJob>(
            service, key, [&data](QKeychain::WritePasswordJob *job) { job->setBinaryData(data); },
            [done, &queue](QKeychain::WritePasswordJob *job) {
                if (job->error() != QKeychain::NoError)
                    printFailure(job);
                --queue.pendingChanges;
                done();
            });
    });
    if (!posted)
        --queue.pendingChanges;
}

namespace {

void deleteOnKeychainThread(const QString &service, const QString &key, std::function<void()> done)
{
    runJob<QKeychain::DeletePasswordJob>(service, key, {}, [done](QKeychain::DeletePasswordJob *job) {
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            printFailure(job);
        done();
    });
}

} // namespace

void SecretServiceKeychain::deleteItem(const QString &key)
{
    KeychainQueue &queue = KeychainQueue::instance();
    ++queue.pendingChanges;
    const bool posted = queue.post([service = m_accessGroup, key, &queue](KeychainQueue::Done done) {
        deleteOnKeychainThread(service, key, [done, &queue] {
            --queue.pendingChanges;
            done();
        });
    });
    if (!posted)
        --queue.pendingChanges;
}

// The Secret Service cannot compare and delete in one step: the item is read again right before the
// delete, which leaves another program a moment instead of the whole time since the first read.
void SecretServiceKeychain::deleteItemIfHolds(const QByteArray &data, const QString &key)
{
    KeychainQueue &queue = KeychainQueue::instance();
    ++queue.pendingChanges;
    const bool posted = queue.post([service = m_accessGroup, key, data, &queue](KeychainQueue::Done done) {
        const auto finished = [done, &queue] {
            --queue.pendingChanges;
            done();
        };
        readOnKeychainThread(service, key, [service, key, data, finished](const ReadOutcome &outcome) {
            if (outcome.failure)
                printLine(QStringLiteral("Error: ") + *outcome.failure);
            if (outcome.read.outcome == KeychainRead::Outcome::found && outcome.read.data == data)
                deleteOnKeychainThread(service, key, finished);
            else
                finished();
        });
    });
    if (!posted)
        --queue.pendingChanges;
}

void SecretServiceKeychain::waitForPendingJobs()
{
    KeychainQueue::instance().drain();
}

} // namespace Platform
