/*
 * Tests JSCodableValue, a JSON value holding a string, a 64-bit integer, a double, a bool, a Dict
 * of such values or an array of Dicts. Null and every other kind of array are rejected. Decoding
 * rows check which payload alternative each JSON number lands in. Further tests cover where errors
 * are reported inside maps, failure through deep nesting, encoding round trips and equality.
 */
#include "Halvane/Models/JSCodableValue.h"

#include <QTest>

#include <cmath>

using namespace Halvane;

using Dict = JSCodableValue::Dict;
using ArrayOfDict = JSCodableValue::ArrayOfDict;

// Lets QTest data columns hold JSCodableValue.
Q_DECLARE_METATYPE(JSCodableValue)

class TestJSCodableValue : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<JSCodableValue>("expected");

        // Adds a row that must decode to the given value.
        const auto row = [](const char *name, const char *json, JSCodableValue expected) {
            QTest::newRow(name) << QByteArray(json) << true << expected;
        };
        row("digits in a string", R"("5")", {QString("5")});
        // Numbers with an integral value become qint64 even when written with a fraction or an
        // exponent, and others become double.
        row("whole number", "5", {qint64(5)});
        row("negative whole number", "-12", {qint64(-12)});
        row("fraction", "5.5", {5.5});
        row("whole number written with a fraction", "2.0", {qint64(2)});
        row("whole number written with an exponent", "1e2", {qint64(100)});
        // 1e19 exceeds the qint64 maximum, so it stays a double.
        row("beyond 64 bits", "1e19", {1e19});
        row("largest 64-bit integer", "9223372036854775807", {std::numeric_limits<qint64>::max()});
        row("smallest 64-bit integer", "-9223372036854775808", {std::numeric_limits<qint64>::min()});
        // One past either end of qint64 falls back to a double.
        row("below 64 bits", "-9223372036854775809", {-9223372036854775808.0});
        row("above 64 bits", "9223372036854775808", {9223372036854775808.0});
        // The test expects the exact integer, which no double can hold, despite the trailing ".0".
        row("whole beyond 2^53, written with a fraction", "9007199254740993.0", {qint64(9007199254740993)});
        // Underflow gives the double 0.0 rather than a failure.
        row("below the smallest double", "1e-400", {0.0});
        row("true", "true", {true});
        row("false", "false", {false});
        row("empty object", "{}", {Dict{}});
        // An empty array decodes as an empty ArrayOfDict.
        row("empty array", "[]", {ArrayOfDict{}});
        row("object", R"({"a":1,"b":{"c":"x"},"d":[{"e":false}]})",
            {Dict{{"a", {qint64(1)}},
                  {"b", {Dict{{"c", {QString("x")}}}}},
                  {"d", {ArrayOfDict{Dict{{"e", {false}}}}}}}});
        row("array of one object", R"([{"t":1.5}])", {ArrayOfDict{Dict{{"t", {1.5}}}}});
        // With duplicate keys the last occurrence wins, so an earlier null does not fail the
        // value.
        row("duplicate key: the last counts", R"({"a":null,"b":2,"a":1})", {Dict{{"a", {qint64(1)}}, {"b", {qint64(2)}}}});

        const auto failing = [](const char *name, const char *json) {
            QTest::newRow(name) << QByteArray(json) << false << JSCodableValue{};
        };
        failing("null", "null");
        // An array may hold only objects, and any other element fails the whole value.
        failing("array of numbers", "[1,2]");
        failing("array of an object and a number", R"([{},1])");
        failing("array of arrays", "[[]]");
        failing("null inside an object", R"({"a":{"b":null}})");
        failing("array of numbers inside an object", R"({"a":[1]})");
        // A null that comes last for its key still fails.
        failing("duplicate key with null last", R"({"a":1,"a":null})");
    }

    void decode()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(JSCodableValue, expected);
        const auto decoded = JSON::decoder().decode<JSCodableValue>(json);
        QCOMPARE(decoded.value.has_value(), ok);
        if (ok) {
            // Checking the index first reports a wrong alternative apart from a wrong value.
            QCOMPARE(decoded.value->payload.index(), expected.payload.index());
            QVERIFY(*decoded.value == expected);
        }
    }

    void failureNamesTheOutermostValue()
    {
        // Inside a map, as in a comment's metadata: the error stands at the map's key, whatever failed below it.
        const auto decoded = JSON::decoder().decode<QMap<QString, JSCodableValue>>(
            R"({"fine":1,"outer":{"inner":[{"deep":null}]}})");
        QVERIFY(!decoded);
        // The error kind is a type mismatch, and the message names the type rather than the nested
        // key.
        QCOMPARE(decoded.error.kind, DecodingError::Kind::TypeMismatch);
        QCOMPARE(decoded.error.path, QStringLiteral("outer"));
        QCOMPARE(decoded.error.message, QStringLiteral("Wrong type for JSCodableValue"));
    }

    // A failing value deep inside fails in one pass: reading it again at each level would double
    // the work per level.
    void deepFailureFailsAtOnce_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        // At 60 levels, work doubling per level could never finish, so a pass that is not single
        // shows up as a hang.
        constexpr int depth = 60;
        const auto nest = [](const QByteArray &open, const QByteArray &inner, const QByteArray &close) {
            return open.repeated(depth) + inner + close.repeated(depth);
        };
        QTest::newRow("objects") << nest(R"({"a":1,"b":)", "null", "}") << false;
        QTest::newRow("arrays of objects") << nest(R"([{"a":1},{"b":)", "null", "}]") << false;
        // At each level the null is overridden by a later "b":1, so the whole value decodes.
        QTest::newRow("objects, the failing entry given again") << nest(R"({"b":)", R"(null,"b":1)", "}") << true;
        // Here the null stays last for "b", and the duplicated "c" after it must not hide that
        // failure.
        QTest::newRow("a failing entry followed by a key given twice")
            << nest(R"({"b":)", R"(null,"c":1,"c":2)", "}") << false;
    }

    void deepFailureFailsAtOnce()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        // Wraps the nested value under "deep" after a good entry, so the path must name "deep".
        const auto decoded = JSON::decoder().decode<QMap<QString, JSCodableValue>>(R"({"fine":1,"deep":)" + json + "}");
        QCOMPARE(decoded.value.has_value(), ok);
        if (!ok) {
            QCOMPARE(decoded.error.path, QStringLiteral("deep"));
            QCOMPARE(decoded.error.message, QStringLiteral("Wrong type for JSCodableValue"));
        }
    }

    void encode_data()
    {
        QTest::addColumn<JSCodableValue>("value");
        QTest::addColumn<QByteArray>("json");
        // No raw string here: moc misreads a backslash inside one and drops the test class.
        QTest::newRow("string") << JSCodableValue{QString("a\"b")} << QByteArray("\"a\\\"b\"");
        QTest::newRow("int") << JSCodableValue{qint64(-7)} << QByteArray("-7");
        QTest::newRow("double") << JSCodableValue{0.25} << QByteArray("0.25");
        QTest::newRow("bool") << JSCodableValue{true} << QByteArray("true");
        QTest::newRow("empty dict") << JSCodableValue{Dict{}} << QByteArray("{}");
        QTest::newRow("empty arrayOfDict") << JSCodableValue{ArrayOfDict{}} << QByteArray("[]");
        QTest::newRow("nested") << JSCodableValue{Dict{{"a", {ArrayOfDict{Dict{{"b", {qint64(1)}}}, Dict{}}}}}}
                                << QByteArray(R"({"a":[{"b":1},{}]})");
    }

    void encode()
    {
        QFETCH(JSCodableValue, value);
        QFETCH(QByteArray, json);
        // Encoding must give exactly the expected text, and decoding that text must give the value
        // back.
        QCOMPARE(toJSONData(value), json);
        QVERIFY(*fromJSONData<JSCodableValue>(json) == value);
    }

    void nonFiniteDoubleFailsEncoding()
    {
        // NaN has no JSON form, so encoding fails.
        QVERIFY(!toJSONData(JSCodableValue{Dict{{"a", {std::nan("")}}}}));
    }

    void equality()
    {
        // An integer and a double of equal value differ, 0.0 and -0.0 are equal, and NaN equals
        // nothing.
        QVERIFY(!(JSCodableValue{qint64(1)} == JSCodableValue{1.0}));
        QVERIFY(JSCodableValue{0.0} == JSCodableValue{-0.0});
        QVERIFY(!(JSCodableValue{std::nan("")} == JSCodableValue{std::nan("")}));
        QVERIFY(!(JSCodableValue{QString("1")} == JSCodableValue{qint64(1)}));
        // Entry order plays no part in a dict; map order does in a list.
        const auto a = *fromJSONString<JSCodableValue>(R"({"x":1,"y":"z"})");
        const auto b = *fromJSONString<JSCodableValue>(R"({"y":"z","x":1})");
        QVERIFY(a == b);
        const auto list = *fromJSONString<JSCodableValue>(R"([{"x":1},{"y":2}])");
        const auto swapped = *fromJSONString<JSCodableValue>(R"([{"y":2},{"x":1}])");
        QVERIFY(!(list == swapped));
        QVERIFY(!(a == *fromJSONString<JSCodableValue>(R"({"x":1})")));
    }
};

QTEST_GUILESS_MAIN(TestJSCodableValue)
#include "tst_jscodablevalue.moc"
