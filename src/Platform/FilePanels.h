#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace Platform {

// The modal open and save panels the suite shows. Main thread only. An answer is the location
// the user confirmed, or none when the panel was cancelled or confirmed without a location.
class FilePanels
{
public:
    virtual ~FilePanels() = default;

    // Asks where to save a file, proposing `proposedFileName` in the panel's own folder.
    virtual std::optional<QUrl> runSavePanel(const QString &proposedFileName) = 0;
    // Asks for a folder; files cannot be chosen.
    virtual std::optional<QUrl> runFolderPanel() = 0;
    // Asks for files to open, several at a time, of any type; folders cannot be chosen. Empty when
    // the panel was cancelled or confirmed with no file.
    virtual QList<QUrl> runOpenFilesPanel() = 0;

    // QFileDialog unless replaced, or, in the test mode that end-to-end tests switch on with
    // QUORVELLA_FILE_PANEL_TEST_FOLDER, answers in that folder without a window.
    static FilePanels &processPanels();
    // Replaces the process's panels (nullptr restores the built-in ones); the caller keeps ownership.
    static void setProcessPanels(FilePanels *panels);
};

} // namespace Platform
