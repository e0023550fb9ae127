/*
 * Polls for a thumbnail file with a timer that can be replaced. Calling appear stops any running
 * poll and starts a new one only for a path that is missing. Each tick checks again until the file
 * shows up or maximumTicks ticks have passed. The timer is made on first need and reused after
 * that. thumbnailPath builds the file path the poll checks.
 */
#include "ThumbnailWatcher.h"

#include "Halvane/FileNames.h"

#include <QDir>
#include <QTimer>

namespace {

class SystemPollTimer final : public PollTimer
{
public:
    void start(int intervalMs, std::function<void()> tick) override
    {
        // Removes the previous tick connection, so a restarted timer calls only the new `tick`.
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start(intervalMs);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

PollTimerFactory systemPollTimers()
{
    return [] { return std::make_unique<SystemPollTimer>(); };
}

ThumbnailWatcher::ThumbnailWatcher(PollTimerFactory timers, std::function<bool(const QString &)> exists,
                                   std::function<void()> found)
    : m_timers(std::move(timers)), m_exists(std::move(exists)), m_found(std::move(found))
{
}

void ThumbnailWatcher::appear(const QString &path)
{
    disappear();
    if (path.isEmpty() || m_exists(path))
        return;
    m_path = path;
    m_ticks = 0;
    if (!m_timer)
        m_timer = m_timers();
    // 20 ticks at 500 ms stop the poll after about 10 seconds without the file.
    m_timer->start(intervalMs, [this] { tick(); });
}

// Stops without destroying: a tick may be the caller.
void ThumbnailWatcher::disappear()
{
    if (m_timer)
        m_timer->stop();
}

void ThumbnailWatcher::tick()
{
    ++m_ticks;
    if (m_exists(m_path)) {
        // Stops before reporting, so `found` may start a new poll.
        disappear();
        m_found();
    } else if (m_ticks >= maximumTicks) {
        disappear();
    }
}

QString thumbnailPath(const QString &cachesFolder, const std::optional<QString> &fileId)
{
    // With no file id the path names "default.png" in the same folder.
    return QDir(cachesFolder).filePath(fileId ? Halvane::thumbnailFileName(*fileId) : QStringLiteral("default.png"));
}
