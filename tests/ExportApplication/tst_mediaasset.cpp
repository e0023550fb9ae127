// A movie's facts as the export program reads them: from the headers alone, as a QuickTime or MPEG-4
// movie only, and without arithmetic that a crafted atom can carry past the largest number (this
// test starts a movie reader built with the signed-overflow check, which ends the reading process at
// such an overflow: the movie then goes unread, "reading it failed.").
#include "ExportApplication/CraftedMovies.h"
#include "Support/BusyThreads.h"
#include "Support/ChildProcesses.h"
#include "ExportApplication/Scripting/MediaAsset.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <ctime>
#include <limits>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Scripting;

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(FIXTURE_MOVIES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An atom of a movie: where it starts, its whole size and its type.
struct Atom
{
    qsizetype offset = -1;
    qsizetype size = 0;
    QByteArray type;
};

// The atoms between `begin` and `end` (32-bit sizes only, as ffmpeg writes small movies).
QList<Atom> atomsIn(const QByteArray &movie, qsizetype begin, qsizetype end)
{
    QList<Atom> atoms;
    for (qsizetype at = begin; at + 8 <= end;) {
        const qsizetype size = qFromBigEndian<quint32>(movie.constData() + at);
        if (size < 8 || size > end - at)
            break;
        atoms.append({at, size, movie.mid(at + 4, 4)});
        at += size;
    }
    return atoms;
}

Atom find(const QList<Atom> &atoms, const char *type)
{
    for (const Atom &atom : atoms)
        if (atom.type == type)
            return atom;
    return {};
}

using CraftedMovies::bigEndian32;
using CraftedMovies::bigEndian64;

} // namespace

class TestMediaAsset : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        qputenv("QUORVELLA_APPLICATION_PATH", MOVIE_READER_DIR);
    }

    // The sample description says one size, the PNG picture inside holds another: the facts are the
    // header's, so no frame was decoded (a frame may be a picture of hundreds of megabytes).
    void factsComeFromTheHeadersAlone()
    {
        QByteArray movie = fixture("png-frame.mov");
        QVERIFY(!movie.isEmpty());
        const qsizetype entry = movie.indexOf("png ") - 4; // the video sample entry in 'stsd'
        QVERIFY(entry > 0);
        // Width and height follow the entry's header, data reference, version, vendor and qualities.
        QCOMPARE(qFromBigEndian<quint16>(movie.constData() + entry + 32), quint16(160));
        qToBigEndian<quint16>(12000, movie.data() + entry + 32);
        qToBigEndian<quint16>(12000, movie.data() + entry + 34);
        const QString path = write("stated.mov", movie);

        QString refusal;
        const std::optional<MediaAsset> asset = MediaAsset::load(path, refusal);
        QVERIFY2(asset, qPrintable(refusal));
        QVERIFY(asset->hasVideoTrack);
        QCOMPARE(asset->naturalSize, QSizeF(12000, 12000));
        QCOMPARE(asset->frameDurationText(), std::optional<QString>("100/2500s"));
        QCOMPARE(asset->durationText(), QStringLiteral("40/1000s"));
    }

    // An atom of a 64-bit size near the largest number, in the movie atom before its header: the
    // demuxer takes it as reaching to the movie atom's end and reads the track before it, and the
    // walk for the movie header stops there instead of summing past the largest number.
    void anAtomOfAHuge64BitSizeEndsTheWalk_data()
    {
        QTest::addColumn<quint64>("size");
        QTest::newRow("largest") << quint64(std::numeric_limits<qint64>::max());
        QTest::newRow("largest less the atom's header") << quint64(std::numeric_limits<qint64>::max() - 16);
        QTest::newRow("past the largest") << std::numeric_limits<quint64>::max() - 7;
    }

    void anAtomOfAHuge64BitSizeEndsTheWalk()
    {
        QFETCH(quint64, size);
        const QByteArray original = fixture("one-second-600.mov");
        const Atom moov = find(atomsIn(original, 0, original.size()), "moov");
        QVERIFY(moov.offset > 0);
        const QList<Atom> children = atomsIn(original, moov.offset + 8, moov.offset + moov.size);
        QVERIFY(find(children, "mvhd").offset > 0 && find(children, "trak").offset > 0);

        // The movie atom again, its header moved behind the huge atom: tracks, huge atom, header.
        QByteArray inside;
        for (const Atom &child : children)
            if (child.type != "mvhd")
                inside += original.mid(child.offset, child.size);
        inside += bigEndian32(1) + "free" + bigEndian64(size);
        const Atom mvhd = find(children, "mvhd");
        inside += original.mid(mvhd.offset, mvhd.size);
        // The movie atom is the file's last, so no chunk offset moves.
        QCOMPARE(moov.offset + moov.size, original.size());
        const QByteArray movie = original.left(moov.offset) + bigEndian32(quint32(inside.size() + 8)) + "moov" + inside;
        const QString path = write("huge-atom.mov", movie);

        QString refusal;
        const std::optional<MediaAsset> asset = MediaAsset::load(path, refusal);
        QVERIFY2(asset, qPrintable(refusal));
        QVERIFY(asset->hasVideoTrack);
        QCOMPARE(asset->naturalSize, QSizeF(64, 36));
        QCOMPARE(asset->frameDurationText(), std::optional<QString>("24/600s"));
        QCOMPARE(asset->durationText(), QStringLiteral("0/0s")); // no movie header before the huge atom
    }

    // The movie header's duration, when it can be true; a fragmented movie's header says 0 and its
    // length is that of its fragments, indexed or not. A header whose time scale or duration no
    // movie has gives no duration at all, as a movie without one.
    void durationsAreTrueOrNone_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("version"); // of the rewritten movie header; -1: as made
        QTest::addColumn<quint32>("timescale");
        QTest::addColumn<quint64>("duration");
        QTest::addColumn<QString>("text");
        QTest::newRow("fragmented") << "fragmented.mov" << -1 << 0u << quint64(0) << "10000/1000s";
        QTest::newRow("fragmented, with an index") << "fragmented-indexed.mov" << -1 << 0u << quint64(0) << "10000/1000s";
        QTest::newRow("version 1") << "one-second-600.mov" << 1 << 600u << quint64(600) << "600/600s";
        QTest::newRow("largest version 1 duration")
            << "one-second-600.mov" << 1 << 600u << quint64(std::numeric_limits<qint64>::max())
            << "9223372036854775807/600s";
        QTest::newRow("version 1 duration of all ones")
            << "one-second-600.mov" << 1 << 600u << std::numeric_limits<quint64>::max() << "0/0s";
        QTest::newRow("time scale 0") << "one-second-600.mov" << 0 << 0u << quint64(50) << "0/0s";
        QTest::newRow("time scale 2^31") << "one-second-600.mov" << 0 << 0x80000000u << quint64(50) << "0/0s";
    }

    void durationsAreTrueOrNone()
    {
        QFETCH(QString, fixture);
        QFETCH(int, version);
        QFETCH(quint32, timescale);
        QFETCH(quint64, duration);
        QFETCH(QString, text);
        QByteArray movie = ::fixture(fixture.toLatin1().constData());
        QVERIFY(!movie.isEmpty());
        if (version >= 0) {
            const Atom moov = find(atomsIn(movie, 0, movie.size()), "moov");
            const QList<Atom> children = atomsIn(movie, moov.offset + 8, moov.offset + moov.size);
            const Atom mvhd = find(children, "mvhd");
            QVERIFY(mvhd.offset > 0 && movie.at(mvhd.offset + 8) == 0);
            // The movie atom is the file's last, so no chunk offset moves when the header grows.
            QCOMPARE(moov.offset + moov.size, movie.size());
            // version and flags, creation and modification times, time scale, duration, the rest
            const QByteArray rest = movie.mid(mvhd.offset + 28, mvhd.size - 28);
            const QByteArray times = version == 1 ? QByteArray(16, '\0') : QByteArray(8, '\0');
            const QByteArray length = version == 1 ? bigEndian64(duration) : bigEndian32(quint32(duration));
            const QByteArray header = CraftedMovies::fullAtom("mvhd", quint32(version) << 24,
                                                              times + bigEndian32(timescale) + length + rest);
            QByteArray inside;
            for (const Atom &child : children)
                inside += child.type == "mvhd" ? header : movie.mid(child.offset, child.size);
            movie = movie.left(moov.offset) + CraftedMovies::atom("moov", inside);
        }
        const QString path = write("duration.mov", movie);

        QString refusal;
        const std::optional<MediaAsset> asset = MediaAsset::load(path, refusal);
        QVERIFY2(asset, qPrintable(refusal));
        QCOMPARE(asset->durationText(), text);
        QCOMPARE(asset->naturalSize, QSizeF(64, 36));
    }

    // Small files on which libavformat works for seconds between two reads, taking gigabytes: each
    // is answered with its facts or refused naming a bound it went past, and the reading's memory is
    // not the caller's. The plain movie shows that such a file is read as a movie.
    void longReadingsStopAtTheLimits_data()
    {
        QTest::addColumn<QByteArray>("movie");
        QTest::addColumn<QByteArray>("hole");
        QTest::addColumn<QString>("duration"); // none: refused
        QTest::addColumn<QString>("refusal");  // a pattern

        CraftedMovies::Track plain;
        plain.samples = 1000;
        plain.edits = 1;
        plain.editSamples = 1000;
        QTest::newRow("plain") << CraftedMovies::movie(plain) << QByteArray() << "1000/600s" << QString();
        CraftedMovies::addLongReadingRows();
    }

    void longReadingsStopAtTheLimits()
    {
        QFETCH(QByteArray, movie);
        QFETCH(QByteArray, hole);
        QFETCH(QString, duration);
        QFETCH(QString, refusal);
        const QString path = m_folder.filePath(QStringLiteral("long.mov"));
        QVERIFY(CraftedMovies::writeMovie(path, movie, hole));

        QVERIFY(CraftedMovies::resetPeakMemory());
        const qint64 peakBefore = CraftedMovies::peakMemoryKb(QCoreApplication::applicationPid());
        QString why;
        const std::optional<MediaAsset> asset = MediaAsset::load(path, why);
        const qint64 peakAfter = CraftedMovies::peakMemoryKb(QCoreApplication::applicationPid());
        QVERIFY(peakBefore > 0);
        QVERIFY2(peakAfter - peakBefore < 64 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(peakAfter - peakBefore)));
        if (duration.isNull()) {
            QVERIFY2(!asset, qPrintable(asset->durationText()));
            QVERIFY2(QRegularExpression(refusal).match(why).hasMatch(), qPrintable(why));
        } else {
            QVERIFY2(asset, qPrintable(why));
            QCOMPARE(asset->durationText(), duration);
            QCOMPARE(asset->naturalSize, QSizeF(64, 36));
        }
    }

    // libavformat writes a movie's creation time with gmtime_r, which takes the C library's lock of
    // the time zone, while other threads of the program format dates and allocate all the time: the
    // reading holds none of their locks, every opening reads the movie, and every reader ends.
    void readingsDoNotWaitOnLocksOfOtherThreads()
    {
        QByteArray movie = fixture("one-second-600.mov");
        const qsizetype header = movie.indexOf("mvhd");
        QVERIFY(header > 0 && movie.at(header + 4) == 0); // version 0: 32-bit times
        qToBigEndian<quint32>(3786825600u, movie.data() + header + 8); // 1 January 2024, seconds since 1904
        const QString path = write("dated.mov", movie);
        const BusyThreads formatting(4, formatADate);

        for (int opening = 1; opening <= 30; ++opening) {
            QString why;
            const std::optional<MediaAsset> asset = MediaAsset::load(path, why);
            QVERIFY2(asset, qPrintable(QStringLiteral("opening %1: %2").arg(opening).arg(why)));
            QCOMPARE(asset->durationText(), QStringLiteral("600/600s"));
        }
        // Every reader has ended and been reaped, but the one made ready for the next reading, which waits.
        const auto onlyTheNextReader = [] {
            const QStringList children = childProcesses();
            return children.size() <= 1 && std::all_of(children.begin(), children.end(), [](const QString &child) {
                       return child.endsWith(u" S");
                   });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(onlyTheNextReader(), qPrintable(childProcesses().join(u',')), 30000);
    }

    // A machine with every processor busy keeps a reading waiting for its turn, ready to run: that is
    // no waiting on a disk, and its processor time counts only what it spends. Here the reading
    // shares this thread's one processor with 80 threads that spin, and spends 70 ms of it, seconds
    // of clock time.
    void aReadingKeptWaitingForAProcessorIsRead()
    {
        CraftedMovies::Track track;
        track.samples = 1500000;
        track.sampleSizeTable = true; // 6 MB of headers, as an editor's movie of seven hours
        const QString path = write("busy.mov", CraftedMovies::movie(track));
        cpu_set_t processors;
        QCOMPARE(::sched_getaffinity(0, sizeof processors, &processors), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(::sched_getcpu(), &one);
        QCOMPARE(::sched_setaffinity(0, sizeof one, &one), 0);
        const auto restore = qScopeGuard([&processors] { ::sched_setaffinity(0, sizeof processors, &processors); });
        // A reader made ready before has every processor; the one made ready now has this one.
        QString why;
        QVERIFY2(MediaAsset::load(QStringLiteral(FIXTURE_MOVIES "/one-second-600.mov"), why), qPrintable(why));

        std::optional<MediaAsset> asset;
        {
            const BusyThreads spinners(80, [] {}); // on this thread's processor, as the reader
            asset = MediaAsset::load(path, why);
        }
        QVERIFY2(asset, qPrintable(why));
        QCOMPARE(asset->durationText(), QStringLiteral("1500000/600s"));
    }

    // The program reads no movie itself: without its reader, the movie is refused, saying so.
    void withoutItsReaderAMovieIsRefused()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        qputenv("QUORVELLA_APPLICATION_PATH", QFile::encodeName(empty.path()));
        const auto restore = qScopeGuard([] { qputenv("QUORVELLA_APPLICATION_PATH", MOVIE_READER_DIR); });
        QString why;
        QVERIFY(!MediaAsset::load(QStringLiteral(FIXTURE_MOVIES "/one-second-600.mov"), why));
        QCOMPARE(why, QStringLiteral("the program that reads movies, quorvella-movie-reader, is not installed."));
    }

    // A track whose media lies in another file, named by an alias beside the movie or by its
    // absolute path: the movie's facts are read from its own headers, and the file named is never
    // opened (a named pipe without a writer would hold the reading until its deadline).
    void dataReferencesAreNotFollowed_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("levels"); // up from the movie's folder and down again; 0: the absolute path only
        QTest::newRow("another movie beside it") << "other.mov" << 1;
        QTest::newRow("another movie by its absolute path") << "other.mov" << 0;
        QTest::newRow("a named pipe beside it") << "pipe.mov" << 1;
        QTest::newRow("a named pipe by its absolute path") << "pipe.mov" << 0;
    }

    void dataReferencesAreNotFollowed()
    {
        QFETCH(QString, target);
        QFETCH(int, levels);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString other = folder.filePath(QStringLiteral("other.mov"));
        QVERIFY(QFile::copy(QStringLiteral(FIXTURE_MOVIES "/one-second-600.mov"), other));
        const QString pipe = folder.filePath(QStringLiteral("pipe.mov"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // Tells of every opening of either file.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(other).constData(), IN_OPEN) >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(pipe).constData(), IN_OPEN) >= 0);

        CraftedMovies::Track track;
        track.dataReference = CraftedMovies::aliasOf(QFile::encodeName(folder.filePath(target)), quint16(levels), quint16(levels));
        const QString path = folder.filePath(QStringLiteral("clip.mov"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(CraftedMovies::movie(track)) > 0);
        file.close();

        QString refusal;
        const std::optional<MediaAsset> asset = MediaAsset::load(path, refusal);
        QVERIFY2(asset, qPrintable(refusal));
        QCOMPARE(asset->durationText(), QStringLiteral("25/600s"));
        char event[sizeof(inotify_event) + NAME_MAX + 1];
        QVERIFY2(::read(watch, event, sizeof event) < 0 && errno == EAGAIN, "the file it names was opened");
    }

    // Whatever stands at the path is read as a QuickTime or MPEG-4 movie or refused, and nothing it
    // names is opened.
    void onlyMoviesAreRead_data()
    {
        const QString movie = QStringLiteral(FIXTURE_MOVIES "/one-second-600.mov");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("refusal");
        const QString notAMovie = QStringLiteral("it is not a QuickTime or MPEG-4 movie.");
        QTest::newRow("concatenation list naming a movie")
            << "concat.mov" << QByteArray("ffconcat version 1.0\nfile '" + QFile::encodeName(movie) + "'\n") << notAMovie;
        QTest::newRow("playlist naming a movie")
            << "hls.mov"
            << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + QFile::encodeName(movie) + "\n#EXT-X-ENDLIST\n")
            << notAMovie;
        QTest::newRow("text") << "text.mov" << QByteArray("not a movie at all") << notAMovie;
        QTest::newRow("empty") << "empty.mov" << QByteArray() << notAMovie;
        QTest::newRow("named pipe") << "pipe.mov" << QByteArray() << "Not a regular file";
    }

    void onlyMoviesAreRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, refusal);
        QString path = m_folder.filePath(name);
        if (name == "pipe.mov") // no writer: an ordinary open would wait for ever
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            path = write(name, contents);
        QString why;
        QVERIFY(!MediaAsset::load(path, why));
        QCOMPARE(why, refusal);
    }

    // The movie's path travels to the reader whole: up to the longest path the system takes, and
    // one it could not take (too long, or with a NUL that would cut it short) is refused as the
    // system refuses it, never read as a shorter path.
    void pathsAreHandedToTheReaderWhole_data()
    {
        QTest::addColumn<QString>("tail"); // after the movie's folder
        QTest::addColumn<int>("length");   // bytes the path is made up to with "./" before the tail; 0: as it is
        QTest::addColumn<QString>("refusal"); // empty: read
        QTest::newRow("NUL inside") << QStringLiteral("clip.mov") + QChar(0) + QStringLiteral("x") << 0 << "No such file or directory";
        QTest::newRow("longest") << "clip.mov" << PATH_MAX - 1 << "";
        QTest::newRow("one byte longer") << "clip.mov" << PATH_MAX << "File name too long";
        QTest::newRow("far longer") << "clip.mov" << 3 * PATH_MAX << "File name too long";
        QTest::newRow("empty") << "" << -1 << "No such file or directory";
    }

    void pathsAreHandedToTheReaderWhole()
    {
        QFETCH(QString, tail);
        QFETCH(int, length);
        QFETCH(QString, refusal);
        QVERIFY(QFile::exists(m_folder.filePath("clip.mov")) || QFile::copy(QStringLiteral(FIXTURE_MOVIES "/one-second-600.mov"), m_folder.filePath("clip.mov")));
        QString folder = m_folder.path() + u'/';
        while (length > 0 && QFile::encodeName(folder + tail).size() < length - 1)
            folder += QStringLiteral("./");
        if (length > 0 && QFile::encodeName(folder + tail).size() < length)
            folder += u'/';
        const QString path = length < 0 ? QString() : folder + tail;
        if (length > 0)
            QCOMPARE(QFile::encodeName(path).size(), length);
        QString why;
        const std::optional<MediaAsset> asset = MediaAsset::load(path, why);
        QCOMPARE(why, refusal);
        QCOMPARE(asset.has_value(), refusal.isEmpty());
        if (asset)
            QCOMPARE(asset->durationText(), QStringLiteral("600/600s"));
        // Looked at only, the same path is there or not as read.
        const std::optional<MediaAsset::Looked> looked = MediaAsset::looked(MediaAsset::look(path));
        QVERIFY(looked);
        QCOMPARE(looked->error == 0 && S_ISREG(looked->fileType), refusal.isEmpty());
    }

    // The reader takes from its socket only a job it can do: a known kind and a whole path, no longer
    // than the system takes and without a NUL; on anything else it ends without a word.
    void theReaderTakesOnlyWholeJobs_data()
    {
        const QByteArray movie = QFile::encodeName(QStringLiteral(FIXTURE_MOVIES "/one-second-600.mov"));
        QTest::addColumn<QByteArray>("job");
        QTest::addColumn<bool>("answered");
        QTest::newRow("a look") << QByteArray("l" + movie) << true;
        QTest::newRow("the longest path") << QByteArray("l" + QByteArray("/").repeated(PATH_MAX - 1 - movie.size()) + movie) << true;
        QTest::newRow("a path one byte longer") << QByteArray("l" + QByteArray("/").repeated(PATH_MAX - movie.size()) + movie) << false;
        QTest::newRow("a NUL inside") << QByteArray("l" + movie + '\0' + "x") << false;
        QTest::newRow("no path") << QByteArray("l") << false;
        QTest::newRow("an unknown kind") << QByteArray("x" + movie) << false;
    }

    void theReaderTakesOnlyWholeJobs()
    {
        QFETCH(QByteArray, job);
        QFETCH(bool, answered);
        int ends[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
        auto closeSocket = qScopeGuard([&ends] { ::close(ends[0]); });
        const QByteArray program = QByteArray(MOVIE_READER_DIR "/quorvella-movie-reader");
        QList<QByteArray> arguments{program, QByteArray::number(::getpid()), "8000", "100000000"};
        char *argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(), arguments[3].data(), nullptr};
        char *environment[] = {nullptr};
        posix_spawn_file_actions_t actions;
        QCOMPARE(::posix_spawn_file_actions_init(&actions), 0);
        ::posix_spawn_file_actions_adddup2(&actions, ends[1], MovieReading::jobDescriptor);
        pid_t reader = -1;
        const int spawned = ::posix_spawn(&reader, program.constData(), &actions, nullptr, argv, environment);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        QCOMPARE(spawned, 0);
        int answers[2];
        QCOMPARE(::pipe2(answers, O_CLOEXEC), 0);
        const ssize_t sent = MovieReading::sendJob(ends[0], job.constData(), size_t(job.size()), answers[1]);
        ::close(answers[1]);
        closeSocket.dismiss();
        ::close(ends[0]); // the reader takes one job, and waits for no other
        QCOMPARE(sent, ssize_t(job.size()));

        // Every report up to the reader's end (its end of the pipe closes with it).
        QList<MovieReading::Report> reports;
        MovieReading::Report report;
        while (::read(answers[0], &report, sizeof report) == ssize_t(sizeof report))
            reports.append(report);
        ::close(answers[0]);
        int status = -1;
        QCOMPARE(::waitpid(reader, &status, 0), reader);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (!answered) {
            QVERIFY(reports.isEmpty());
            return;
        }
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports.at(0).kind, int(MovieReading::Report::started));
        QCOMPARE(reports.at(1).kind, int(MovieReading::Report::looked));
        QCOMPARE(reports.at(1).error, 0);
        QVERIFY(S_ISREG(reports.at(1).fileType));
    }

private:
    QString write(const QString &name, const QByteArray &contents)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return QString();
        return path;
    }

    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestMediaAsset)
#include "tst_mediaasset.moc"
