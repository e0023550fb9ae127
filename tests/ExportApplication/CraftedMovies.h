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

// A zlib stream of `copies` times 258 bytes and 8 more, `period` (8 bytes) over and over, made by
// hand so that no gigabyte is held here: one block of fixed codes, `period` as literals, then copies
// of 258 bytes from 8 back, and the Adler-32 sum of it all.
inline QByteArray repeatedStream(const QByteArray &period, quint32 copies)
{
    QByteArray stream("\x78\x01", 2); // deflate, 32 KiB window, no dictionary
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](quint32 value, int length) { // least significant bit first
        bits |= value << count;
        for (count += length; count >= 8; count -= 8, bits >>= 8)
            stream += char(bits & 0xff);
    };
    const auto putCode = [&](quint32 code, int length) { // a Huffman code, most significant bit first
        for (int bit = length - 1; bit >= 0; --bit)
            put((code >> bit) & 1, 1);
    };
    put(1, 1); // the last block
    put(1, 2); // of fixed codes
    for (const char byte : period)
        putCode(0x30 + quint8(byte), 8); // literals 0 to 143
    for (quint32 copy = 0; copy < copies; ++copy) {
        putCode(0xc5, 8); // length 258
        putCode(5, 5);    // distance 7 or 8,
        put(1, 1);        // 8
    }
    putCode(0, 7); // end of block
    if (count > 0)
        put(0, 8 - count);
    // Adler-32, a period at a time: its 8 bytes add their sum to a, and to b eight times a and their
    // sums from each byte on.
    constexpr quint64 modulus = 65521;
    quint64 sum = 0;
    quint64 weighted = 0;
    for (int i = 0; i < 8; ++i) {
        sum += quint8(period.at(i));
        weighted += quint64(8 - i) * quint8(period.at(i));
    }
    const quint64 periods = (quint64(copies) * 258 + 8) / 8;
    quint64 a = 1;
    quint64 b = 0;
    for (quint64 i = 0; i < periods; ++i) {
        b = (b + 8 * a + weighted) % modulus;
        a = (a + sum) % modulus;
    }
    return stream + bigEndian32(quint32(b << 16 | a));
}

// A movie whose header is compressed ('cmov'): it inflates to at least `inflated` bytes of empty
// atoms, 258 * 4 bytes more at most.
inline QByteArray compressedHeader(quint32 inflated)
{
    const quint32 copies = (inflated / (258 * 4) + 1) * 4; // so that the atoms end with the stream
    const QByteArray deflated = repeatedStream(atom("free", QByteArray()), copies);
    const QByteArray cmov = atom("cmov", atom("dcom", "zlib") + atom("cmvd", bigEndian32(copies * 258 + 8) + deflated));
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

// The refusals of a reading that went past one of its bounds, as patterns.
inline QString overMemory()
{
    return QStringLiteral("reading it took more than \\d+ MiB of memory\\.");
}
inline QString overProcessorTime()
{
    return QStringLiteral("reading it took more than [\\d.]+ s of processor time\\.");
}
inline QString overClockTime()
{
    return QStringLiteral("reading it took more than [\\d.]+ s\\.");
}

// A pattern of any of `refusals` (patterns), the whole text: which bound a file that meets several
// meets first depends on the machine.
inline QString anyOf(const QStringList &refusals)
{
    return QStringLiteral("^(%1)$").arg(refusals.join(u'|'));
}

// Writes `movie` at `path`, then when `holeType` is given an atom of that type whose contents are a
// hole of a sparse file of 1 GiB: a few bytes on disk, declared as headers.
inline bool writeMovie(const QString &path, const QByteArray &movie, const QByteArray &holeType = QByteArray())
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(movie) != movie.size())
        return false;
    if (holeType.isEmpty())
        return true;
    constexpr qint64 holeBytes = qint64(1) << 30;
    return file.write(bigEndian32(quint32(holeBytes + 8)) + holeType) == 8 && file.resize(file.size() + holeBytes);
}

// Rows of "movie", "hole" (the type of an atom of a 1 GiB hole after it, or none), "duration" and
// "refusal" (a pattern; none when the movie is read): small movies on which libavformat works for
// seconds between two reads or takes gigabytes, unless its reading is bounded, each refused naming a
// bound it meets; the same with a hole declared as headers, which buys nothing; a movie that asks
// for much but within the bounds, and one at libavformat's cap of tracks, read.
inline void addLongReadingRows()
{
    const QString anyBound = anyOf({overMemory(), overProcessorTime(), overClockTime()});
    const QString overTime = anyOf({overProcessorTime(), overClockTime()});
    Track edits;
    edits.samples = 1000;
    edits.edits = 100000; // 1.2 MB, an index of 100 million samples: 1.9 GiB, 2 s
    edits.editSamples = 1000;
    const QByteArray editList = movie(edits);
    QTest::newRow("edit list of 100,000 entries of 1,000 samples") << editList << QByteArray() << QString() << anyBound;
    QTest::newRow("the same, and a hole declared as a second movie atom")
        << editList << QByteArray("moov") << QString() << anyBound;
    Track samples;
    samples.samples = 120000000; // libavutil is asked for 2.7 GiB at once
    const QByteArray table = movie(samples);
    QTest::newRow("table of 120 million samples") << table << QByteArray() << QString() << anyBound;
    QTest::newRow("the same, and a hole declared as a fragment index")
        << table << QByteArray("mfra") << QString() << anyBound;
    // Within the memory, 100 million atoms to walk: 30 to 40 s of processor time.
    QTest::newRow("header inflating to 768 MiB of empty atoms")
        << compressedHeader(768 * 1024 * 1024) << QByteArray() << QString() << overTime;
    // A walk of 2 to 5 s, to the file's end, where no movie is found.
    const QByteArray atoms = QByteArray("\0\0\0\x08" "free", 8).repeated(4 * 1024 * 1024);
    QTest::newRow("4 million empty atoms")
        << atoms << QByteArray() << QString()
        << anyOf({QStringLiteral("it is not a QuickTime or MPEG-4 movie\\."), overProcessorTime(), overClockTime()});
    // An index of 687 MiB, in 0.6 s.
    Track large;
    large.samples = 30000000;
    QTest::newRow("table of 30 million samples") << movie(large) << QByteArray() << QStringLiteral("30000000/600s") << QString();
    // libavformat reads 1,000 and refuses the movie beyond them, as out of memory.
    QTest::newRow("1,000 tracks") << movie(Track(), 1000) << QByteArray() << QStringLiteral("25/600s") << QString();
    QTest::newRow("1,001 tracks") << movie(Track(), 1001) << QByteArray() << QString()
                                  << QStringLiteral("^it has more tracks than can be read\\.$");
}

} // namespace CraftedMovies
