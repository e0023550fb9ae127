#include "Platform/FilePanels.h"

#include "Platform/FileDialogPanels.h"

namespace Platform {

namespace {

FilePanels *replacement = nullptr;

} // namespace

FilePanels &FilePanels::processPanels()
{
    static FileDialogPanels builtIn;
    return replacement ? *replacement : builtIn;
}

void FilePanels::setProcessPanels(FilePanels *panels)
{
    replacement = panels;
}

} // namespace Platform
