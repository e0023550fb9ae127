#pragma once

#include "Platform/FilePanels.h"

#include <QList>

namespace Platform {

// Answers panels from preset answers instead of asking anybody, for tests, and records what each
// panel was asked. Once the answers run out every panel is cancelled.
class ScriptedFilePanels final : public FilePanels
{
public:
    struct Request
    {
        enum Kind { save, folder, openFiles };
        Kind kind = save;
        QString proposedFileName; // save panels only

        friend bool operator==(const Request &, const Request &) = default;
    };

    explicit ScriptedFilePanels(QList<std::optional<QUrl>> answers = {}) : m_answers(std::move(answers)) {}

    void addAnswer(std::optional<QUrl> answer) { m_answers.append(std::move(answer)); }
    // The next open panel's files (empty: cancelled); kept apart from the save and folder answers.
    void addFilesAnswer(QList<QUrl> files) { m_filesAnswers.append(std::move(files)); }
    const QList<Request> &requests() const { return m_requests; }

    std::optional<QUrl> runSavePanel(const QString &proposedFileName) override;
    std::optional<QUrl> runFolderPanel() override;
    QList<QUrl> runOpenFilesPanel() override;

private:
    std::optional<QUrl> next(Request request);

    QList<std::optional<QUrl>> m_answers;
    QList<QList<QUrl>> m_filesAnswers;
    QList<Request> m_requests;
};

} // namespace Platform
