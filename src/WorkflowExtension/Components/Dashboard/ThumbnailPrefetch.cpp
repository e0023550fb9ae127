/*
 * Walks each folder's proofs in order and asks the proof service to write any missing thumbnail
 * into the caches folder, printing a line for each proof it looks at.
 */
#include "ThumbnailPrefetch.h"

#include "WorkflowExtension/Components/ProofCard/ThumbnailWatcher.h"

#include "Halvane/ProofService.h"
#include "Platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

void prefetchThumbnails(const QList<QList<Halvane::Proof>> &lists, const QString &cachesFolder,
                        Halvane::ProofService &service)
{
    Platform::printLine(QStringLiteral("Caches directory: ") + cachesFolder);
    // The platform's caches folder may not exist yet on a fresh account.
    QDir().mkpath(cachesFolder);
    for (const QList<Halvane::Proof> &list : lists) {
        for (const Halvane::Proof &proof : list) {
            // A proof with no file has no thumbnail to fetch.
            if (!proof.fileId)
                continue;
            const QString destination = thumbnailPath(cachesFolder, proof.fileId);
            // A file already on disk is kept, and the service is not asked for it.
            if (QFileInfo::exists(destination)) {
                Platform::printLine(QStringLiteral("Thumbnail already exists for ") + proof.name);
                continue;
            }
            Platform::printLine(QStringLiteral("Downloading thumbnail for ") + proof.name);
            // Checked for each proof, after the download line is printed, so if the service
            // becomes ready partway through a pass, the remaining proofs are fetched.
            if (!service.initialized()) {
                Platform::printLine(QStringLiteral("SDK not initialized yet, skipping thumbnail for ") + proof.name);
                continue;
            }
            service.getThumbnail(*proof.fileId, QUrl::fromLocalFile(destination));
        }
    }
}
