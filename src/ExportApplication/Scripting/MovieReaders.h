#pragma once

#include "ExportApplication/MovieReader/MovieReading.h"

#include <QString>

#include <functional>

// The movie reader's processes (quorvella-movie-reader), as the scripting model's movies use them:
// started clean with posix_spawn, one kept ready ahead of need, each handed one movie's path to look
// at or read, watched to its bounds and never waited for past them.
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

// Hands the job `kind` for the movie at `path` to a reader of the program at `program`: the one
// made ready before, or one started now; another is started for the next job meanwhile. The reader
// looks at the path, and for a reading opens and reads it; this thread never touches the path.
// Returns at the reader's last report or once the job is past its bounds, never later: a reader
// still running then is ended and reaped without anyone waiting on it. A path no reader can be
// handed (empty, holding NUL, longer than MovieReading::pathBytes) is answered at once as the system
// answers a look at it. Once the program ends (stop()), a job still watched ends at once, and failed.
Reading read(const QString &program, const QString &path, MovieReading::Job kind);

// Runs `work` once fewer than ExportLimits::movieReadingsAtOnce of the works handed here run, in
// the order they were handed over, on one of as many threads kept until the program ends (a reader
// ends with the thread that started it); queued works wait without a thread. False, and `work`
// never runs, when the program ends or no thread can be had.
bool schedule(std::function<void()> work);

// Readers and file looks held by a disk that does not answer: readers killed and not yet reaped,
// and looks given up on that have not returned (OffThread::look). Each holds a thread and, for a
// reader, a process.
int held();
// One more held open, until letGo().
void hold();
void letGo();

// For the program's end: works still queued never run, readings under way end at once, and the
// reader made ready ahead is let go. Nothing waits for any of them.
void stop();
bool stopped();

} // namespace Scripting::MovieReaders
