#pragma once

// Small movies made with ffmpeg at test time: a few seconds of a test pattern at the given frame rate
// and time scales.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace TestSupport {

struct MovieSpec
{
    QString frameRate;          // ffmpeg rate text: "25", "30000/1001"
    double seconds = 1;
    int trackTimescale = 0;     // 0: ffmpeg's choice
    int movieTimescale = 0;     // 0: ffmpeg's choice (1000)
    QString size = QStringLiteral("64x36");
};

// Writes the movie to `path`; returns an empty text on success, else what went wrong.
inline QString makeMovie(const QString &path, const MovieSpec &spec)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return QStringLiteral("ffmpeg is not installed (scripts/install-deps installs it)");
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc=size=%1:rate=%2").arg(spec.size, spec.frameRate),
                          QStringLiteral("-t"), QString::number(spec.seconds), QStringLiteral("-c:v"), QStringLiteral("mpeg4")};
    if (spec.trackTimescale)
        arguments << QStringLiteral("-video_track_timescale") << QString::number(spec.trackTimescale);
    if (spec.movieTimescale)
        arguments << QStringLiteral("-movie_timescale") << QString::number(spec.movieTimescale);
    arguments << path;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ffmpeg, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(process.readAll());
    return {};
}

} // namespace TestSupport
