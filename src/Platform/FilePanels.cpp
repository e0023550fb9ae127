#include "Platform/FilePanels.h"

#include "Platform/FileDialogPanels.h"
#include "Platform/ScriptedFilePanels.h"

namespace Platform {

namespace {

constexpr char testAnswersVariable[] = "QUORVELLA_FILE_PANEL_TEST_ANSWERS";

FilePanels *replacement = nullptr;

FilePanels &builtInPanels()
{
    static FilePanels *const panels = []() -> FilePanels * {
        if (qEnvironmentVariableIsSet(testAnswersVariable))
            return ScriptedFilePanels::fromScript(qEnvironmentVariable(testAnswersVariable), true);
        return new FileDialogPanels;
    }();
    return *panels;
}

} // namespace

FilePanels &FilePanels::processPanels()
{
    return replacement ? *replacement : builtInPanels();
}

void FilePanels::setProcessPanels(FilePanels *panels)
{
    replacement = panels;
}

} // namespace Platform
