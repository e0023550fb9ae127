/*
 * Starts the event loop so that closing any alert or other window never ends the program.
 */
#include "MainApplication/ExportApp.h"

int ExportApp::run()
{
    setQuitOnLastWindowClosed(false);
    return exec();
}
