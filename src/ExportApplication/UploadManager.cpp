/*
 * Keeps the uploads list on a thread pool of one thread, used as a serial queue. Each public call
 * queues a job that changes m_uploads, and then write() encodes the whole list and stores it under
 * "uploads" through a store opened for that one write.
 */
#include "ExportApplication/UploadManager.h"

#include "Halvane/Extensions/JSON.h"
#include "Platform/Deployment.h"
#include "Platform/IniSettingsStore.h"
#include "Platform/Log.h"

#include <QRunnable>

namespace {

const QString uploadsKey = QStringLiteral("uploads");

} // namespace

UploadManager::UploadManager(DomainOpener openDomain) : m_openDomain(std::move(openDomain))
{
    m_queue.setMaxThreadCount(1); // one job at a time, in the order queued
    m_queue.setObjectName(Platform::Deployment::suiteIdentifier() + QStringLiteral(".uploadmanager"));
}

UploadManager::~UploadManager()
{
    // Queued jobs capture this, so all of them must finish before the members are destroyed.
    m_queue.waitForDone();
}

void UploadManager::addUpload(const Halvane::Upload &upload)
{
    // The record is captured by value: the job runs later, on the queue's thread.
    enqueue([this, upload] {
        m_uploads.append(upload);
        write();
    });
}

void UploadManager::updateProgress(const QString &id, double progress)
{
    enqueue([this, id, progress] {
        for (Halvane::Upload &upload : m_uploads) {
            if (upload.id == id) {
                upload.progress = progress;
                write();
                return;
            }
        }
    });
}

void UploadManager::removeUpload(const QString &id)
{
    enqueue([this, id] {
        for (qsizetype i = 0; i < m_uploads.size(); ++i) {
            if (m_uploads.at(i).id == id) {
                m_uploads.removeAt(i);
                write();
                return;
            }
        }
    });
}

void UploadManager::clearStaleEntries()
{
    // Writes the list as it stands, which is empty when no addition ran before it.
    enqueue([this] { write(); });
}

void UploadManager::waitForDone()
{
    m_queue.waitForDone();
}

void UploadManager::enqueue(std::function<void()> job)
{
    m_queue.start(QRunnable::create(std::move(job)));
}

void UploadManager::write()
{
    const std::optional<QByteArray> json = Halvane::JSON::encoder().encode(m_uploads);
    // On a failed encode nothing is stored; the stored list stays as it was last written.
    if (!json) {
        // The only value the records can hold that JSON cannot is a progress that is not finite.
        Platform::printLine(QStringLiteral("Error: The uploads cannot be encoded: a progress is not a finite number."));
        return;
    }
    // A new store for each write, released when write() returns; with no opener, or no store
    // opened, the write is skipped.
    const std::unique_ptr<Platform::SettingsStore> domain = m_openDomain ? m_openDomain() : nullptr;
    if (domain)
        domain->setValue(uploadsKey, *json);
}

UploadManager::DomainOpener appGroupDomainOpener(const Platform::SettingsStore &appGroup)
{
    const auto *file = qobject_cast<const Platform::IniSettingsStore *>(&appGroup);
    // A store that is not an INI file gives an empty path, and the opener then returns null on
    // every call.
    const QString path = file ? file->filePath() : QString();
    return [path]() -> std::unique_ptr<Platform::SettingsStore> {
        if (path.isEmpty())
            return nullptr;
        return std::make_unique<Platform::IniSettingsStore>(path, Platform::IniSettingsStore::ForeignWrites::ignored);
    };
}
