#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>

class AttachmentsHost;
struct ExtensionServices;

namespace AttachmentsRules {

// The overall percentage of a download of `fileCount` files while `completed` are written and one
// file reports `percent`: (⌊percent⌋ + completed × 100) ÷ fileCount, dropping the remainder. None
// for a report that is not a finite number within range, or without files.
std::optional<qint64> overallProgress(double percent, int completed, int fileCount);

} // namespace AttachmentsRules

// The downloads of one comment's or reply's attachments, on behalf of the host that shows them:
// it writes the host's `showAttachmentsSheet`, `isDownloadingAttachments` and `downloadProgress`.
// The host owns it, so a download goes on after the sheet has closed and ends with the host. Each
// press has its own counters; once a press has ended (every file written, a failure, a cancelled
// panel) its late reports change nothing, so they never move the ring of a later press. Main
// thread only.
class AttachmentsDownload : public QObject
{
    Q_OBJECT

public:
    explicit AttachmentsDownload(AttachmentsHost &host);

    // Asks for a folder and downloads the files into it; the folder opens once all are written. A
    // failure ends the press and is told in an alert ("Download failed: ..."), one per failure. A
    // file whose size `sizes` gives fails unless exactly that many bytes arrive.
    void start(const ExtensionServices &services, const QStringList &fileIds,
               const QHash<QString, qint64> &sizes);

private:
    struct Press;
    bool isCurrent(const Press &press) const;
    void end(Press &press);

    AttachmentsHost &m_host;
    quint64 m_presses = 0;
};
