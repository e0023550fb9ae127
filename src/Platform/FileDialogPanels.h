#pragma once

#include "Platform/FilePanels.h"

namespace Platform {

// The real panels: QFileDialog, run modally. Needs a QApplication.
class FileDialogPanels final : public FilePanels
{
public:
    std::optional<QUrl> runSavePanel(const QString &proposedFileName) override;
    std::optional<QUrl> runFolderPanel() override;
    QList<QUrl> runOpenFilesPanel() override;
};

} // namespace Platform
