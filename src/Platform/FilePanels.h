#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace Platform {

// The modal open and save panels the suite shows. Main thread only. An answer is the location
// the user confirmed, or none when the panel was cancelled or confirmed without a location.
//
// The process's panels are QFileDialog, except in the file-panel test mode that end-to-end tests
// switch on with the environment variable QUORVELLA_FILE_PANEL_TEST_ANSWERS. Then no window opens:
// each panel prints one line, "File panel: " followed by a compact JSON object
//     {"panel":"openFiles","answer":["/tmp/a.txt","/tmp/b.png"]}
// ("panel" is "save", "folder" or "openFiles"; an empty "answer" is a cancelled panel) and is
// answered by the next fitting entry of the variable's '|'-separated list:
//     files:<path>;<path>...  the files of the next open panel ("files:" alone cancels it)
//     <path>                  the location of the next save or folder panel
//     (empty)                 cancels the next save or folder panel
// Open panels and save/folder panels take their entries in order, each kind apart; every panel
// after its kind's entries run out is cancelled. Relative paths are taken from the current folder.
// Example: QUORVELLA_FILE_PANEL_TEST_ANSWERS="files:/tmp/a.txt;/tmp/b.png|/tmp/downloads".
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

    // QFileDialog unless replaced.
    static FilePanels &processPanels();
    // Replaces the process's panels (nullptr restores the built-in ones); the caller keeps ownership.
    static void setProcessPanels(FilePanels *panels);
};

} // namespace Platform
