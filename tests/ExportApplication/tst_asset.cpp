// The asset: its location from each way of making it, its properties, metadata and data options, and
// the facts of its media and description files.
#include "ExportApplication/Scripting/Asset.h"

#include "Support/StdoutCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Scripting;

namespace {

// Wraps QUrl::fromLocalFile so that expected values are built the same way as the URLs the tests
// hand to Asset.
QUrl file(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Replaces any earlier file at the path. A failed open records the failure and returns from this
// helper only, so the calling test keeps running and also fails at its own later checks.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(contents);
}

} // namespace

class TestAsset : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. A scratch folder that could not be made fails here,
    // instead of in every test that writes a file.
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        // Set once before any slot runs, so every test that builds or loads an Asset runs with the
        // same reader.
        qputenv("QUORVELLA_APPLICATION_PATH", MOVIE_READER_DIR); // the reader this build made
    }

    // Each row gives the path handed to Asset and the media and description extensions it should
    // then report. nullopt means the asset has no such file. The .fcpxml row expects mov as media,
    // so the given path's extension does not fix the media extension. The .MOV row expects neither
    // file, so matching is case-sensitive, and an extension it does not know leaves the asset with
    // no files.
    void madeFromAFileURL_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("media");
        QTest::addColumn<std::optional<QString>>("description");
        QTest::newRow("mp4") << "/x/clip.mp4" << std::optional<QString>("mp4") << std::optional<QString>("fcpxml");
        QTest::newRow("mov") << "/x/clip.mov" << std::optional<QString>("mov") << std::optional<QString>("fcpxml");
        QTest::newRow("fcpxml") << "/x/clip.fcpxml" << std::optional<QString>("mov") << std::optional<QString>("fcpxml");
        QTest::newRow("MOV: case counts") << "/x/clip.MOV" << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("no extension") << "/x/clip" << std::optional<QString>() << std::optional<QString>();
    }

    // Whatever the extension, the principal URL and name lose it, and each file is rebuilt as
    // folder, name and extension. For the mp4 row, /x/clip.mp4 gives /x/clip, /x/clip.mp4 and
    // /x/clip.fcpxml.
    void madeFromAFileURL()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, media);
        QFETCH(std::optional<QString>, description);
        const Asset asset(file(path));
        QCOMPARE(asset.principalURL(), file("/x/clip"));
        QCOMPARE(asset.folderLocation(), file("/x"));
        QCOMPARE(asset.name(), QStringLiteral("clip"));
        QCOMPARE(asset.mediaExtension(), media);
        QCOMPARE(asset.descExtension(), description);
        QCOMPARE(asset.hasMedia(), media.has_value());
        QCOMPARE(asset.hasDescription(), description.has_value());
        QCOMPARE(asset.mediaFile(), media ? std::optional<QUrl>(file("/x/clip." + *media)) : std::nullopt);
        QCOMPARE(asset.descFile(), description ? std::optional<QUrl>(file("/x/clip." + *description)) : std::nullopt);
    }

    // Made from a name, a folder, a media extension and no description. folderLocation keeps the
    // folder's trailing slash, and the principal URL is that folder with the name appended.
    void madeAtALocation()
    {
        const Asset asset(QStringLiteral("clip"), file("/x/y/"), QStringLiteral("mov"), std::nullopt);
        QCOMPARE(asset.principalURL(), file("/x/y/clip"));
        QCOMPARE(asset.folderLocation(), file("/x/y/"));
        QCOMPARE(asset.name(), QStringLiteral("clip"));
        QCOMPARE(asset.mediaFile(), std::optional<QUrl>(file("/x/y/clip.mov")));
        QVERIFY(!asset.descFile());
        // A false flag is absent, not false.
        QCOMPARE(asset.locationInfo(), QVariantMap({{"folder", file("/x/y/")}, {"basename", "clip"}, {"hasMedia", true}}));
    }

    // A default asset has no location. Its name falls back to an Untitled prefix, and each media
    // fact reads as n/a or a zero size.
    void madeBare()
    {
        Asset asset;
        QVERIFY(asset.principalURL().isEmpty());
        QVERIFY(!asset.mediaFile());
        QVERIFY(asset.name().startsWith("Untitled "));
        QCOMPARE(asset.duration(), QStringLiteral("n/a"));
        QCOMPARE(asset.frameDuration(), QStringLiteral("n/a"));
        QCOMPARE(asset.frameSize(), QSizeF(0, 0));
        QVERIFY(!asset.hasRoles());
    }

    void extensionSettersLog()
    {
        Asset asset(file("/x/clip.mov"));
        // The id is read before capture starts, so the expected lines can embed it and reading it
        // adds no line.
        const QString id = asset.uniqueID();
        StdoutCapture capture;
        asset.setMediaExtension(std::nullopt);
        asset.setDescExtension(QStringLiteral("xml"));
        QCOMPARE(asset.descExtension(), std::optional<QString>("xml"));
        // Three lines in this order: one per setter, with a cleared extension shown as (null),
        // then a property line for descExtension.
        QCOMPARE(capture.lines(), QStringList({
            "[Quorvella] INFO - Asset " + id + " setting property mediaExtension (null)",
            "[Quorvella] INFO - Asset " + id + " setting property descExtension xml",
            "[Quorvella] INFO - Asset " + id + " property descExtension xml",
        }));
        // Clearing the media extension leaves the asset without media, even though it was made
        // from a .mov path.
        QVERIFY(!asset.hasMedia());
    }

    // The map taken after the first addMetadata must still say s-1 after later calls change the
    // asset, so metadata() hands out a copy. Adding under a key already there replaces its value,
    // so shareID becomes s-2. A key never added reads as an invalid QVariant, and
    // setMetadata(nullopt) clears to an empty map.
    void metadataIsCopiedOut()
    {
        Asset asset(file("/x/clip.mov"));
        QCOMPARE(asset.metadata(), QVariantMap());
        asset.addMetadata(QStringLiteral("s-1"), kFCPXShareMetadataKeyShareID);
        const QVariantMap copy = asset.metadata();
        asset.addMetadata(QStringLiteral("s-2"), kFCPXShareMetadataKeyShareID);
        asset.addMetadata(QStringLiteral("e-1"), kFCPXShareMetadataKeyEpisodeID);
        QCOMPARE(copy, QVariantMap({{kFCPXShareMetadataKeyShareID, "s-1"}}));
        QCOMPARE(asset.shareID(), QVariant("s-2"));
        QCOMPARE(asset.episodeID(), QVariant("e-1"));
        QVERIFY(!asset.episodeNumber().isValid());
        asset.setMetadata(std::nullopt);
        QCOMPARE(asset.metadata(), QVariantMap());
    }

    // setDataOption works before any options map was set. setDataOptions then replaces the whole
    // map rather than merging into it, so codec is gone. nullopt clears the map to empty.
    void dataOptionsAreKeptWithoutAMapToo()
    {
        Asset asset(file("/x/clip.mov"));
        asset.setDataOption(QStringLiteral("h264"), QStringLiteral("codec"));
        QCOMPARE(asset.dataOptionForKey("codec"), QVariant("h264"));
        QCOMPARE(asset.dataOptions(), QVariantMap({{"codec", "h264"}}));
        asset.setDataOptions(QVariantMap{{"a", "b"}});
        QVERIFY(!asset.dataOptionForKey("codec").isValid());
        asset.setDataOptions(std::nullopt);
        QCOMPARE(asset.dataOptions(), QVariantMap());
    }

    // Durations are written as value/scale. Ten seconds at 600 gives 6000/600s, and 600 / 25 fps
    // gives 24/600s. For 29.97 fps the duration uses scale 1000 (2.002 s is 2002/1000s), while the
    // frame duration uses 30000: 30000 / (30000/1001) = 1001. For 25 fps, 2500 / 25 = 100. One
    // frame at 25 fps lasts 1/25 s, which is 40/1000s.
    void movieFacts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QString>("frameDuration");
        QTest::newRow("10 s at time scale 600") << "ten-seconds-600.mov" << "6000/600s" << QSizeF(64, 36) << "24/600s";
        QTest::newRow("29.97 fps") << "ntsc-2997.mov" << "2002/1000s" << QSizeF(320, 180) << "1001/30000s";
        QTest::newRow("25 fps") << "pal-25.mov" << "2000/1000s" << QSizeF(160, 90) << "100/2500s";
        QTest::newRow("one PNG frame") << "png-frame.mov" << "40/1000s" << QSizeF(160, 90) << "100/2500s";
    }

    void movieFacts()
    {
        QFETCH(QString, name);
        QFETCH(QString, duration);
        QFETCH(QSizeF, size);
        QFETCH(QString, frameDuration);
        Asset asset(QUrl::fromLocalFile(QStringLiteral(FIXTURE_MOVIES "/") + name));
        // Before loadMedia an existing file already reads 0/0s, which sets it apart from the n/a
        // of a missing file.
        QCOMPARE(asset.duration(), QStringLiteral("0/0s")); // there, but not loaded
        QCOMPARE(asset.frameDuration(), QStringLiteral("n/a"));
        // loadMedia returns nullopt on success, and only after that are the real facts read.
        QCOMPARE(asset.loadMedia(), std::nullopt);
        QVERIFY(asset.mediaLoaded());
        QCOMPARE(asset.duration(), duration);
        QCOMPARE(asset.frameSize(), size);
        QCOMPARE(asset.frameDuration(), frameDuration);
    }

    // A missing file stays unloaded and reads n/a throughout, unlike a file that exists but is
    // unloaded, which reads 0/0s.
    void mediaThatIsNotThere()
    {
        Asset asset(QUrl::fromLocalFile(m_scratch.filePath("missing.mov")));
        asset.loadMedia();
        QVERIFY(!asset.mediaLoaded());
        QCOMPARE(asset.duration(), QStringLiteral("n/a"));
        QCOMPARE(asset.frameSize(), QSizeF(0, 0));
        QCOMPARE(asset.frameDuration(), QStringLiteral("n/a"));
    }

    // Refused with the reason, and left as a movie that is there but not loaded.
    void mediaThatIsNoMovieIsNotLoaded()
    {
        const QString path = m_scratch.filePath("garbage.mov");
        writeFile(path, "not a movie at all");
        Asset asset(QUrl::fromLocalFile(path));
        // The refusal reason comes back as text. The duration stays at the 0/0s of an existing but
        // unloaded file.
        QCOMPARE(asset.loadMedia(), std::optional<QString>("it is not a QuickTime or MPEG-4 movie."));
        QVERIFY(!asset.mediaLoaded());
        QCOMPARE(asset.duration(), QStringLiteral("0/0s"));
        QCOMPARE(asset.frameSize(), QSizeF(0, 0));
        QCOMPARE(asset.frameDuration(), QStringLiteral("n/a"));
    }

    // Frame duration is the time scale divided by the frame rate, rounded to the nearest tick and
    // not truncated. 600 / 24.0001 is about 23.9999, which gives 24. 600 / 23.976 is about 25.025,
    // which gives 25. A rate of zero gives no text instead of a division by zero.
    void frameDurationArithmetic_data()
    {
        QTest::addColumn<qint32>("timeScale");
        QTest::addColumn<float>("frameRate");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("29.97 at 30000") << 30000 << float(30000.0 / 1001.0) << std::optional<QString>("1001/30000s");
        QTest::newRow("25 at 2500") << 2500 << 25.0f << std::optional<QString>("100/2500s");
        QTest::newRow("just under a whole number") << 600 << 24.0001f << std::optional<QString>("24/600s");
        QTest::newRow("23.976 at 600") << 600 << float(24000.0 / 1001.0) << std::optional<QString>("25/600s");
        QTest::newRow("rate 0") << 600 << 0.0f << std::optional<QString>();
    }

    // Only the fields the text reads are set, on an otherwise bare MediaAsset with a video track
    // marked present, so each row tests the arithmetic alone.
    void frameDurationArithmetic()
    {
        QFETCH(qint32, timeScale);
        QFETCH(float, frameRate);
        QFETCH(std::optional<QString>, expected);
        MediaAsset media;
        media.hasVideoTrack = true;
        media.naturalTimeScale = timeScale;
        media.nominalFrameRate = frameRate;
        QCOMPARE(media.frameDurationText(), expected);
    }

    // A well-formed XML document loads, and a truncated tag does not.
    void descriptions_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("XML") << QByteArray("<?xml version=\"1.0\"?><fcpxml version=\"1.10\"/>") << true;
        QTest::newRow("not XML") << QByteArray("<fcpxml") << false;
    }

    void descriptions()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, loaded);
        // The loaded flag goes into the file name, so the two rows write different files.
        const QString path = m_scratch.filePath(QStringLiteral("description-%1.fcpxml").arg(loaded));
        writeFile(path, contents);
        Asset asset(QUrl::fromLocalFile(path));
        asset.loadDescription();
        QCOMPARE(asset.descriptionLoaded(), loaded);

        // A description file that is not there also stays unloaded.
        Asset missing(QUrl::fromLocalFile(m_scratch.filePath("missing.fcpxml")));
        missing.loadDescription();
        QVERIFY(!missing.descriptionLoaded());
    }

private:
    QTemporaryDir m_scratch; // files the tests write; the movies are made at build time
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestAsset)
#include "tst_asset.moc"
