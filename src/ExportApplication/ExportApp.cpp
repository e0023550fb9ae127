/*
 * Runs the event loop, not quitting when the last window closes.
 */
#include "ExportApplication/ExportApp.h"

int ExportApp::run()
{
    setQuitOnLastWindowClosed(false);
    return exec();
}
