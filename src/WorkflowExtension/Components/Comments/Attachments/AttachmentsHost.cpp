/*
 * Setters for the three properties that the attachments button reads. Each stores and announces
 * only a real change, all through the single attachmentsStateChanged signal.
 */
#include "WorkflowExtension/Components/Comments/Attachments/AttachmentsHost.h"

void AttachmentsHost::setShowAttachmentsSheet(bool show)
{
    if (m_showAttachmentsSheet == show)
        return;
    m_showAttachmentsSheet = show;
    emit attachmentsStateChanged();
}

void AttachmentsHost::setDownloadingAttachments(bool downloading)
{
    if (m_isDownloadingAttachments == downloading)
        return;
    m_isDownloadingAttachments = downloading;
    emit attachmentsStateChanged();
}

void AttachmentsHost::setDownloadProgress(const QVariant &progress)
{
    // Two invalid variants compare equal, so clearing the progress twice emits only once.
    if (m_downloadProgress == progress)
        return;
    m_downloadProgress = progress;
    emit attachmentsStateChanged();
}
