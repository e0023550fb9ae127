#pragma once

// An app-group store that the upload list opens afresh for each write: every store shares one log of
// what was written under "uploads", safe to fill from the list's own thread.

#include "Platform/SettingsStore.h"

#include <QByteArrayList>
#include <QMutex>

#include <memory>

struct DomainLog
{
    QByteArrayList writes; // each value written under "uploads", in order
    bool opens = true;     // false: the domain cannot be opened
    mutable QMutex mutex;

    QByteArrayList snapshot() const
    {
        QMutexLocker lock(&mutex);
        return writes;
    }
};

class RecordingDomain final : public Platform::SettingsStore
{
public:
    explicit RecordingDomain(DomainLog &log) : m_log(log) {}

    QVariant value(const QString &) const override { return {}; }
    bool setValue(const QString &key, const QVariant &value) override
    {
        QMutexLocker lock(&m_log.mutex);
        // Data, never text: a reader decodes bytes.
        m_log.writes.append(key.toUtf8() + '=' + (value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                                            : QByteArray("<not data>")));
        return true;
    }
    bool remove(const QString &key) override
    {
        QMutexLocker lock(&m_log.mutex);
        m_log.writes.append("removed " + key.toUtf8());
        return true;
    }

private:
    DomainLog &m_log;
};

inline auto recordingOpener(DomainLog &log)
{
    return [&log]() -> std::unique_ptr<Platform::SettingsStore> {
        {
            QMutexLocker lock(&log.mutex);
            if (!log.opens)
                return nullptr;
        }
        return std::make_unique<RecordingDomain>(log);
    };
}
