/*
 * Shows each file panel as a modal QFileDialog set up for its purpose and turns the result into
 * the answer FilePanels expects.
 */
#include "Platform/FileDialogPanels.h"

#include <QFileDialog>

namespace Platform {

namespace {

std::optional<QUrl> answer(QFileDialog &dialog)
{
    // Accepted with nothing selected counts as cancelled; with several selected, only the first is
    // answered.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    return dialog.selectedUrls().constFirst();
}

} // namespace

std::optional<QUrl> FileDialogPanels::runSavePanel(const QString &proposedFileName)
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(proposedFileName);
    return answer(dialog);
}

std::optional<QUrl> FileDialogPanels::runFolderPanel()
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return answer(dialog);
}

QList<QUrl> FileDialogPanels::runOpenFilesPanel()
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // A cancelled panel answers an empty list, like one accepted with no file.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedUrls();
}

} // namespace Platform
