/*
 * Turns one file's percentage into an overall percentage and runs each download press through the
 * proof service's callbacks. Each start() creates a shared Press with the next serial, and the
 * callbacks keep it alive. Most callbacks act only while their press is the newest and has not
 * ended. The shown progress only rises. Completing every file ends the press and opens the folder,
 * and a failure or a cancel also ends it, clearing the host's progress and downloading flag.
 */
#include "WorkflowExtension/Components/Comments/Attachments/AttachmentsDownload.h"

#include "WorkflowExtension/Components/Comments/Attachments/AttachmentsHost.h"
#include "WorkflowExtension/Controllers/ExtensionServices.h"

#include "Halvane/Extensions/NSAlert.h"
#include "Halvane/ProofService.h"
#include "Platform/Log.h"
#include "Platform/Workspace.h"

#include <cmath>
#include <limits>

using namespace Halvane;

namespace AttachmentsRules {

std::optional<qint64> overallProgress(double percent, int completed, int fileCount)
{
    if (fileCount <= 0 || !std::isfinite(percent))
        return std::nullopt;
    const double whole = std::floor(percent);
    // Far beyond any percentage, and safely inside the integer range with the completed files added.
    constexpr double limit = double(std::numeric_limits<qint64>::max() / 4);
    if (whole > limit || whole < -limit)
        return std::nullopt;
    // With 4 files, 2 completed and a report of 37.6: floor gives 37, then (37 + 200) / 4 = 59,
    // since integer division drops the remainder.
    return (qint64(whole) + qint64(completed) * 100) / fileCount;
}

} // namespace AttachmentsRules

struct AttachmentsDownload::Press
{
    quint64 serial = 0;
    int fileCount = 0;
    int completed = 0;
    // This is the largest overall value shown so far for this press, so the ring never goes back.
    qint64 highest = 0;
    bool ended = false;
};

AttachmentsDownload::AttachmentsDownload(AttachmentsHost &host) : m_host(host) {}

bool AttachmentsDownload::isCurrent(const Press &press) const
{
    // A newer start() raises m_presses, so the callbacks of an older press fall silent even though
    // it never ended.
    return !press.ended && press.serial == m_presses;
}

void AttachmentsDownload::end(Press &press)
{
    press.ended = true;
    press.completed = 0;
    m_host.setDownloadProgress(QVariant());
    m_host.setDownloadingAttachments(false);
}

void AttachmentsDownload::start(const ExtensionServices &services, const QStringList &fileIds,
                                const QHash<QString, qint64> &sizes)
{
    const auto press = std::make_shared<Press>();
    // Serials only grow, so each press can tell whether a later one replaced it.
    press->serial = ++m_presses;
    press->fileCount = int(fileIds.size());
    m_host.setDownloadingAttachments(true);

    // The callbacks run only while this object, and so its host, lives.
    Platform::Workspace *workspace = &services.workspace;
    Platform::AlertPresenter *alerts = &services.alerts;
    Platform::SettingsStore *defaults = &services.standardDefaults;
    services.proofService.prepareDownload(
        this, fileIds,
        [this, press] {
            if (isCurrent(*press))
                m_host.setShowAttachmentsSheet(false);
        },
        [this, press](double percent) {
            if (!isCurrent(*press))
                return;
            const auto overall = AttachmentsRules::overallProgress(percent, press->completed, press->fileCount);
            if (!overall)
                return;
            press->highest = std::max(press->highest, *overall);
            // The value is stored as a double. It stays undefined until the first report that
            // overallProgress accepts.
            m_host.setDownloadProgress(double(press->highest));
        },
        [this, press, workspace](const QUrl &folder) {
            if (!isCurrent(*press))
                return;
            // The folder opens only when the count reaches fileCount. With 3 files, the third
            // completion clears the progress through end() and then opens the folder.
            if (++press->completed == press->fileCount) {
                end(*press);
                workspace->open(folder);
            }
        },
        [this, press, alerts, defaults](const Error &error) {
            // A stale press is still marked ended, and the alert shows in either case, one for
            // each failure.
            if (isCurrent(*press))
                end(*press);
            else
                press->ended = true;
            NSAlert::showAlert(QStringLiteral("Error"), QStringLiteral("Download failed: ") + Platform::oneLine(error.description()),
                               NSAlert::Style::warning, QStringLiteral("OK"), std::nullopt, {}, false, std::nullopt,
                               *alerts, defaults);
        },
        [this, press] {
            if (isCurrent(*press))
                end(*press);
        },
        sizes);
}
