#include "Platform/FilePanels.h"

#include "Platform/FileDialogPanels.h"

#include <QDir>

namespace Platform {

namespace {

FilePanels *replacement = nullptr;

// The panels' test mode: every panel answers at once with the folder that
// QUORVELLA_FILE_PANEL_TEST_FOLDER names (a save panel: the proposed name inside it; an open panel:
// the files in that folder, by name).
class TestFolderPanels final : public FilePanels
{
public:
    explicit TestFolderPanels(QString folder) : m_folder(std::move(folder)) {}
    std::optional<QUrl> runSavePanel(const QString &proposedFileName) override
    {
        return QUrl::fromLocalFile(QDir(m_folder).filePath(proposedFileName));
    }
    std::optional<QUrl> runFolderPanel() override { return QUrl::fromLocalFile(m_folder); }
    QList<QUrl> runOpenFilesPanel() override
    {
        QList<QUrl> files;
        for (const QFileInfo &file : QDir(m_folder).entryInfoList(QDir::Files, QDir::Name))
            files.append(QUrl::fromLocalFile(file.absoluteFilePath()));
        return files;
    }

private:
    QString m_folder;
};

} // namespace

FilePanels &FilePanels::processPanels()
{
    static FileDialogPanels builtIn;
    static const QString testFolder = qEnvironmentVariable("QUORVELLA_FILE_PANEL_TEST_FOLDER");
    static TestFolderPanels testPanels(testFolder);
    if (replacement)
        return *replacement;
    return testFolder.isEmpty() ? static_cast<FilePanels &>(builtIn) : testPanels;
}

void FilePanels::setProcessPanels(FilePanels *panels)
{
    replacement = panels;
}

} // namespace Platform
