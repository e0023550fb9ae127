#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A repeating timer as the thumbnail poll uses it; tests drive their own.
class PollTimer
{
public:
    virtual ~PollTimer() = default;
    // Calls `tick` every `intervalMs` on the main thread until stopped.
    virtual void start(int intervalMs, std::function<void()> tick) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Makes the poll's timers; the default makes QTimer-backed ones.
using PollTimerFactory = std::function<std::unique_ptr<PollTimer>()>;
PollTimerFactory systemPollTimers();

// One tile's wait for its thumbnail file: while the tile is shown and the file is missing, checks
// every 0.5 s, at most 20 times, and reports once when the file is there. Main thread only.
class ThumbnailWatcher
{
public:
    static constexpr int intervalMs = 500;
    static constexpr int maximumTicks = 20;

    // `found` runs when a tick sees the file (not when it was there from the start).
    ThumbnailWatcher(PollTimerFactory timers, std::function<bool(const QString &path)> exists,
                     std::function<void()> found);

    // The tile appeared: polls afresh (counter at 0) unless there is no file to wait for (`path`
    // empty) or it is already there.
    void appear(const QString &path);
    // The tile went: the poll stops at once.
    void disappear();

    bool isPolling() const { return m_timer && m_timer->isActive(); }
    int ticks() const { return m_ticks; }

private:
    void tick();

    PollTimerFactory m_timers;
    std::function<bool(const QString &)> m_exists;
    std::function<void()> m_found;
    std::unique_ptr<PollTimer> m_timer;
    QString m_path;
    int m_ticks = 0;
};

// The thumbnail file of a proof's file in the caches folder; "default.png" when the proof has no
// file. The name comes from the client's safe naming, so an id never becomes a path of its own.
QString thumbnailPath(const QString &cachesFolder, const std::optional<QString> &fileId);
