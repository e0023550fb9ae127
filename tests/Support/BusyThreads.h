#pragma once

#include <QByteArray>
#include <QDateTime>

#include <atomic>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Threads that repeat `work` until they are destroyed, on the processors of the thread that starts
// them.
class BusyThreads
{
public:
    BusyThreads(int count, const std::function<void()> &work)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, work] {
                while (!m_stop.load(std::memory_order_relaxed))
                    work();
            });
    }
    ~BusyThreads()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop = false;
    std::vector<std::thread> m_threads;
};

// What a program's other threads do beside a movie's reading: format a date, which takes the C
// library's time-zone lock, and allocate.
inline void formatADate()
{
    const time_t now = ::time(nullptr);
    tm local;
    ::localtime_r(&now, &local);
    const QByteArray text = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
    std::unique_ptr<char[]> bytes(new char[4096 + text.size()]);
    std::memcpy(bytes.get(), text.constData(), size_t(text.size()));
}
