#include "Platform/ScriptedFilePanels.h"

#include "Platform/Log.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Platform {

namespace {

constexpr QStringView filesPrefix = u"files:";

QUrl localFile(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

} // namespace

ScriptedFilePanels *ScriptedFilePanels::fromScript(const QString &script, bool printsPanels)
{
    auto *panels = new ScriptedFilePanels;
    panels->m_printsPanels = printsPanels;
    if (script.isEmpty())
        return panels;
    for (const QString &entry : script.split(u'|')) {
        if (entry.startsWith(filesPrefix)) {
            QList<QUrl> files;
            for (const QString &path : entry.mid(filesPrefix.size()).split(u';', Qt::SkipEmptyParts))
                files.append(localFile(path));
            panels->addFilesAnswer(files);
        } else {
            panels->addAnswer(entry.isEmpty() ? std::nullopt : std::optional<QUrl>(localFile(entry)));
        }
    }
    return panels;
}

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
    const QList<QUrl> files = m_filesAnswers.isEmpty() ? QList<QUrl>() : m_filesAnswers.takeFirst();
    print(Request::openFiles, files);
    return files;
}

std::optional<QUrl> ScriptedFilePanels::next(Request request)
{
    const Request::Kind kind = request.kind;
    m_requests.append(std::move(request));
    const std::optional<QUrl> answer = m_answers.isEmpty() ? std::nullopt : m_answers.takeFirst();
    print(kind, answer ? QList<QUrl>{*answer} : QList<QUrl>());
    return answer;
}

void ScriptedFilePanels::print(Request::Kind kind, const QList<QUrl> &answer) const
{
    if (!m_printsPanels)
        return;
    static const char *const kinds[] = {"save", "folder", "openFiles"};
    QJsonArray paths;
    for (const QUrl &url : answer)
        paths.append(url.toLocalFile());
    const QJsonObject line{{QStringLiteral("panel"), QLatin1String(kinds[kind])},
                           {QStringLiteral("answer"), paths}};
    printLine(QStringLiteral("File panel: ")
              + QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
}

} // namespace Platform
