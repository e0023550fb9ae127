/*
 * Each panel call records its request and takes the next preset answer; save and folder panels
 * share one queue and open panels have their own, an empty queue meaning cancelled.
 */
#include "Platform/ScriptedFilePanels.h"

namespace Platform {

std::optional<QUrl> ScriptedFilePanels::runSavePanel(const QString &proposedFileName)
{
    return next({Request::save, proposedFileName});
}

std::optional<QUrl> ScriptedFilePanels::runFolderPanel()
{
    return next({Request::folder, {}});
}

QList<QUrl> ScriptedFilePanels::runOpenFilesPanel()
{
    m_requests.append(Request{Request::openFiles, {}});
    return m_filesAnswers.isEmpty() ? QList<QUrl>() : m_filesAnswers.takeFirst();
}

std::optional<QUrl> ScriptedFilePanels::next(Request request)
{
    // Recorded before the queue is checked, so cancelled panels are listed too.
    m_requests.append(std::move(request));
    if (m_answers.isEmpty())
        return std::nullopt;
    return m_answers.takeFirst();
}

} // namespace Platform
