#pragma once

#include "ExportApplication/MovieReader/MovieReading.h"

#include <QString>

// The movie reader's processes (quorvella-movie-reader), as the scripting model's movies use them:
// started clean with posix_spawn, one kept ready ahead of need, each handed one movie, watched to
// its bounds and never waited for past them.
namespace Scripting::MovieReaders {

// How a reading ended, as the program saw it.
struct Reading
{
    enum Ending {
        answered,
        overProcessorTime,
        waited,        // movieWaitMs on end on its disk
        waitedTooLong, // past movieClockMs, mostly waiting on its disk
        overClockTime, // past movieClockMs, mostly running or ready to run
        failed,
    } ending = failed;
    MovieReading::Report report; // the reader's last report, when answered
    QString error;               // the system's reason, when no reader could be started
};

// The bounds of every reading (ExportLimits).
MovieReading::Bounds bounds();

// Reads the movie open at `movie` (`movieBytes` long) with a reader of the program at `program`: the
// one made ready before, or one started now; another is started for the next reading meanwhile.
// Returns at the reader's last report or once the reading is past its bounds, never later: a reader
// still running then is ended and reaped without anyone waiting on it. `movie` is closed, now or
// once its reader has ended (closing it may wait on the same disk).
Reading read(const QString &program, int movie, qint64 movieBytes);

} // namespace Scripting::MovieReaders
