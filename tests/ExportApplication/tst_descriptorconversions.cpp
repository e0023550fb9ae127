// The descriptor value type and the conversions that carry dictionaries, lists and file URLs across
// the scripting boundary.
#include "ExportApplication/Scripting/DescriptorConversions.h"

#include "Support/StdoutCapture.h"

#include "DescriptorTesting.h"

#include <QTest>

using namespace Scripting;

namespace {

// Builds a record whose user-field list holds the items in order, read by the conversions as
// alternating keys and values. Inserting at 0 appends.
Descriptor userRecord(const QList<Descriptor> &items)
{
    Descriptor fields = Descriptor::list();
    for (const Descriptor &item : items)
        fields.insert(item, 0);
    Descriptor record = Descriptor::record();
    record.setField(Keyword::userRecordFields, fields);
    return record;
}

// Appends each item in the given order, because index 0 appends.
Descriptor listOf(const QList<Descriptor> &items)
{
    Descriptor list = Descriptor::list();
    for (const Descriptor &item : items)
        list.insert(item, 0);
    return list;
}

QStringList fieldTexts(const Descriptor &record)
{
    QStringList texts;
    const Descriptor fields = record.field(Keyword::userRecordFields).value_or(Descriptor());
    for (qsizetype i = 1; i <= fields.numberOfItems(); ++i) {
        // QCOMPARE returns from the function it sits in, so it is wrapped in a lambda. The failure
        // is still recorded, and this helper still returns its list.
        [&] { QCOMPARE(fields.item(i).type(), DescType::unicodeText); }();
        texts.append(fields.item(i).stringValue().value_or(QStringLiteral("<none>")));
    }
    return texts;
}

} // namespace

class TestDescriptorConversions : public QObject
{
    Q_OBJECT

private slots:
    // Positions count from 1, and an item is inserted before the one at that position. b goes in
    // at 1, and a at 1 lands before it. d at 0 appends, c at 3 lands before d, and e at 99
    // appends. Reading index 0, or one past the end, gives a null descriptor.
    void listPositions()
    {
        Descriptor list = Descriptor::list();
        list.insert(Descriptor::text("b"), 1);
        list.insert(Descriptor::text("a"), 1);      // before the first
        list.insert(Descriptor::text("d"), 0);      // 0 appends
        list.insert(Descriptor::text("c"), 3);      // before d
        list.insert(Descriptor::text("e"), 99);     // beyond the end appends
        QStringList texts;
        for (qsizetype i = 1; i <= list.numberOfItems(); ++i)
            texts.append(*list.item(i).stringValue());
        QCOMPARE(texts, QStringList({"a", "b", "c", "d", "e"}));
        QVERIFY(list.item(0).isNull());
        QVERIFY(list.item(6).isNull());
    }

    // Setting a keyword that is already there replaces its value in place. Keywords keep the order
    // they were first set in, with no duplicates, and a keyword never set reads as nullopt.
    void recordFieldsKeepOrderAndReplace()
    {
        Descriptor record = Descriptor::record();
        record.setField(fourCharCode("pnam"), Descriptor::text("a"));
        record.setField(fourCharCode("QMtd"), Descriptor::text("b"));
        record.setField(fourCharCode("pnam"), Descriptor::text("c"));
        QCOMPARE(record.keywords(), QList<FourCharCode>({fourCharCode("pnam"), fourCharCode("QMtd")}));
        QCOMPARE(*record.field(fourCharCode("pnam"))->stringValue(), QString("c"));
        QVERIFY(!record.field(fourCharCode("xxxx")));
    }

    // Integers come back as a plain int when they fit. 2^40 and 3000000000 do not fit a signed
    // 32-bit int, so they become 0. Boolean and float64, which have no conversion, come back as
    // their raw bytes.
    void objectValueByType_data()
    {
        QTest::addColumn<Descriptor>("descriptor");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("shor") << Descriptor::int16(-7) << QVariant(-7);
        QTest::newRow("long") << Descriptor::int32(123456) << QVariant(123456);
        QTest::newRow("comp") << Descriptor::int64(42) << QVariant(42);
        QTest::newRow("comp beyond 32 bits") << Descriptor::int64(qint64(1) << 40) << QVariant(0);
        QTest::newRow("magn") << Descriptor::uint32(7) << QVariant(7);
        QTest::newRow("magn beyond signed 32 bits") << Descriptor::uint32(3000000000u) << QVariant(0);
        QTest::newRow("ucom") << Descriptor::uint64(9) << QVariant(9);
        QTest::newRow("ushr") << Descriptor::uint16(65535) << QVariant(65535);
        QTest::newRow("utxt") << Descriptor::text(QStringLiteral("clip \u00e9")) << QVariant(QStringLiteral("clip \u00e9"));
        QTest::newRow("utf8") << Descriptor::utf8Text(QStringLiteral("\u00e9t\u00e9")) << QVariant(QStringLiteral("\u00e9t\u00e9"));
        QTest::newRow("furl") << descriptorWithURL(QUrl::fromLocalFile("/x/clip.mov"))
                              << QVariant(QUrl::fromLocalFile("/x/clip.mov"));
        QTest::newRow("list") << listOf({Descriptor::text("a"), Descriptor::int16(2)})
                              << QVariant(QVariantList{QStringLiteral("a"), 2});
        QTest::newRow("reco") << userRecord({Descriptor::text("k"), Descriptor::text("v")})
                              << QVariant(QVariantMap{{"k", QStringLiteral("v")}});
        QTest::newRow("bool: raw data") << Descriptor::boolean(true) << QVariant(QByteArray(1, 1));
        QTest::newRow("doub: raw data") << Descriptor::float64(1.5) << QVariant(Descriptor::float64(1.5).data());
    }

    // Type ids are compared as well, because QVariant equality compares numbers across types.
    // Without that check, a value of another numeric type would pass where an int is expected.
    void objectValueByType()
    {
        QFETCH(Descriptor, descriptor);
        QFETCH(QVariant, expected);
        const QVariant value = objectValue(descriptor);
        QCOMPARE(value, expected);
        QCOMPARE(value.typeId(), expected.typeId());
    }

    // Each descriptor with no mapping prints one line naming its four-character type. Inside a
    // list, only the item without a mapping logs, and the text item adds nothing.
    void unknownTypesAreLoggedByName_data()
    {
        QTest::addColumn<Descriptor>("descriptor");
        QTest::addColumn<QString>("line");
        QTest::newRow("bool") << Descriptor::boolean(false)
                              << "[Quorvella] INFO - Creating NSData for AE desc type bool.";
        QTest::newRow("obj ") << Descriptor::record(DescType::objectSpecifier)
                              << "[Quorvella] INFO - Creating NSData for AE desc type obj .";
        QTest::newRow("in a list") << listOf({Descriptor::text("a"), Descriptor::enumCode(fourCharCode("yes "))})
                                   << "[Quorvella] INFO - Creating NSData for AE desc type enum.";
    }

    void unknownTypesAreLoggedByName()
    {
        QFETCH(Descriptor, descriptor);
        QFETCH(QString, line);
        StdoutCapture capture;
        objectValue(descriptor);
        // Only the log is checked here. The value returned is the subject of objectValueByType.
        QCOMPARE(capture.lines(), QStringList{line});
    }

    // Fields are read two at a time as key and value. A trailing key with no value is dropped, and
    // a record without the field list gives an empty map. An integer key becomes its text. A pair
    // is skipped whole when its key has no text or its value converts to nothing, and the pairs
    // after it still count. A nested record becomes a nested map.
    void userRecordFromDescriptor_data()
    {
        QTest::addColumn<Descriptor>("descriptor");
        QTest::addColumn<QVariantMap>("expected");
        QTest::newRow("pairs") << userRecord({Descriptor::text("a"), Descriptor::text("1"), Descriptor::text("b"),
                                              Descriptor::int32(2)})
                               << QVariantMap{{"a", QStringLiteral("1")}, {"b", 2}};
        QTest::newRow("odd last item ignored")
            << userRecord({Descriptor::text("a"), Descriptor::text("1"), Descriptor::text("b")})
            << QVariantMap{{"a", QStringLiteral("1")}};
        QTest::newRow("one item") << userRecord({Descriptor::text("a")}) << QVariantMap();
        QTest::newRow("no usrf") << Descriptor::record() << QVariantMap();
        QTest::newRow("integer key as text") << userRecord({Descriptor::int16(5), Descriptor::text("five")})
                                             << QVariantMap{{"5", QStringLiteral("five")}};
        QTest::newRow("key without text skipped")
            << userRecord({Descriptor::boolean(true), Descriptor::text("x"), Descriptor::text("k"), Descriptor::text("v")})
            << QVariantMap{{"k", QStringLiteral("v")}};
        QTest::newRow("value without URL skipped")
            << userRecord({Descriptor::text("u"), Descriptor(DescType::fileURL, {}), Descriptor::text("k"), Descriptor::text("v")})
            << QVariantMap{{"k", QStringLiteral("v")}};
        QTest::newRow("nested record")
            << userRecord({Descriptor::text("inner"), userRecord({Descriptor::text("x"), Descriptor::text("y")})})
            << QVariantMap{{"inner", QVariantMap{{"x", QStringLiteral("y")}}}};
    }

    void userRecordFromDescriptor()
    {
        QFETCH(Descriptor, descriptor);
        QFETCH(QVariantMap, expected);
        QCOMPARE(scriptingUserDefinedRecordWithDescriptor(descriptor), expected);
    }

    // In this direction every key and value is written as text: 5 as "5", a URL as its string, and
    // true as "1". Pairs come out in key order, because QVariantMap is sorted by key.
    void userRecordToDescriptorCarriesTexts_data()
    {
        QTest::addColumn<QVariantMap>("dictionary");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("number as text") << QVariantMap{{"n", 5}} << QStringList{"n", "5"};
        QTest::newRow("texts") << QVariantMap{{"a", "x"}, {"b", "y"}} << QStringList{"a", "x", "b", "y"};
        QTest::newRow("URL as its text") << QVariantMap{{"folder", QUrl::fromLocalFile("/x/y/")}}
                                         << QStringList{"folder", "file:///x/y/"};
        QTest::newRow("boolean as 1") << QVariantMap{{"hasMedia", true}} << QStringList{"hasMedia", "1"};
        QTest::newRow("empty") << QVariantMap() << QStringList();
    }

    void userRecordToDescriptorCarriesTexts()
    {
        QFETCH(QVariantMap, dictionary);
        QFETCH(QStringList, fields);
        // The result must be a record. fieldTexts then reads its flat fields and fails on any
        // field that is not text.
        const Descriptor record = scriptingUserDefinedRecordDescriptor(dictionary);
        QCOMPARE(record.type(), DescType::record);
        QCOMPARE(fieldTexts(record), fields);
    }

    // Only texts are used: a dotted key and a non-ASCII dash come back unchanged, whereas a number
    // would come back as text.
    void userRecordRoundTripKeepsTexts()
    {
        const QVariantMap dictionary{{"com.apple.proapps.share.id", "s-1"}, {"title", "My clip \u2013 final"}};
        QCOMPARE(scriptingUserDefinedRecordWithDescriptor(scriptingUserDefinedRecordDescriptor(dictionary)), dictionary);
    }

    // Unlike records, a list keeps each item's kind: text, file URL, map as record and nested
    // list. Reading the descriptor back gives an equal list.
    void userListBothWays()
    {
        const QVariantList list{QStringLiteral("a"), QUrl::fromLocalFile("/a b/c.mov"),
                                QVariantMap{{"k", QStringLiteral("v")}}, QVariantList{QStringLiteral("x")}};
        const Descriptor descriptor = scriptingUserListDescriptor(list);
        QCOMPARE(descriptor.type(), DescType::list);
        QCOMPARE(descriptor.item(1).type(), DescType::unicodeText);
        QCOMPARE(descriptor.item(2).type(), DescType::fileURL);
        QCOMPARE(descriptor.item(3).type(), DescType::record);
        QCOMPARE(descriptor.item(4).type(), DescType::list);
        QCOMPARE(scriptingUserListWithDescriptor(descriptor), list);

        // A number goes as the text of its description.
        QCOMPARE(scriptingUserListDescriptor({7}).item(1), Descriptor::text("7"));
        // An item that converts to none is left out.
        QCOMPARE(scriptingUserListWithDescriptor(listOf({Descriptor(DescType::fileURL, {}), Descriptor::text("z")})),
                 QVariantList{QStringLiteral("z")});
    }

    // Blanks, non-ASCII characters and a trailing folder slash must all survive the trip.
    void urlRoundTrip_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("plain") << QUrl::fromLocalFile("/x/clip.mov");
        QTest::newRow("blanks") << QUrl::fromLocalFile("/My Movies/clip one.mov");
        QTest::newRow("non-ASCII") << QUrl::fromLocalFile("/\u00e9t\u00e9/\u30af\u30ea\u30c3\u30d7.fcpxml");
        QTest::newRow("folder") << QUrl::fromLocalFile("/x/y/");
    }

    void urlRoundTrip()
    {
        QFETCH(QUrl, url);
        StdoutCapture capture;
        const Descriptor descriptor = descriptorWithURL(url);
        QCOMPARE(descriptor.type(), DescType::fileURL);
        // The descriptor data holds the encoded URL, so no blank appears in it.
        QVERIFY(!descriptor.data().contains(' '));
        QCOMPARE(urlValue(descriptor), std::optional<QUrl>(url));
        const QStringList lines = capture.lines();
        // Each direction logs exactly one line. The first shows the FullyEncoded string, and the
        // second shows the bytes of toEncoded read as UTF-8.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), "[Quorvella] INFO - Creating NSAppleEventDescriptor for URL: " + url.toString(QUrl::FullyEncoded));
        QCOMPARE(lines.at(1), "[Quorvella] INFO - Creating NSURL from NSAppleEventDescriptor for URL: "
                                  + QString::fromUtf8(url.toEncoded()));
    }

    // Only file URL descriptors yield a URL. A text that spells one, or a list, gives nullopt.
    void urlValueOfOtherTypesIsNone()
    {
        QVERIFY(!urlValue(Descriptor::text("file:///x/clip.mov")));
        QVERIFY(!urlValue(Descriptor::list()));
    }

    // A list becomes a list, a map becomes a user record and a URL becomes a file URL descriptor.
    // A number becomes its text, so 2.5 is written as "2.5".
    void descriptorWithObjectByKind_data()
    {
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<Descriptor>("expected");
        QTest::newRow("list") << QVariant(QVariantList{QStringLiteral("a")}) << listOf({Descriptor::text("a")});
        QTest::newRow("dictionary") << QVariant(QVariantMap{{"k", QStringLiteral("v")}})
                                    << userRecord({Descriptor::text("k"), Descriptor::text("v")});
        QTest::newRow("text") << QVariant(QStringLiteral("t")) << Descriptor::text("t");
        QTest::newRow("URL") << QVariant(QUrl::fromLocalFile("/a.mov")) << descriptorWithURL(QUrl::fromLocalFile("/a.mov"));
        QTest::newRow("number") << QVariant(2.5) << Descriptor::text("2.5");
    }

    void descriptorWithObjectByKind()
    {
        QFETCH(QVariant, object);
        QFETCH(Descriptor, expected);
        // Whole descriptors are compared, and a failure prints both sides through the
        // describe-based toString from DescriptorTesting.h.
        QCOMPARE(descriptorWithObject(object), expected);
    }
};

QTEST_GUILESS_MAIN(TestDescriptorConversions)
#include "tst_descriptorconversions.moc"
