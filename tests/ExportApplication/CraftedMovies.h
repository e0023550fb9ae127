#pragma once

// Small QuickTime movies written byte by byte, for the readings that a movie's tables, edit list or
// compressed header make long: one video track whose samples are one byte each, all in one chunk.

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

namespace CraftedMovies {

inline QByteArray bigEndian16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray bigEndian64(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

inline QByteArray atom(const char *type, const QByteArray &contents)
{
    return bigEndian32(quint32(contents.size() + 8)) + QByteArray(type, 4) + contents;
}

// An atom that starts with a version and 24 bits of flags.
inline QByteArray fullAtom(const char *type, quint32 versionAndFlags, const QByteArray &contents)
{
    return atom(type, bigEndian32(versionAndFlags) + contents);
}

// The movie header, version 0, at `timescale`.
inline QByteArray movieHeader(quint32 timescale, quint32 duration)
{
    const QByteArray identity = bigEndian32(0x10000) + QByteArray(12, '\0') + bigEndian32(0x10000)
                                + QByteArray(12, '\0') + bigEndian32(0x40000000);
    return fullAtom("mvhd", 0,
                    bigEndian32(0) + bigEndian32(0) + bigEndian32(timescale) + bigEndian32(duration)
                        + bigEndian32(0x10000) + bigEndian16(0x100) + QByteArray(10, '\0') + identity
                        + QByteArray(24, '\0') + bigEndian32(2));
}

// A data reference entry of the kind the editor's own movies use: the media is in this file.
inline QByteArray selfReference()
{
    return fullAtom("url ", 1, QByteArray());
}

// An alias record naming the file at the absolute `path`, which lies `levelsUp` folders above the
// movie's folder and then `levelsDown` folders down (1 and 1: beside the movie).
inline QByteArray aliasOf(const QByteArray &path, quint16 levelsUp, quint16 levelsDown)
{
    const QByteArray fileName = path.mid(path.lastIndexOf('/') + 1).left(63);
    QByteArray record = QByteArray(4, '\0') + bigEndian16(0) + bigEndian16(0); // creator, record size, version
    record += bigEndian16(0);                                                  // kind: a file
    record += char(0) + QByteArray(27, '\0');                                  // volume name
    record += bigEndian32(0) + bigEndian32(0) + bigEndian32(0);                // volume date, kinds, parent folder
    record += char(fileName.size()) + fileName.leftJustified(63, '\0');        // file name
    record += bigEndian32(0) + bigEndian32(0) + QByteArray(8, '\0');           // file number, date, type, creator
    record += bigEndian16(levelsUp) + bigEndian16(levelsDown);
    record += bigEndian32(0) + bigEndian16(0) + QByteArray(10, '\0');          // attributes, file system, reserved
    record += bigEndian16(2) + bigEndian16(quint16(path.size())) + path;       // the absolute path
    if (path.size() % 2)
        record += '\0';
    record += bigEndian16(0xffff) + bigEndian16(0);                            // the end
    return fullAtom("alis", 0, record);
}

struct Track
{
    quint32 samples = 25;
    quint32 timescale = 600;
    // Entries that the edit list repeats, each taking `editSamples` samples from the start; no edit
    // list when 0.
    quint32 edits = 0;
    quint32 editSamples = 0;
    QByteArray dataReference = selfReference();
    // The size of each sample in a table of its own, as in an editor's movie, rather than once for all.
    bool sampleSizeTable = false;
};

// A movie of `tracks` tracks of 64x36 MPEG-4 video whose samples last one unit of the time scale
// each, in one chunk of one byte per sample; the header says the track's length.
inline QByteArray movie(const Track &track, int tracks = 1)
{
    const QByteArray ftyp = atom("ftyp", "qt  " + bigEndian32(0) + "qt  ");
    const QByteArray mdat = atom("mdat", QByteArray(64, '\0'));
    const quint32 chunkOffset = quint32(ftyp.size() + 8);

    QByteArray edits;
    if (track.edits) {
        const QByteArray edit = bigEndian32(track.editSamples) + bigEndian32(0) + bigEndian32(0x10000);
        edits = atom("edts", fullAtom("elst", 0, bigEndian32(track.edits) + edit.repeated(int(track.edits))));
    }
    const QByteArray identity = bigEndian32(0x10000) + QByteArray(12, '\0') + bigEndian32(0x10000)
                                + QByteArray(12, '\0') + bigEndian32(0x40000000);
    const QByteArray tkhd = fullAtom("tkhd", 3,
                                     bigEndian32(0) + bigEndian32(0) + bigEndian32(1) + bigEndian32(0)
                                         + bigEndian32(track.samples) + QByteArray(8, '\0') + QByteArray(8, '\0')
                                         + identity + bigEndian32(64 << 16) + bigEndian32(36 << 16));
    const QByteArray mdhd = fullAtom("mdhd", 0,
                                     bigEndian32(0) + bigEndian32(0) + bigEndian32(track.timescale)
                                         + bigEndian32(track.samples) + bigEndian16(0x7fff) + bigEndian16(0));
    const QByteArray hdlr = fullAtom("hdlr", 0, "mhlr" + QByteArray("vide") + QByteArray(12, '\0') + '\0');
    const QByteArray sampleEntry = atom("mp4v", QByteArray(6, '\0') + bigEndian16(1) + QByteArray(16, '\0')
                                                    + bigEndian16(64) + bigEndian16(36) + bigEndian32(0x480000)
                                                    + bigEndian32(0x480000) + bigEndian32(0) + bigEndian16(1)
                                                    + QByteArray(32, '\0') + bigEndian16(24) + bigEndian16(0xffff));
    const QByteArray stbl = atom(
        "stbl", fullAtom("stsd", 0, bigEndian32(1) + sampleEntry)
                    + fullAtom("stts", 0, bigEndian32(1) + bigEndian32(track.samples) + bigEndian32(1))
                    + fullAtom("stsc", 0, bigEndian32(1) + bigEndian32(1) + bigEndian32(track.samples) + bigEndian32(1))
                    + fullAtom("stsz", 0,
                               track.sampleSizeTable ? bigEndian32(0) + bigEndian32(track.samples)
                                                           + bigEndian32(1).repeated(int(track.samples))
                                                     : bigEndian32(1) + bigEndian32(track.samples))
                    + fullAtom("stco", 0, bigEndian32(1) + bigEndian32(chunkOffset)));
    const QByteArray dinf = atom("dinf", fullAtom("dref", 0, bigEndian32(1) + track.dataReference));
    const QByteArray minf = atom("minf", fullAtom("vmhd", 1, QByteArray(8, '\0')) + dinf + stbl);
    const QByteArray trak = atom("trak", tkhd + edits + atom("mdia", mdhd + hdlr + minf));
    return ftyp + mdat + atom("moov", movieHeader(track.timescale, track.samples) + trak.repeated(tracks));
}

// A movie whose header is compressed ('cmov'): it inflates to `inflated` bytes of empty atoms.
inline QByteArray compressedHeader(quint32 inflated)
{
    const QByteArray atoms = atom("free", QByteArray()).repeated(int(inflated / 8));
    const QByteArray deflated = qCompress(atoms, 9).mid(4); // without Qt's length in front: a zlib stream
    const QByteArray cmov = atom("cmov", atom("dcom", "zlib") + atom("cmvd", bigEndian32(quint32(atoms.size())) + deflated));
    return atom("ftyp", "qt  " + bigEndian32(0) + "qt  ") + atom("moov", cmov);
}

// Starts this process's peak memory again from what it holds now.
inline bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The most memory the process `pid` has held so far, in KiB; 0 when it cannot be read.
inline qint64 peakMemoryKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression peak(QStringLiteral("^VmHWM:\\s*(\\d+) kB$"), QRegularExpression::MultilineOption);
    return peak.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

// The bytes of the movie atoms at the top level of `movie`: the headers whose size bounds a reading.
inline qint64 movieAtomBytes(const QByteArray &movie)
{
    qint64 bytes = 0;
    for (qsizetype at = 0; at + 8 <= movie.size();) {
        const qsizetype size = qFromBigEndian<quint32>(movie.constData() + at);
        if (size < 8 || size > movie.size() - at)
            break;
        if (movie.mid(at + 4, 4) == "moov")
            bytes += size;
        at += size;
    }
    return bytes;
}

// The refusal of a reading that went past the memory (or the processor time) that the bytes of the
// movie's headers allow, as a pattern.
inline QString overMemory(const QByteArray &movie)
{
    return QStringLiteral("^reading it took more than \\d+ MiB of memory, the most that %1 bytes of headers allow\\.$")
        .arg(movieAtomBytes(movie));
}
inline QString overProcessorTime(const QByteArray &movie)
{
    return QStringLiteral("^reading it took more than \\d+ ms of processor time, the most that %1 bytes of headers "
                          "allow\\.$")
        .arg(movieAtomBytes(movie));
}

// Rows of "movie", "duration" and "refusal" (a pattern; none when the movie is read): small movies on
// which libavformat works for seconds between two reads or takes gigabytes, unless its reading is
// bounded, each refused for the one bound it asks past; and a movie at libavformat's cap of tracks.
inline void addLongReadingRows()
{
    Track edits;
    edits.samples = 1000;
    edits.edits = 100000; // 1.2 MB, an index of 100 million samples: 2.3 GB
    edits.editSamples = 1000;
    const QByteArray editList = movie(edits);
    QTest::newRow("edit list of 100,000 entries of 1,000 samples") << editList << QString() << overMemory(editList);
    Track samples;
    samples.samples = 30000000; // an index of 720 MB
    const QByteArray table = movie(samples);
    QTest::newRow("table of 30 million samples past the file's end") << table << QString() << overMemory(table);
    const QByteArray inflating = compressedHeader(96 * 1024 * 1024);
    QTest::newRow("header inflating to 96 MiB of empty atoms") << inflating << QString() << overMemory(inflating);
    // Walked one by one, with no header to allow more than the base.
    const QByteArray atoms = QByteArray("\0\0\0\x08" "free", 8).repeated(4 * 1024 * 1024);
    QTest::newRow("4 million empty atoms") << atoms << QString() << overProcessorTime(atoms);
    // libavformat reads 1,000 and refuses the movie beyond them, as out of memory.
    QTest::newRow("1,000 tracks") << movie(Track(), 1000) << QStringLiteral("25/600s") << QString();
    QTest::newRow("1,001 tracks") << movie(Track(), 1001) << QString()
                                  << QStringLiteral("^it has more tracks than can be read\\.$");
}

} // namespace CraftedMovies
