#pragma once

#include "ExportApplication/Scripting/MovieReaders.h"

#include <QSizeF>
#include <QString>

#include <optional>

namespace Scripting {

// What reading a movie's file gave, carried from the thread that read it to the model's.
struct MovieRead
{
    bool reachable = true;         // false: no regular file at the path, when only such a one was to be read
    QString refusal;               // why the file was not opened; empty once a reading began
    MovieReaders::Reading reading; // how its reading ended

    // A reading that never ran because the program ends.
    static MovieRead quitting() { return {true, QStringLiteral("Quorvella Export is quitting."), {}}; }
};

// The facts of a movie file that an asset reports, read with libavformat: the movie's duration at the
// movie's own time scale (0/0 when it has none) and the first video track's size, time scale and
// frame rate.
struct MediaAsset
{
    qint64 durationValue = 0;
    qint32 durationTimescale = 0;
    bool hasVideoTrack = false;
    QSizeF naturalSize;            // of the first video track
    qint32 naturalTimeScale = 0;   // of the first video track
    float nominalFrameRate = 0;    // of the first video track, frames a second

    // "<value>/<timescale>s" of the movie's duration.
    QString durationText() const;
    // "<time scale / frame rate>/<time scale>s" of the first video track, the quotient taken in single
    // precision and truncated; none without a video track or at a frame rate of 0.
    std::optional<QString> frameDurationText() const;

    // Reads the facts of the movie at `path` from its headers, without decoding a frame, as a
    // QuickTime or MPEG-4 movie and nothing else: a file of any other kind is refused, and no other
    // file or address that the movie names is opened. The movie reader (quorvella-movie-reader, found
    // with Platform::Applications::helperProgram; see MovieReaders) looks at the path, opens it (a
    // regular file only: a pipe or device in its place is refused without waiting on it) and reads
    // it, held to a processor time, a memory and a clock time (ExportLimits) and given up once it
    // waits ExportLimits::movieWaitMs on a disk that does not answer: this returns then at the
    // latest, and no thread of the program ever touches the path. It waits for all that, so never on
    // the main thread. While movieReadersHeld are held, the movie is refused at once as on a disk that
    // does not answer. With `onlyReachable`, a path that leads to no regular file gives an
    // unreachable read and nothing else.
    static MovieRead read(const QString &path, bool onlyReachable = false);

    // What a look at a path found: the look's errno (0 when something is there) and the S_IFMT bits
    // of what is there.
    struct Looked
    {
        int error = 0;
        quint32 fileType = 0;
    };
    // Looks at the path of a movie (following links) as read() does, within the same bounds, without
    // opening it; on a thread that may wait.
    static MovieRead look(const QString &path);
    // What look() found; none when the look was not made or not answered (take() says why).
    static std::optional<Looked> looked(const MovieRead &look);
    // What a read gave, in one step on the model's thread: none when the movie is not read;
    // `refusal` then says why, as the end of a sentence.
    static std::optional<MediaAsset> take(const MovieRead &read, QString &refusal);
    // Both at once, on a thread that may wait.
    static std::optional<MediaAsset> load(const QString &path, QString &refusal) { return take(read(path), refusal); }
};

} // namespace Scripting
