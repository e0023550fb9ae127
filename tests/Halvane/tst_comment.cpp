/*
 * Tests how CommentEnvelope and its parts (Pin, CommentUser, the QVFile attachments and
 * CommentGroup) decode, encode, compare and hash. goodComment builds a JSON object with every key
 * set, and expectedComment is the value it must decode to. decode_data breaks one key at a time so
 * DecodeTable can check the error path. Decoding goes through bridgeDecoder, which is built with
 * full ISO 8601 date coding. Encoding goes through JSON::encoder and the
 * toJSONString/fromJSONString helpers.
 */
#include "DecodeTable.h"

#include "Halvane/Models/CommentEnvelope.h"

#include <QSet>

using namespace Halvane;

namespace {

// Shared by the table rows and the direct tests so both read the object the same way; createdDate
// and updatedDate still come out as the strings given, as expectedComment shows.
const JsonDecoder bridgeDecoder(DateCoding::Iso8601Full);

// An attachment object that decodes; status uses the raw spelling "OK", which the "one bad
// attachment" row breaks by lower-casing it.
QJsonObject goodFile()
{
    return QJsonObject{{"id", "a1"}, {"assignedType", "attachment"}, {"name", "frame.png"}, {"status", "OK"}};
}

QJsonObject goodComment()
{
    // Every one of the 24 keys is present, so optionalFieldsMayBeMissingOrNull can strip the
    // optional ones from a known whole.
    return QJsonObject{
        {"id", "c1"},
        {"proofId", "p1"},
        {"pins", QJsonArray{QJsonObject{{"x", 0.5}, {"y", 0.25}, {"time", 12}, {"duration", 2.5}}, QJsonObject{}}},
        {"pin", QJsonObject{{"time", 12}}},
        {"user", QJsonObject{{"id", "u1"}, {"email", "ana@example.com"}}},
        {"comment$", "raw comment"},
        {"envelope", "env"},
        {"attachments", QJsonArray{goodFile()}},
        {"agreeCount", 2},
        {"pageNumber", 1},
        {"mediaTime", 12.5},
        {"mediaDuration", 3},
        {"createdDate", "2024-03-05T14:07:09.042Z"},
        {"metadata", QJsonObject{{"source", "web"}, {"box", QJsonObject{{"w", 1920}}}}},
        {"sourceMetadata", QJsonObject{}},
        {"state", "todo"},
        {"isPrivate", false},
        {"raw", "<p>Fix</p>"},
        {"tokens", QJsonObject{{"marks", QJsonArray{QJsonObject{{"t", 1.5}}}}}},
        {"text", "Fix"},
        {"htmlText", "<p>Fix</p>"},
        {"parentCommentId", "c0"},
        {"updatedDate", "2024-03-05T15:00:00.000Z"},
        {"commentNumber", 7},
    };
}

// The value goodComment must decode to, listed in the order of CommentEnvelope's members as braced
// initialization takes them; a key added to goodComment needs its field here too.
CommentEnvelope expectedComment()
{
    using Dict = JSCodableValue::Dict;
    return CommentEnvelope{
        "c1",
        "p1",
        {Pin{0.5, 0.25, std::nullopt, std::nullopt, 12.0, 2.5}, Pin{}},
        Pin{.time = 12.0},
        CommentUser{"u1", "ana@example.com"},
        "raw comment",
        "env",
        {QVFile{.id = "a1", .assignedType = FileAssignee::attachment, .name = QString("frame.png"), .status = FileStatus::ok}},
        2,
        1,
        12.5,
        3.0,
        QString("2024-03-05T14:07:09.042Z"),
        {{"source", {QString("web")}}, {"box", {Dict{{"w", {qint64(1920)}}}}}},
        {},
        CommentState::todo,
        false,
        "<p>Fix</p>",
        {{"marks", {JSCodableValue::ArrayOfDict{Dict{{"t", {1.5}}}}}}},
        "Fix",
        "<p>Fix</p>",
        QString("c0"),
        QString("2024-03-05T15:00:00.000Z"),
        7,
    };
}

} // namespace

class TestComment : public QObject
{
    Q_OBJECT

private slots:
    // The second entry of each field row is true exactly for the keys missing from the optional
    // list in optionalFieldsMayBeMissingOrNull, and the third is a value of the wrong type for
    // that key.
    void decode_data()
    {
        DecodeTable::addColumns();
        DecodeTable::addFieldRows({
            {"id", true, 1},
            {"proofId", true, 2},
            {"pins", true, QJsonObject{}},
            {"pin", false, "x"},
            {"user", true, "u1"},
            {"comment$", true, 1},
            {"envelope", true, false},
            {"attachments", true, QJsonObject{}},
            {"agreeCount", true, "1"},
            {"pageNumber", true, true},
            {"mediaTime", false, "1.5"},
            {"mediaDuration", false, true},
            {"createdDate", false, 5},
            {"metadata", true, QJsonArray{}},
            {"sourceMetadata", true, "x"},
            {"state", true, 1},
            {"isPrivate", true, 0},
            {"raw", true, 1},
            {"tokens", true, QJsonArray{}},
            {"text", true, 1},
            {"htmlText", true, QJsonArray{}},
            {"parentCommentId", false, 1},
            {"updatedDate", false, 1},
            {"commentNumber", false, "3"},
        });
        using DecodeTable::addRow;
        // The remaining rows give a row name, key, value, whether decoding succeeds and the
        // expected error path; raw values must match case exactly.
        addRow("state in another case", "state", "Todo", false, "state");
        addRow("state outside the table", "state", "open", false, "state");
        // An integer field rejects 1.5 rather than truncating it.
        addRow("agreeCount with a fraction", "agreeCount", 1.5, false, "agreeCount");
        // An empty pin list and an empty pin object both decode, as every pin field may be absent.
        addRow("pins empty", "pins", QJsonArray{}, true);
        addRow("pin empty", "pin", QJsonObject{}, true);
        // Unknown keys are ignored rather than failing the pin.
        addRow("pin with an unknown key", "pin", QJsonObject{{"time", 1}, {"colour", "red"}}, true);
        addRow("pin time as text", "pin", QJsonObject{{"time", "1"}}, false, "pin.time");
        // The path names the array index and field of the failing element, here the second pin's
        // duration.
        addRow("one bad pin", "pins", QJsonArray{QJsonObject{}, QJsonObject{{"duration", true}}}, false,
               "pins[1].duration");
        // DecodeTable::removed drops the key, and the dotted key reaches into the nested user
        // object.
        addRow("author without email", "user.email", DecodeTable::removed, false, "user.email");
        addRow("author with an unknown key", "user.name", "Ana", true);
        // modified swaps status to the lower-case "ok", which FileStatus does not accept, so only
        // the second attachment fails.
        addRow("one bad attachment", "attachments",
               QJsonArray{goodFile(), DecodeTable::modified(goodFile(), u"status", "ok")}, false,
               "attachments[1].status");
        // null is no JSCodableValue even when nested, so the path ends at the inner metadata key.
        addRow("null inside metadata", "metadata", QJsonObject{{"a", QJsonValue::Null}}, false, "metadata.a");
        // Arrays inside tokens must hold objects, so an array of numbers fails at tokens.a.
        addRow("array of numbers inside tokens", "tokens", QJsonObject{{"a", QJsonArray{1}}}, false, "tokens.a");
    }

    // Runs every row of decode_data against goodComment with the same decoder as the direct tests.
    void decode() { DecodeTable::check<CommentEnvelope>(goodComment(), bridgeDecoder); }

    void decodesEveryField()
    {
        const auto decoded = bridgeDecoder.decodeValue<CommentEnvelope>(goodComment());
        QVERIFY(decoded);
        QVERIFY(*decoded.value == expectedComment());
        // Equality of files looks at ids only; check the carried fields here.
        QCOMPARE(decoded.value->attachments[0].name, QString("frame.png"));
        QCOMPARE(decoded.value->pins[0].time, 12.0); // a whole number is seconds all the same
        // Checked apart from the whole-value equality above, so a difference in nested metadata is
        // reported at this key.
        QCOMPARE(decoded.value->metadata.value("box"), expectedComment().metadata.value("box"));
    }

    // Each optional key is removed from one copy and set to null in the other; both copies must
    // decode to empty optionals, and encoding must then leave those keys out rather than write
    // null.
    void optionalFieldsMayBeMissingOrNull()
    {
        QJsonObject missing = goodComment(), null = goodComment();
        for (const char *key :
             {"pin", "mediaTime", "mediaDuration", "createdDate", "parentCommentId", "updatedDate", "commentNumber"}) {
            missing.remove(key);
            null[key] = QJsonValue::Null;
        }
        for (const QJsonObject &object : {missing, null}) {
            const auto comment = bridgeDecoder.decodeValue<CommentEnvelope>(object).value;
            QVERIFY(comment);
            QVERIFY(!comment->pin && !comment->mediaTime && !comment->mediaDuration && !comment->createdDate
                    && !comment->parentCommentId && !comment->updatedDate && !comment->commentNumber);

            const QJsonObject written = JSON::encoder().encodeValue(*comment)->toObject();
            // The 24 keys of goodComment minus the 7 optional ones leave 17 written.
            QCOMPARE(written.size(), 17);
            QVERIFY(written.contains("comment$"));
            // No written value is null, so absent optionals are omitted and not encoded as null.
            for (const QJsonValue &value : written)
                QVERIFY(!value.isNull());
            // The state is written back as its lower-case raw string.
            QCOMPARE(written.value("state"), QJsonValue("todo"));
        }
    }

    // A list fails as a whole when any element fails, and the path is prefixed with that element's
    // index.
    void oneBadCommentFailsTheList()
    {
        QJsonObject bad = goodComment();
        // tokens is required, as its row in decode_data marks, so this second element fails.
        bad.remove("tokens");
        const auto list = bridgeDecoder.decodeValue<QList<CommentEnvelope>>(QJsonArray{goodComment(), bad});
        QVERIFY(!list);
        QCOMPARE(list.error.path, QStringLiteral("[1].tokens"));
    }

    // Encodes expectedComment to text and reads it back; the dollar key must survive under its own
    // name.
    void encodingRoundTrips()
    {
        const CommentEnvelope comment = expectedComment();
        const auto text = toJSONString(comment);
        QVERIFY(text);
        QVERIFY(text->contains(QLatin1StringView(R"("comment$":"raw comment")")));
        QVERIFY(*fromJSONString<CommentEnvelope>(*text) == comment);
    }

    // The test expects equality to compare every field, while changing state leaves the hash as it
    // was, so the hash does not take state into account.
    void commentEqualityAndHash()
    {
        const CommentEnvelope comment = expectedComment();
        CommentEnvelope other = comment;
        QVERIFY(other == comment);
        other.state = CommentState::done;
        QVERIFY(other != comment);
        QCOMPARE(qHash(other), qHash(comment));

        other = comment;
        // A change inside the tokens map is enough to make the comments unequal.
        other.tokens.insert("extra", {true});
        QVERIFY(other != comment);
        other = comment;
        other.mediaTime = std::nan("");
        QVERIFY(other != other); // not a number equals nothing, itself included
        other = comment;
        other.attachments[0].name = QString("renamed.png"); // files are the same file by id
        QVERIFY(other == comment);
    }

    // Two users with the same id and different emails are unequal yet hash alike, so a set keeps
    // both; encoding writes the keys in alphabetical order.
    void authors()
    {
        const CommentUser a{"u1", "a@example.com"}, b{"u1", "b@example.com"};
        QVERIFY(a != b);
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(QSet<CommentUser>({a, b, a}).size(), 2);
        QCOMPARE(toJSONString(a), QString(R"({"email":"a@example.com","id":"u1"})"));
    }

    // Both the presence and the value of each pin field take part in equality and hash, while 0.0
    // and -0.0 compare and hash alike.
    void pins()
    {
        const Pin both{.time = 1.0, .duration = 2.0}, timeOnly{.time = 1.0};
        QVERIFY(both != timeOnly);
        QVERIFY(qHash(both) != qHash(timeOnly));
        QVERIFY((Pin{.time = 0.0}) == (Pin{.time = -0.0}));
        QCOMPARE(qHash(Pin{.time = 0.0}), qHash(Pin{.time = -0.0}));
        // Presence is hashed, so an absent field and a zero differ.
        QVERIFY(qHash(Pin{.x = 0.0}) != qHash(Pin{.y = 0.0}));
        // A pin with every field absent encodes to an empty object.
        QCOMPARE(toJSONString(Pin{}), QString("{}"));
    }

    // A group is a main comment plus its replies in order, and id() follows the main comment.
    void groups()
    {
        CommentEnvelope main = expectedComment(), first = main, second = main;
        main.parentCommentId.reset();
        first.id = "r1";
        first.parentCommentId = main.id;
        second.id = "r2";
        second.parentCommentId = main.id;

        CommentGroup group{main, {first, second}};
        QCOMPARE(group.id(), QStringLiteral("c1"));
        const CommentGroup swapped{main, {second, first}};
        // Reply order matters to both equality and hash.
        QVERIFY(group != swapped);
        QVERIFY(qHash(group) != qHash(swapped));
        QCOMPARE(qHash(group), qHash(CommentGroup{main, {first, second}}));

        // replies can be changed in place, and the group's equality sees the change.
        group.replies[1].state = CommentState::done;
        QVERIFY(group != (CommentGroup{main, {first, second}}));
        // id() is read from mainComment on each call, so replacing mainComment changes it.
        main.id = "c9";
        group.mainComment = main;
        QCOMPARE(group.id(), QStringLiteral("c9"));
        QCOMPARE(QList<CommentGroup>{group}, QList<CommentGroup>{group});
    }
};

QTEST_GUILESS_MAIN(TestComment)
#include "tst_comment.moc"
