#pragma once

#include "Halvane/Models/Upload.h"

#include <QList>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace Platform {
class SettingsStore;
}

// The export program's uploads in progress, mirrored after every change into the app group under
// "uploads" as the records' JSON (data, oldest first), which the extension's dashboard reads. The
// list is changed, encoded and written only on the manager's own serial queue, in call order; the
// calls return at once and report nothing.
class UploadManager
{
public:
    // Opens the app-group store afresh for one write, on the queue's thread; none: it cannot be opened.
    using DomainOpener = std::function<std::unique_ptr<Platform::SettingsStore>()>;

    explicit UploadManager(DomainOpener openDomain);
    // Finishes the queued work first.
    ~UploadManager();

    void addUpload(const Halvane::Upload &upload);
    // Both act on the first entry with this id; no such entry, no write.
    void updateProgress(const QString &id, double progress);
    void removeUpload(const QString &id);

    // Stores the empty list, so entries that a process ended mid-upload left behind are gone.
    void clearStaleEntries();

    // Returns when every change queued so far has been written.
    void waitForDone();

private:
    void enqueue(std::function<void()> job);
    void write();

    DomainOpener m_openDomain;
    QList<Halvane::Upload> m_uploads; // touched only on the queue
    QThreadPool m_queue;
};

// Opens the file behind `appGroup` afresh on each call; an opener that opens nothing when the store
// has no file.
UploadManager::DomainOpener appGroupDomainOpener(const Platform::SettingsStore &appGroup);
