#pragma once

// The Qt Quick benchmarks' environment, set before the application object exists: offscreen
// unless another platform is asked for, and the QML as it ships, compiled ahead of time. The
// test environment switches the compiled QML off (QML_DISABLE_DISK_CACHE), which would time
// the script engine where users run compiled code.

#include <QtGlobal>

namespace Bench {

inline void quickSetup()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QML_DISABLE_DISK_CACHE");
}

} // namespace Bench
