/*
 * Checks that the JSON coder reads and writes structs field by field, maps, whole numbers and
 * dates, and that it reports failures by path. Inner and Outer each list their members through a
 * static describe that passes each JSON name and member to a fields callback, and the decoder and
 * encoder from JSON.h use it. Most slots are data-driven. Each row gives an input text, whether
 * decoding should succeed and, on failure, the expected error path in dotted form with [index] for
 * list elements. An empty path marks a failure of the whole text. Round-trip slots encode a value,
 * decode it again and compare the result with the whole value.
 */
#include "Halvane/Extensions/JSON.h"

#include <QTest>

using namespace Halvane;

namespace {

enum class Fruit { apple, pear };
// Raw string for each case. The tests expect an exact match, so "Pear" reads as Fruit::pear while
// "pear" fails at path fruit.
constexpr auto rawValues(Fruit)
{
    return std::to_array<RawCase<Fruit>>({{Fruit::apple, u"apple"}, {Fruit::pear, u"Pear"}});
}

struct Inner
{
    // Required: an element without count makes the whole decode fail at items[i].count. A
    // fractional number such as 1.5 also fails here.
    qint64 count = 0;
    // Optional: an absent key leaves nullopt. When encoding, nullopt is left out rather than
    // written as null.
    std::optional<double> ratio;
    // Both parameters are auto, so the same name/member list serves whatever self and fields
    // visitor the coder instantiates it with.
    static void describe(auto &self, auto &fields)
    {
        fields("count", self.count);
        fields("ratio", self.ratio);
    }
    // The defaulted equality lets the round-trip and escaped-key tests compare whole values at
    // once.
    friend bool operator==(const Inner &, const Inner &) = default;
};

struct Outer
{
    QString name;
    bool flag = false;
    Fruit fruit = Fruit::apple;
    QList<Inner> items;
    // Optional date: absent or null reads as nullopt. By default the coder takes it as seconds, as
    // dateForms shows.
    std::optional<QDateTime> when;
    // Optional bytes that the coder carries as a base64 string; "@@" fails at path blob.
    std::optional<QByteArray> blob;
    static void describe(auto &self, auto &fields)
    {
        fields("name", self.name);
        fields("flag", self.flag);
        fields("fruit", self.fruit);
        fields("items", self.items);
        fields("when", self.when);
        fields("blob", self.blob);
    }
    friend bool operator==(const Outer &, const Outer &) = default;
};

} // namespace

class TestJsonCoding : public QObject
{
    Q_OBJECT

private slots:
    void decodeRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("errorPath");

        // Shared valid items list appended to most rows, so each row differs only in the part
        // under test.
        const QByteArray items = R"("items":[{"count":1},{"count":2,"ratio":0.5}])";
        // "Pear" is the raw form of Fruit::pear, so this row decodes.
        QTest::newRow("good") << R"({"name":"a","flag":true,"fruit":"Pear",)" + items + "}" << true << "";
        QTest::newRow("unknown key ignored")
            << R"({"name":"a","flag":true,"fruit":"apple","x":[1],)" + items + "}" << true << "";
        QTest::newRow("optional null") << R"({"name":"a","flag":true,"fruit":"apple","when":null,)" + items + "}"
                                       << true << "";
        // A required key that is absent fails, and the path names the missing field.
        QTest::newRow("required missing") << R"({"flag":true,"fruit":"apple",)" + items + "}" << false << "name";
        QTest::newRow("required null") << R"({"name":null,"flag":true,"fruit":"apple",)" + items + "}" << false
                                       << "name";
        QTest::newRow("bool as number") << R"({"name":"a","flag":1,"fruit":"apple",)" + items + "}" << false
                                        << "flag";
        QTest::newRow("enum other case") << R"({"name":"a","flag":true,"fruit":"pear",)" + items + "}" << false
                                         << "fruit";
        // Count 1.5 in the second element is not whole, so decoding fails and the path shows the
        // list index, items[1].count.
        QTest::newRow("fraction in integer")
            << QByteArray(R"({"name":"a","flag":true,"fruit":"apple","items":[{"count":1},{"count":1.5}]})") << false
            << "items[1].count";
        // One element missing its required count fails the whole list, and so the whole Outer; the
        // element is not skipped.
        QTest::newRow("bad element fails list")
            << QByteArray(R"({"name":"a","flag":true,"fruit":"apple","items":[{"count":1},{"ratio":2}]})") << false
            << "items[1].count";
        // Failures of the text as a whole, not of a field, carry an empty path.
        QTest::newRow("not an object") << QByteArray("[1]") << false << "";
        QTest::newRow("not json") << QByteArray("{") << false << "";
        QTest::newRow("empty") << QByteArray("") << false << "";
        QTest::newRow("bad base64") << R"({"name":"a","flag":true,"fruit":"apple","blob":"@@",)" + items + "}"
                                    << false << "blob";
        QTest::newRow("fields in another order") << R"({"fruit":"apple",)" + items + R"(,"flag":true,"name":"a"})"
                                                 << true << "";
        // Of duplicate keys only the last is read, so the earlier "name":5 of the wrong kind
        // raises no error.
        QTest::newRow("duplicate key: the last counts")
            << R"({"name":5,"flag":true,"fruit":"apple","name":"a",)" + items + "}" << true << "";
        QTest::newRow("duplicate key: a null last fails")
            << R"({"name":"a","flag":true,"fruit":"apple","name":null,)" + items + "}" << false << "name";
        // No raw string with a backslash: moc misreads it.
        QTest::newRow("key written with an escape")
            << "{\"n\\u0061me\":\"a\",\"flag\":true,\"fruit\":\"apple\"," + items + "}" << true << "";
        // Key matching is case-sensitive: "Name" is an unknown key, so the required name counts as
        // missing.
        QTest::newRow("key in another case") << R"({"Name":"a","flag":true,"fruit":"apple",)" + items + "}" << false
                                             << "name";
    }

    void decodeRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QString, errorPath);
        // decode returns the value as an optional beside an error whose path is checked only when
        // decoding is expected to fail.
        const auto decoded = JSON::decoder().decode<Outer>(json);
        QCOMPARE(decoded.value.has_value(), ok);
        if (!ok)
            QCOMPARE(decoded.error.path, errorPath);
    }

    void decodeRulesOfEscapedKeys()
    {
        // The key matches letter for letter once its escapes are read; other text stays unknown.
        const auto decoded = JSON::decoder().decode<Inner>("{\"c\\u006funt\":3,\"ratio\\u0000\":1}");
        QVERIFY(decoded);
        QCOMPARE(*decoded.value, (Inner{3, std::nullopt}));
    }

    void maps_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("errorPath");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("good") << QByteArray(R"({"b":2,"a":1})") << true << "" << QStringList{"a", "b"};
        QTest::newRow("duplicate key: the last counts") << QByteArray(R"({"a":"x","b":2,"a":1})") << true << ""
                                                        << QStringList{"a", "b"};
        // Both early entries fail ("b":null and "a":"x"), yet later entries with the same keys
        // replace them, so the map decodes.
        QTest::newRow("duplicate key: an entry failing after a failure is forgiven too")
            << QByteArray(R"({"b":null,"a":"x","b":2,"a":1})") << true << "" << QStringList{"a", "b"};
        QTest::newRow("duplicate key: a wrong kind last fails") << QByteArray(R"({"a":1,"a":"x"})") << false << "a"
                                                                << QStringList();
        // Of several failing entries, the first in the text names the error.
        QTest::newRow("first failure in the text") << QByteArray(R"({"c":1,"b":"x","a":null})") << false << "b"
                                                   << QStringList();
        // "a":null is forgiven by the later "a":1. Then "c":"x" fails before "b":null, so the
        // error path is c.
        QTest::newRow("first failure after a forgiven one")
            << QByteArray(R"({"a":null,"c":"x","a":1,"b":null})") << false << "c" << QStringList();
        // A leading byte order mark is part of the key.
        QTest::newRow("key with a byte order mark") << QByteArray("{\"\xEF\xBB\xBF" "a\":2,\"a\":1}") << true << ""
                                                    << QStringList{QStringLiteral("a"), QChar(0xfeff) + QStringLiteral("a")};
        QTest::newRow("not an object") << QByteArray("[]") << false << "" << QStringList();
    }

    void maps()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QString, errorPath);
        QFETCH(QStringList, keys);
        const auto decoded = JSON::decoder().decode<QMap<QString, qint64>>(json);
        QCOMPARE(decoded.value.has_value(), ok);
        if (ok) {
            // QMap keeps its keys sorted, so "b" before "a" in the text still lists as a, b.
            QCOMPARE(decoded.value->keys(), keys);
            // Every accepting row ends with "a" as 1, which shows that the last duplicate won.
            QCOMPARE(decoded.value->value(QStringLiteral("a")), qint64(1));
        } else {
            QCOMPARE(decoded.error.path, errorPath);
        }
    }

    // Texts that begin with U+FEFF keep every one of them through any number of round trips.
    void leadingByteOrderMarksSurviveRoundTrips()
    {
        const QString marks = QString(3, QChar(0xfeff));
        // A key and a value both begin with marks, and one entry is made of marks alone, so
        // nothing follows them.
        const QMap<QString, QString> original{{marks + QStringLiteral("key"), marks + QStringLiteral("text")}, {marks, marks}};
        QMap<QString, QString> value = original;
        for (int cycle = 0; cycle < 3; ++cycle) {
            // toJSONData returns an optional; dereferencing assumes encoding these strings
            // succeeds.
            const auto decoded = fromJSONData<QMap<QString, QString>>(*toJSONData(value));
            QVERIFY(decoded);
            value = *decoded;
        }
        QCOMPARE(value, original);
    }

    void roundTripLeavesAbsentOptionalsOut()
    {
        // QByteArray is built with an explicit length of 2: the text starts with a zero byte, so
        // the plain char* form would read it as empty.
        Outer value{QStringLiteral("n"), true, Fruit::pear, {{3, std::nullopt}, {4, 0.25}}, std::nullopt,
                    QByteArray("\x00\x01", 2)};
        const auto text = toJSONString(value);
        QVERIFY(text);
        // The absent when is left out as a key rather than written as null.
        QVERIFY(!text->contains(QLatin1StringView("when")));
        // No null appears even for the first item's absent ratio.
        QVERIFY(!text->contains(QLatin1StringView("null")));
        // Output is compact, with no spaces between tokens.
        QVERIFY(!text->contains(u' '));
        // fromJSONString returns an optional, which is compared with the original value.
        QCOMPARE(fromJSONString<Outer>(*text), value);
    }

    void nonFiniteDoubleFailsEncoding()
    {
        // NaN in the optional ratio makes both encoders return nothing instead of text.
        Inner inner{1, std::nan("")};
        QVERIFY(!toJSONData(inner));
        QVERIFY(!toJSONString(inner));
        // Infinity is refused as well; JSON has no form for either value.
        inner.ratio = std::numeric_limits<double>::infinity();
        QVERIFY(!toJSONData(inner));
    }

    void wholeNumbers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        // Whole numbers read at the top level, with no object around them.
        QTest::newRow("zero") << QByteArray("0") << true << qint64(0);
        QTest::newRow("negative") << QByteArray("-7") << true << qint64(-7);
        // This is 2^53 + 1, which no double holds, so the integer must be read from its digits.
        QTest::newRow("large exact") << QByteArray("9007199254740993") << true << qint64(9007199254740993);
        QTest::newRow("max") << QByteArray("9223372036854775807") << true << std::numeric_limits<qint64>::max();
        QTest::newRow("min") << QByteArray("-9223372036854775808") << true << std::numeric_limits<qint64>::min();
        // Zeros after the point still make a whole number, so the minimum reads back exactly.
        QTest::newRow("whole, with a fraction part") << QByteArray("-9223372036854775808.000") << true
                                                     << std::numeric_limits<qint64>::min();
        // Nearest to -2^63 as doubles, yet not it.
        QTest::newRow("below min") << QByteArray("-9223372036854775809") << false << qint64(0);
        // As a double, -2^63 - 0.5 rounds to -2^63, but the value is not whole and fails.
        QTest::newRow("below min, written as a fraction") << QByteArray("-9223372036854775808.5") << false << qint64(0);
        // This is 2^63, one above the maximum.
        QTest::newRow("above max") << QByteArray("9223372036854775808") << false << qint64(0);
        // The value is not zero, even though it would round to 0.0 as a double, so it is not a
        // whole number.
        QTest::newRow("underflowing fraction") << QByteArray("1e-400") << false << qint64(0);
        // 1e19 is above 2^63 - 1, about 9.22e18.
        QTest::newRow("beyond range") << QByteArray("1e19") << false << qint64(0);
        QTest::newRow("fraction") << QByteArray("2.5") << false << qint64(0);
        // A quoted number is a string and is not converted.
        QTest::newRow("string") << QByteArray("\"5\"") << false << qint64(0);
    }

    void wholeNumbers()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        const auto decoded = fromJSONData<qint64>(json);
        QCOMPARE(decoded.has_value(), ok);
        if (ok)
            QCOMPARE(*decoded, value);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        // Only UTC with exactly three fraction digits and an upper-case Z is accepted.
        QTest::newRow("service form") << "2024-03-05T14:07:09.042Z" << true;
        QTest::newRow("no milliseconds") << "2024-03-05T14:07:09Z" << false;
        QTest::newRow("offset") << "2024-03-05T14:07:09.042+01:00" << false;
        QTest::newRow("two digits of fraction") << "2024-03-05T14:07:09.04Z" << false;
        QTest::newRow("four digits of fraction") << "2024-03-05T14:07:09.0421Z" << false;
        QTest::newRow("fourth digit in place of the Z") << "2024-03-05T14:07:09.0421" << false;
        QTest::newRow("lower-case z") << "2024-03-05T14:07:09.042z" << false;
        QTest::newRow("impossible day") << "2024-02-30T14:07:09.042Z" << false;
        QTest::newRow("letters") << "2024-03-05T14:07:0x.042Z" << false;
        QTest::newRow("empty") << "" << false;
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        // The process zone is set to one that is not UTC, so the local-time value formatted below
        // differs from UTC on the clock.
        qputenv("TZ", "Asia/Kolkata");
        const auto date = DateFormatter::iso8601Full::date(text);
        QCOMPARE(date.has_value(), ok);
        if (!ok)
            return;
        // Every accepted row is the same instant, so one expected value serves all of them.
        QCOMPARE(date->toUTC(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42), Qt::UTC));
        // Written back from a local-time value, it still shows the UTC clock.
        QCOMPARE(DateFormatter::iso8601Full::string(date->toLocalTime()), text);
    }

    void dateForms()
    {
        const QDateTime date(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC);
        // By default the encoder writes a date as a number of seconds: 1.5 for one and a half
        // seconds after 2001-01-01 00:00:00 UTC.
        QCOMPARE(JSON::encoder().encode(date), QByteArray("1.5"));
        QCOMPARE(JSON::decoder().decode<QDateTime>("1.5").value, date);
        // A decoder built with Iso8601Full reads the service string form and, shown on the next
        // lines, refuses the numeric form.
        const JsonDecoder bridge(DateCoding::Iso8601Full);
        QCOMPARE(bridge.decode<QDateTime>("\"2001-01-01T00:00:01.500Z\"").value, date);
        QVERIFY(!bridge.decode<QDateTime>("1.5").value);
    }

    // Seconds that no date can hold fail the decode rather than read as some other date.
    void storedDatesBeyondRange_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("far past") << QByteArray("-1e300") << false;
        QTest::newRow("far future") << QByteArray("1e300") << false;
        // 9.3e15 seconds is 9.3e18 milliseconds, above 2^63 - 1 (about 9.22e18), so no date can
        // hold it.
        QTest::newRow("just beyond 64-bit milliseconds") << QByteArray("9.3e15") << false;
        // 3.2e13 seconds divided by about 3.16e7 seconds a year is about 1.01 million years, which
        // still fits.
        QTest::newRow("a million years ahead") << QByteArray("3.2e13") << true;
    }

    void storedDatesBeyondRange()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        const auto decoded = JSON::decoder().decode<Outer>(R"({"name":"a","flag":true,"fruit":"apple","items":[],"when":)"
                                                           + json + "}");
        QCOMPARE(decoded.value.has_value(), ok);
        if (ok) {
            QVERIFY(decoded.value->when->isValid());
            // The date is written back as seconds and read again, and it must come back as the
            // same value.
            QCOMPARE(JSON::decoder().decode<QDateTime>(*JSON::encoder().encode(*decoded.value->when)).value,
                     decoded.value->when);
        } else {
            QCOMPARE(decoded.error.path, QStringLiteral("when"));
            // Out-of-range seconds are reported as corrupted data at the field that holds them.
            QCOMPARE(decoded.error.kind, DecodingError::Kind::DataCorrupted);
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonCoding)
#include "tst_jsoncoding.moc"
