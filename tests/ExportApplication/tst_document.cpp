// The asset collection document: unique ids and names, the to-many element with its lookups, adding
// assets at locations and URLs, and the collection file.
#include "ExportApplication/Scripting/Document.h"

#include "Support/StdoutCapture.h"

#include <QCoreApplication>
#include <QTest>

using namespace Scripting;

namespace {

QUrl file(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Builds the map that addAssetAtLocation and assetIndexForLocation read: "folder" as a file URL
// and "basename" as text. Callers add flags such as "hasMedia" to the result.
QVariantMap location(const QString &folder, const QString &basename)
{
    return {{"folder", file(folder)}, {"basename", basename}};
}

// Casts the unsigned Position to the signed qsizetype that the collection list indexes by. Callers
// pass only positions that the document has just returned, so the index lies inside the
// collection.
std::shared_ptr<Asset> assetAt(const Document &document, Document::Position position)
{
    return document.collection().at(qsizetype(position));
}

// The number after the last '-' of a unique id.
qint64 counterOf(const QString &uniqueID)
{
    // For "SSO-1234-7", lastIndexOf finds the dash before "7", so mid(pos + 1) yields "7" and the
    // result is 7. A string without '-' gives -1 + 1 = 0, so the whole string is parsed, and text
    // that is not a number yields 0.
    return uniqueID.mid(uniqueID.lastIndexOf(u'-') + 1).toLongLong();
}

} // namespace

class TestDocument : public QObject
{
    Q_OBJECT

private slots:
    // Documents and assets draw from one counter. The document is built first, so its id ends in
    // n, the first asset's in n + 1 and the second's in n + 2. All three share the "SSO-<pid>-"
    // prefix.
    void uniqueIDsAndNamesCountUpAcrossDocumentsAndAssets()
    {
        const QString prefix = QStringLiteral("SSO-%1-").arg(QCoreApplication::applicationPid());
        // The capture starts before the document exists, so the constructor's four log lines are
        // the first lines it holds.
        StdoutCapture capture;
        Document document(QStringLiteral("Untitled"));
        Asset first;
        Asset second;
        QVERIFY(document.uniqueID().startsWith(prefix));
        QVERIFY(first.uniqueID().startsWith(prefix));
        QCOMPARE(counterOf(first.uniqueID()), counterOf(document.uniqueID()) + 1);
        QCOMPARE(counterOf(second.uniqueID()), counterOf(first.uniqueID()) + 1);
        // mid(9) skips "Untitled ", which is 8 letters plus a space. For "Untitled 12" this leaves
        // 12, and the second asset must then be named "Untitled 13".
        const quint64 firstNumber = first.name().mid(9).toULongLong();
        QVERIFY(first.name().startsWith("Untitled "));
        QCOMPARE(second.name(), QStringLiteral("Untitled %1").arg(firstNumber + 1));

        const QStringList lines = capture.lines();
        QCOMPARE(lines.mid(0, 4), QStringList({
            "[Quorvella] INFO - Create a new Collection Array...",
            "[Quorvella] INFO - new unique id ='" + document.uniqueID() + "'",
            "[Quorvella] INFO - collectionName: Untitled",
            "[Quorvella] INFO - uniqueID: " + document.uniqueID(),
        }));
        // The three lines after the document's lines come from the first asset's construction: its
        // new id, then the Object-level init, then the Asset-level init.
        QCOMPARE(lines.mid(4, 3), QStringList({
            "[Quorvella] INFO - new unique id ='" + first.uniqueID() + "'",
            "[Quorvella] INFO - init Object " + first.uniqueID(),
            "[Quorvella] INFO - init Asset " + first.uniqueID(),
        }));
    }

    // Release logs run in the reverse order of init: the Asset level first, then the Object level,
    // both with the same id.
    void releasingAnAssetLogsBothLevels()
    {
        QString uniqueID;
        StdoutCapture capture;
        {
            Asset asset;
            uniqueID = asset.uniqueID();
        }
        const QStringList lines = capture.lines();
        // Only the last two lines are checked, because the construction lines come before them.
        QCOMPARE(lines.mid(lines.size() - 2), QStringList({"[Quorvella] INFO - dealloc Asset " + uniqueID,
                                                           "[Quorvella] INFO - dealloc Object " + uniqueID}));
    }

    // Each asset's principal URL is its folder plus its name, so asset "a" in "/f" is found by
    // /f/a. Every insert and removal must shift the indices that the URL, id and specifier lookups
    // return.
    void lookupsFollowInsertsAndRemoves()
    {
        Document document(QStringLiteral("Untitled"));
        auto a = std::make_shared<Asset>(QStringLiteral("a"), file("/f"), std::nullopt, std::nullopt);
        auto b = std::make_shared<Asset>(QStringLiteral("b"), file("/f"), std::nullopt, std::nullopt);
        auto c = std::make_shared<Asset>(QStringLiteral("c"), file("/f"), std::nullopt, std::nullopt);
        document.insertInAssets(a, 0);
        QCOMPARE(document.assetIndexForURL(file("/f/a")), 0u);

        // With no index given, the asset goes in at position 0, pushing a from 0 to 1.
        document.insertInAssets(b); // at the front
        QCOMPARE(document.assetIndexForURL(file("/f/a")), 1u);
        QCOMPARE(document.assetIndexForUniqueID(a->uniqueID()), 1u);
        QCOMPARE(document.assetIndexForURL(file("/f/b")), 0u);
        // A specifier built by the asset itself resolves to a one-element list holding its current
        // index.
        QCOMPARE(document.indicesOfObjectsByEvaluatingObjectSpecifier(a->objectSpecifier()),
                 std::optional<QList<Document::Position>>(QList<Document::Position>{1}));
        // Inserting an asset also sets its container to this document and its container property
        // to "assets".
        QCOMPARE(a->container(), &document);
        QCOMPARE(a->containerProperty(), QStringLiteral("assets"));

        // Index 1 falls between b and a, giving b, c, a, so a moves to 2.
        document.insertInAssets(c, 1); // b, c, a
        QCOMPARE(document.assetIndexForURL(file("/f/a")), 2u);
        QCOMPARE(document.assetIndexForLocation(location("/f", "c")), 1u);

        document.removeFromAssetsAtIndex(0); // c, a
        QCOMPARE(document.assetIndexForURL(file("/f/c")), 0u);
        QCOMPARE(document.assetIndexForUniqueID(a->uniqueID()), 1u);
        // A removed asset can no longer be found by its URL or by its id.
        QCOMPARE(document.assetIndexForURL(file("/f/b")), Document::notFound);
        QCOMPARE(document.assetIndexForUniqueID(b->uniqueID()), Document::notFound);

        document.removeAsset(c); // a
        QCOMPARE(document.assetIndexForURL(file("/f/a")), 0u);
        QCOMPARE(document.assetIndexForUniqueID(c->uniqueID()), Document::notFound);
        // assetURLAtIndex returns a value inside the collection and an empty optional past its
        // end.
        QCOMPARE(document.assetURLAtIndex(0), std::optional<QUrl>(file("/f/a")));
        QVERIFY(!document.assetURLAtIndex(1));

        // Removing past the end changes nothing.
        document.removeAssetAtIndex(5);
        // The document still holds only the asset a.
        QCOMPARE(document.collection().size(), 1);
    }

    // A contained asset's specifier names the form UniqueID, the key "assets", the container class
    // "Document" and, nested inside it, the document's own specifier.
    void specifierEvaluation()
    {
        Document document(QStringLiteral("Untitled"));
        auto asset = std::make_shared<Asset>();
        document.insertInAssets(asset);
        const ObjectSpecifier specifier = asset->objectSpecifier();
        QCOMPARE(specifier.form, ObjectSpecifier::Form::UniqueID);
        QCOMPARE(specifier.key, QStringLiteral("assets"));
        QCOMPARE(specifier.value.toString(), asset->uniqueID());
        QCOMPARE(specifier.containerClass, QStringLiteral("Document"));
        QVERIFY(specifier.container);
        QCOMPARE(*specifier.container, document.objectSpecifier());

        ObjectSpecifier unknown = specifier;
        unknown.value = QStringLiteral("SSO-0-0");
        // An unknown id still yields a list, only an empty one.
        QCOMPARE(document.indicesOfObjectsByEvaluatingObjectSpecifier(unknown), std::optional<QList<Document::Position>>(QList<Document::Position>()));
        ObjectSpecifier byIndex = specifier;
        byIndex.form = ObjectSpecifier::Form::Index;
        byIndex.value = 0;
        // The same specifier in Index form yields no list at all, which differs from the empty
        // list above.
        QVERIFY(!document.indicesOfObjectsByEvaluatingObjectSpecifier(byIndex));

        // An asset without a principal URL is found by its id only.
        QCOMPARE(document.assetIndexForUniqueID(asset->uniqueID()), 0u);
    }

    void accessorsLogWhatTheyDo()
    {
        Document document(QStringLiteral("Untitled"));
        auto asset = std::make_shared<Asset>();
        // The capture begins after construction, so the exact comparison below sees only the
        // accessor lines.
        StdoutCapture capture;
        document.insertInAssets(asset, 0);
        document.assets();
        document.removeAssetAtIndex(0);
        const QString id = asset->uniqueID();
        const QString bucket = document.uniqueID();
        // An insert logs three lines: the insert, the container being set, and the asset's
        // principalURL, which is "(null)" for an asset made with no arguments. A removal logs the
        // removal request, the removal from the bucket, and the principalURL again.
        QCOMPARE(capture.lines(), QStringList({
            "[Quorvella] INFO - insert asset " + id + " at index 0 into bucket " + bucket,
            "[Quorvella] INFO - of " + id + " to Document and 'assets'",
            "[Quorvella] INFO - Asset " + id + " property principalURL (null)",
            "[Quorvella] INFO - returning assets from a bucket " + bucket,
            "[Quorvella] INFO - removeAssetAtIndex: 0",
            "[Quorvella] INFO - removing asset at 0 from bucket " + bucket,
            "[Quorvella] INFO - Asset " + id + " property principalURL (null)",
        }));
    }

    void addAssetAtLocationTwiceMakesOneAsset()
    {
        Document document(QStringLiteral("Untitled"));
        QVariantMap first = location("/f", "clip");
        first.insert("hasMedia", true);
        first.insert("hasDescription", true);
        // hasMedia and hasDescription set the extensions to "mov" and "fcpxml". The basename
        // becomes the name, and the document adds kMetadataKeyManagedAsset = "1" to the given
        // metadata.
        const Document::Position position = document.addAssetAtLocation(first, false, {{"a", "1"}}, {{"o", "x"}});
        QCOMPARE(position, 0u);
        const auto asset = assetAt(document, position);
        QCOMPARE(asset->mediaExtension(), std::optional<QString>("mov"));
        QCOMPARE(asset->descExtension(), std::optional<QString>("fcpxml"));
        QCOMPARE(asset->name(), QStringLiteral("clip"));
        QCOMPARE(asset->metadata(), QVariantMap({{"a", "1"}, {kMetadataKeyManagedAsset, "1"}}));
        QCOMPARE(asset->dataOptions(), QVariantMap({{"o", "x"}}));
        QVERIFY(!asset->mediaLoaded());

        QVariantMap second = location("/f", "clip");
        second.insert("hasMedia", false);
        StdoutCapture capture;
        // The same folder and basename return the existing position and log "there are exciting
        // assets". Metadata and data options are then merged key by key rather than replaced.
        QCOMPARE(document.addAssetAtLocation(second, false, {{"b", "2"}}, {{"p", "y"}}), position);
        QVERIFY(capture.lines().contains("[Quorvella] INFO - there are exciting assets"));
        QCOMPARE(document.collection().size(), 1);
        QVERIFY(!asset->hasMedia());                                        // cleared by the false flag
        QCOMPARE(asset->descExtension(), std::optional<QString>("fcpxml")); // absent flag: unchanged
        QCOMPARE(asset->metadata(), QVariantMap({{"a", "1"}, {"b", "2"}, {kMetadataKeyManagedAsset, "1"}}));
        QCOMPARE(asset->dataOptions(), QVariantMap({{"o", "x"}, {"p", "y"}}));

        // A location whose folder arrives as text (as a user record carries it) finds the same asset.
        QCOMPARE(document.assetIndexForLocation({{"folder", "file:///f/"}, {"basename", "clip"}}), position);
    }

    // Checks the log order of one add: the trigger, the inputs with the map keys sorted, the media
    // decision, the lookup result, then the index.
    void addAssetAtLocationLogs()
    {
        Document document(QStringLiteral("Untitled"));
        QVariantMap where = location("/f", "clip");
        where.insert("hasMedia", true);
        StdoutCapture capture;
        document.addAssetAtLocation(where, true, {{"k", "v"}}, {});
        const QStringList lines = capture.lines();
        QCOMPARE(lines.mid(0, 8), QStringList({
            "[Quorvella] INFO - addAssetAtLocation triggered!",
            "[Quorvella] INFO - locationInfo: { basename = clip; folder = file:///f; hasMedia = 1; }",
            "[Quorvella] INFO - content: 1",
            "[Quorvella] INFO - metadataset: { k = v; }",
            "[Quorvella] INFO - options: {}",
            "[Quorvella] INFO - no media extension, but has media.",
            "[Quorvella] INFO - no exciting assets",
            "[Quorvella] INFO - assetIndex: 0",
        }));
        // The position of the "theAsset" line in the log is not fixed, so only its presence is
        // checked.
        QVERIFY(lines.contains("[Quorvella] INFO - theAsset: " + assetAt(document, 0)->uniqueID()));
    }

    void locationsThatAreNeverFound_data()
    {
        QTest::addColumn<QVariantMap>("where");
        QTest::newRow("no basename") << QVariantMap{{"folder", file("/f")}};
        QTest::newRow("no folder") << QVariantMap{{"basename", "clip"}};
        QTest::newRow("empty") << QVariantMap();
    }

    // An asset already sits at "/f"/"clip", so notFound comes from the incomplete location and not
    // from an empty collection.
    void locationsThatAreNeverFound()
    {
        QFETCH(QVariantMap, where);
        Document document(QStringLiteral("Untitled"));
        document.addAssetAtLocation(location("/f", "clip"), false, {}, {});
        QCOMPARE(document.assetIndexForLocation(where), Document::notFound);
    }

    // Media is recognised only for lower-case "mov" and "mp4". An mp4 is recorded with the "mov"
    // extension, so its media file becomes clip.mov. "fcpxml" is a description, while "txt" and
    // "MOV" match neither.
    void addAssetAtURLByExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("media");
        QTest::addColumn<std::optional<QString>>("description");
        QTest::addColumn<QString>("mediaFile");
        QTest::newRow("mov") << "/x/clip.mov" << std::optional<QString>("mov") << std::optional<QString>() << "/x/clip.mov";
        QTest::newRow("mp4 becomes mov") << "/x/clip.mp4" << std::optional<QString>("mov") << std::optional<QString>() << "/x/clip.mov";
        QTest::newRow("fcpxml") << "/x/clip.fcpxml" << std::optional<QString>() << std::optional<QString>("fcpxml") << "";
        QTest::newRow("txt") << "/x/clip.txt" << std::optional<QString>() << std::optional<QString>() << "";
        QTest::newRow("upper-case MOV") << "/x/clip.MOV" << std::optional<QString>() << std::optional<QString>() << "";
    }

    void addAssetAtURLByExtension()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, media);
        QFETCH(std::optional<QString>, description);
        // An empty mediaFile in a row means the asset is expected to have no media file.
        QFETCH(QString, mediaFile);
        Document document(QStringLiteral("Untitled"));
        const auto asset = assetAt(document, document.addURL(file(path), false, {}, {}));
        QCOMPARE(asset->mediaExtension(), media);
        QCOMPARE(asset->descExtension(), description);
        // In every row the principal URL drops the extension, so /x/clip.mov and /x/clip.txt both
        // map to /x/clip.
        QCOMPARE(asset->principalURL(), file("/x/clip"));
        QCOMPARE(asset->mediaFile(), mediaFile.isEmpty() ? std::optional<QUrl>() : std::optional<QUrl>(file(mediaFile)));
    }

    void writesOneMediaURLPerLine()
    {
        Document document(QStringLiteral("Untitled"));
        document.addAssetAtURL(file("/a/b.mov"), false, {}, {});
        document.addAssetAtURL(file("/a/c.mov"), false, {}, {});
        std::optional<DocumentError> error;
        // Media URLs are joined by '\n', with no newline after the last one.
        QCOMPARE(document.dataOfType(kAssetCollectionType, &error), std::optional<QByteArray>("file:///a/b.mov\nfile:///a/c.mov"));
        QVERIFY(!error);
    }

    void collectionFileRoundTrip()
    {
        Document document(QStringLiteral("Untitled"));
        document.addAssetAtURL(file("/My Movies/clip one.mov"), false, {}, {});
        document.addAssetAtURL(file("/\u00e9t\u00e9/b.mp4"), false, {}, {});
        document.addAssetAtURL(file("/a/notes.fcpxml"), false, {}, {}); // no media file: listed by its location
        // The error pointer may be null when the caller does not want the error.
        const QByteArray data = *document.dataOfType(kAssetCollectionType, nullptr);
        // A space in a path is written percent-encoded, as %20.
        QVERIFY(data.contains("My%20Movies/clip%20one.mov"));

        Document read(QStringLiteral("Untitled"));
        // Reading replaces the whole collection, so this asset's /old is gone afterwards.
        read.addAssetAtURL(file("/old.mov"), false, {}, {}); // replaced by the file's
        std::optional<DocumentError> error;
        QVERIFY(read.readFromData(data, kAssetCollectionType, &error));
        QVERIFY(!error);
        QCOMPARE(read.collection().size(), 3);
        // The assets come back in file order: each index gives the same URL as in the source
        // document, and a URL lookup returns that same index.
        for (Document::Position i = 0; i < 3; ++i) {
            QCOMPARE(read.assetURLAtIndex(i), document.assetURLAtIndex(i));
            QCOMPARE(read.assetIndexForURL(*document.assetURLAtIndex(i)), i);
        }
        QCOMPARE(assetAt(read, 0)->mediaFile(), std::optional<QUrl>(file("/My Movies/clip one.mov")));
        QCOMPARE(read.assetIndexForURL(file("/old")), Document::notFound);
        // Writing the read document again gives the very bytes it was read from.
        QCOMPARE(read.dataOfType(kAssetCollectionType, nullptr), std::optional<QByteArray>(data));
    }

    void readingEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("count");
        QTest::newRow("empty collection") << QByteArray() << 0;
        // Blank lines, including leading and trailing ones, are skipped, so one URL makes one
        // asset.
        QTest::newRow("empty lines skipped") << QByteArray("\nfile:///a/b.mov\n\n") << 1;
    }

    void readingEdgeCases()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, count);
        Document document(QStringLiteral("Untitled"));
        // Empty data is a successful read of an empty collection.
        QVERIFY(document.readFromData(data, kAssetCollectionType, nullptr));
        QCOMPARE(document.collection().size(), count);
    }

    void otherTypesAreRefused()
    {
        Document document(QStringLiteral("Untitled"));
        document.addAssetAtURL(file("/a/b.mov"), false, {}, {});
        std::optional<DocumentError> error;
        // Any type other than kAssetCollectionType is refused. Writing reports code 304 in the
        // "Quorvella" domain.
        QVERIFY(!document.dataOfType(kAssetMediaFileType, &error));
        QVERIFY(error);
        QCOMPARE(error->domain, QStringLiteral("Quorvella"));
        QCOMPARE(error->code, 304);

        error.reset();
        // Reading an unsupported type reports code 204 and leaves the one existing asset in place.
        QVERIFY(!document.readFromData("file:///x/y.mov", kAssetMediaFileType, &error));
        QVERIFY(error);
        QCOMPARE(error->domain, QStringLiteral("Quorvella"));
        QCOMPARE(error->code, 204);
        QCOMPARE(document.collection().size(), 1);

        // The caller need not ask for the error.
        QVERIFY(!document.dataOfType(kAssetDescriptionFileType, nullptr));
    }

    void bytesThatAreNotUTF8AreAnErrorAndKeepTheCollection()
    {
        Document document(QStringLiteral("Untitled"));
        document.addAssetAtURL(file("/a/b.mov"), false, {}, {});
        std::optional<DocumentError> error;
        // These bytes are not valid UTF-8: the read fails with a "Quorvella" error.
        QVERIFY(!document.readFromData(QByteArray("file:///a/\xff\xfe.mov"), kAssetCollectionType, &error));
        QVERIFY(error);
        QCOMPARE(error->domain, QStringLiteral("Quorvella"));
        QCOMPARE(document.collection().size(), 1);
        // The earlier collection survives the failed read, with b still at index 0.
        QCOMPARE(document.assetIndexForURL(file("/a/b")), 0u);
    }
};

// The tests need an event loop and an application pid, but no GUI.
QTEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
