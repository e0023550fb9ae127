#pragma once

// Files that tell a test whether the process opened them: a named pipe that never blocks its
// readers, and any other file (a picture, a device node) watched for opens.

#include <QFile>
#include <QString>
#include <QUrl>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe that counts the readers that open it: a writer waits in open() and counts each
// time a reader arrives. A renderer that read the pipe without a writer would hang for ever.
class WatchedPipe
{
public:
    explicit WatchedPipe(QString path) : m_path(std::move(path))
    {
        m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
        if (m_made)
            m_writer = std::thread([this] { watch(); });
    }
    ~WatchedPipe() { stop(); }

    bool isMade() const { return m_made; }
    QString path() const { return m_path; }
    QUrl url() const { return QUrl::fromLocalFile(m_path); }
    // Readers since the last call.
    int takeOpens() { return m_opens.exchange(0); }

    void stop()
    {
        if (!m_writer.joinable())
            return;
        m_stopping = true;
        // A reader of our own lets the waiting writer return.
        const int reader = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
        m_writer.join();
        if (reader >= 0)
            ::close(reader);
    }

private:
    void watch()
    {
        for (;;) {
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY);
            if (fd < 0 && errno == EINTR)
                continue;
            if (fd < 0)
                return;
            if (!m_stopping)
                ++m_opens;
            ::close(fd);
            if (m_stopping)
                return;
        }
    }

    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_opens = 0;
    std::thread m_writer;
};

// Counts the opens of one file by anyone, through inotify: keep the file private to the test.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(m_fd >= 0 ? ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN) : -1)
    {
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool isWatching() const { return m_watch >= 0; }
    // Opens since the last call.
    int takeOpens()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return opens;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                opens += (event->mask & IN_OPEN) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
    int m_watch;
};
