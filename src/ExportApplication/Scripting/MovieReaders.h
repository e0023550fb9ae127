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
    enum Ending { answered, overProcessorTime, waited, failed } ending = failed;
    MovieReading::Report report; // the reader's last report, when answered
    qint64 headerBytes = 0;      // as the reader counted them, at most the movie's size
    qint64 processorMs = 0;      // the most processor time the reading might spend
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
