// The tape parser against the reading decoding used before it: QJsonDocument::fromJson, with a
// scalar read inside brackets. Every text must be accepted or rejected alike and read the same.

#include "Halvane/Extensions/JsonTape.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTest>

#include <cmath>
#include <random>

using namespace Halvane;
using namespace Qt::StringLiterals;

namespace {

std::optional<QJsonValue> referenceParse(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error == QJsonParseError::NoError)
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const QByteArray trimmed = json.trimmed();
    if (trimmed.isEmpty() || trimmed.front() == '{' || trimmed.front() == '[')
        return std::nullopt;
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + trimmed + ']', &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

// An exact text form of a value: integers apart from doubles, doubles to the bit, strings as
// UTF-16 units, objects in QJsonObject's key order.
QString dumpNumber(double value)
{
    return QString::asprintf("d:%a", value);
}

QString dumpString(const QString &text)
{
    QString out = QStringLiteral("s:");
    for (const QChar c : text)
        out += QString::number(c.unicode(), 16) + u' ';
    return out;
}

QString dump(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        if (value.toVariant().typeId() == QMetaType::LongLong)
            return QStringLiteral("i:") + QString::number(value.toInteger());
        return dumpNumber(value.toDouble());
    case QJsonValue::String:
        return dumpString(value.toString());
    case QJsonValue::Array: {
        QString out = QStringLiteral("[");
        for (const QJsonValue &element : value.toArray())
            out += dump(element) + u',';
        return out + u']';
    }
    case QJsonValue::Object: {
        QString out = QStringLiteral("{");
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out += dumpString(it.key()) + u'=' + dump(it.value()) + u',';
        return out + u'}';
    }
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("undefined");
}

QString dump(JsonNode node)
{
    switch (node.kind()) {
    case JsonNode::Kind::Null:
        return QStringLiteral("null");
    case JsonNode::Kind::Bool:
        return node.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonNode::Kind::Number:
        if (const auto integer = node.toInteger())
            return QStringLiteral("i:") + QString::number(*integer);
        return dumpNumber(node.toDouble());
    case JsonNode::Kind::String:
        return dumpString(node.toString());
    case JsonNode::Kind::Array: {
        QString out = QStringLiteral("[");
        for (const JsonNode element : node.elements())
            out += dump(element) + u',';
        return out + u']';
    }
    case JsonNode::Kind::Object: {
        QString out = QStringLiteral("{");
        for (const JsonMember &member : node.membersInKeyOrder())
            out += dumpString(member.key.toString()) + u'=' + dump(member.value) + u',';
        return out + u'}';
    }
    case JsonNode::Kind::Undefined:
        break;
    }
    return QStringLiteral("undefined");
}

// Both readings accept the text or both reject it; accepted, they read the same value.
void compareWithReference(const QByteArray &text)
{
    const auto reference = referenceParse(text);
    const auto tape = JsonTape::parse(text);
    QCOMPARE(tape.has_value(), reference.has_value());
    if (tape)
        QCOMPARE(dump(tape->root()), dump(*reference));
}

QByteArray nested(int depth, const QByteArray &open, const QByteArray &close)
{
    return open.repeated(depth) + close.repeated(depth);
}

// Random JSON-like texts, most of them broken a little, from pieces chosen to reach every rule.
class TextMaker
{
public:
    QByteArray make()
    {
        QByteArray text = space() + value(0) + space();
        if (pick(20) == 0)
            text.prepend("\xEF\xBB\xBF");
        return pick(2) ? mutated(text) : text;
    }

private:
    int pick(int n) { return int(m_random() % unsigned(n)); }
    template <size_t N>
    QByteArray oneOf(const char *const (&pieces)[N])
    {
        return QByteArray(pieces[pick(int(N))]);
    }

    QByteArray space()
    {
        static const char *const spaces[] = {" ", "\n", "\t\r ", "\v", "\f"};
        return pick(8) ? QByteArray() : oneOf(spaces);
    }

    QByteArray number()
    {
        static const char *const numbers[] = {
            "0", "-0", "-0.0", "1.0", "1.", ".5", "-.5", "1e2", "1E+2", "1e-2", "1e400", "1e-400", "5e-324", "2e-324",
            "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
            "9007199254740993", "9007199254740993.0", "1.7976931348623159e308", "01", "-", "+1", "1e", "00", "2.5"};
        if (pick(3))
            return oneOf(numbers);
        QByteArray out = pick(2) ? "-" : "";
        for (int digits = pick(22); digits >= 0; --digits)
            out += char('0' + pick(10));
        if (pick(3) == 0)
            out += '.' + QByteArray::number(pick(1000));
        if (pick(4) == 0)
            out += 'e' + QByteArray::number(pick(700) - 350);
        return out;
    }

    QByteArray string()
    {
        static const char *const pieces[] = {
            "a", " ", "\\n", "\\\"", "\\\\", "\\/", "\\b", "\\u0041", "\\uD83D\\uDE00", "\\ud800", "\\udfff",
            "\\uDC00\\uD800", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\xEF\xBF\xBE", "\x01",
            "\\x", "\\\xC3", "\\\xC3\xA9", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82", "\\u12"};
        QByteArray out = "\"";
        for (int count = pick(6); count > 0; --count)
            out += oneOf(pieces);
        return out + '"';
    }

    QByteArray key()
    {
        static const char *const keys[] = {"a", "b", "A", "", "ab", "\\u0061", "\xC3\xA9", "\\u00e9", "\xEF\xBF\xBF",
                                           "\\uffff", "\xF0\x9F\x98\x80", "\\ud83d\\ude00", "\\ud800", "\xEE\x80\x80",
                                           "\\ue000", "\\a", "\\\"", "\xEF\xBB\xBF", "\xEF\xBB\xBF" "a", "\\ufeffa"};
        return '"' + oneOf(keys) + '"';
    }

    QByteArray value(int depth)
    {
        switch (pick(depth > 4 ? 5 : 8)) {
        case 0:
            return "null";
        case 1:
            return pick(2) ? "true" : "false";
        case 2:
            return number();
        case 3:
        case 4:
            return string();
        case 5:
        case 6: {
            QByteArray out = "{" + space();
            for (int i = pick(5); i > 0; --i)
                out += key() + space() + ':' + space() + value(depth + 1) + (i > 1 ? "," : "") + space();
            return out + '}';
        }
        default: {
            QByteArray out = "[" + space();
            for (int i = pick(5); i > 0; --i)
                out += value(depth + 1) + (i > 1 ? "," : "") + space();
            return out + ']';
        }
        }
    }

    QByteArray mutated(QByteArray text)
    {
        static const char bytes[] = "{}[]\",:\\/ u09eE.+-tfnl\t\v\x80\xC3\xED\xF0\xF4\xFF\xBB\xBF\xEF";
        for (int edits = pick(3) + 1; edits > 0 && !text.isEmpty(); --edits) {
            const int at = pick(int(text.size()));
            const char byte = bytes[pick(int(sizeof bytes) - 1)];
            switch (pick(5)) {
            case 0: text[at] = byte; break;
            case 1: text.insert(at, byte); break;
            case 2: text.remove(at, 1); break;
            case 3: text.truncate(at); break;
            default: text.insert(at, text.mid(pick(int(text.size())), pick(6)));
            }
        }
        return text;
    }

    std::mt19937_64 m_random{20240305};
};

} // namespace

class TestJsonTape : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        const auto row = [](const char *name, const QByteArray &text, bool accepted) {
            QTest::newRow(name) << text << accepted;
        };
        row("empty object", "{}", true);
        row("empty array", "[]", true);
        row("nested", R"({"a":[1,{"b":null}],"c":{"d":[true,false,"x"]}})", true);
        row("whitespace around and inside", " \t\n\r{ \"a\" : [ 1 , 2 ] }\r\n", true);
        row("byte order mark", "\xEF\xBB\xBF{}", true);
        row("byte order mark before whitespace", "\xEF\xBB\xBF [1]", true);
        row("scalar", "5", true);
        row("scalar with any ASCII whitespace", "\v\f 5 \f\v", true);
        row("string scalar", "\"x\"", true);
        row("literal scalars", "null", true);
        row("duplicate keys", R"({"a":1,"a":2})", true);

        row("nothing", "", false);
        row("only whitespace", " \n", false);
        row("unterminated array", "[1", false);
        row("unterminated object", R"({"a":1)", false);
        row("comma before the end of an array", "[1,]", false);
        row("comma before the end of an object", R"({"a":1,})", false);
        row("comma alone", "[,]", false);
        row("missing comma", "[1 2]", false);
        row("missing colon", R"({"a" 1})", false);
        row("missing value", R"({"a":})", false);
        row("key not a string", "{a:1}", false);
        row("garbage after the value", "[1] x", false);
        row("second value", "[1][2]", false);
        row("second scalar", "1 2", false);
        row("vertical tab before an array", "\v[1]", false);
        row("vertical tab after an array", "[1]\v", false);
        row("vertical tab inside an array", "[\v1]", false);
        row("NUL after the value", QByteArray("[1]\0", 4), false);
        row("byte order mark before a scalar", "\xEF\xBB\xBF" "5", false);
        row("capital literal", "[True]", false);
        row("cut literal", "[nul]", false);
        row("unterminated string", "[\"abc]", false);
        row("backslash at the end", "[\"abc\\", false);
        row("single quotes", "['a']", false);
        row("comment", "[1 /* one */]", false);
    }

    void texts()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QCOMPARE(referenceParse(text).has_value(), accepted);
        compareWithReference(text);
    }

    void numbers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVariant>("expected"); // qint64, double, or nothing when rejected

        const auto integer = [](const char *text, qint64 value) { QTest::newRow(text) << QByteArray(text) << QVariant(value); };
        const auto real = [](const char *text, double value) { QTest::newRow(text) << QByteArray(text) << QVariant(value); };
        const auto rejected = [](const char *text) { QTest::newRow(text) << QByteArray(text) << QVariant(); };
        constexpr qint64 max = std::numeric_limits<qint64>::max(), min = std::numeric_limits<qint64>::min();

        integer("0", 0);
        integer("-0", 0);
        integer("-0.0", 0); // a whole double is kept as an integer: the sign of zero goes
        integer("2.0", 2);
        integer("1e2", 100);
        integer("1.5E+3", 1500);
        integer("9007199254740993", 9007199254740993); // beyond 2^53, exact
        integer("9223372036854775807", max);
        integer("-9223372036854775808", min);
        integer("-9223372036854775809", min); // rounds to -2^63 as a double
        real("9223372036854775808", 9223372036854775808.0);
        integer("9007199254740993.0", 9007199254740992); // a double first, so rounded
        real("1e19", 1e19);
        real("0.5", 0.5);
        real("-1.5e-5", -1.5e-5);
        real("1.7976931348623157e308", 1.7976931348623157e308);
        real("5e-324", 5e-324);
        real("2.4703282292062328e-324", 5e-324);
        // Forms QJsonDocument takes although JSON does not.
        integer("1.", 1);
        real(".5", 0.5);
        real("-.5", -0.5);
        integer("1.e5", 100000);

        rejected("01");
        rejected("-01");
        rejected("00");
        rejected("+1");
        rejected("-");
        rejected(".");
        rejected("1e");
        rejected("1e+");
        rejected("0x10");
        rejected("1e400");
        rejected("-1e400");
        rejected("1.7976931348623159e308");
        rejected("1e-400"); // underflows to zero
        rejected("2.4703282292062327e-324");
        rejected("Infinity");
        rejected("NaN");
    }

    void numbers()
    {
        QFETCH(QByteArray, text);
        QFETCH(QVariant, expected);
        const QByteArray array = '[' + text + ']';
        compareWithReference(array);
        const auto tape = JsonTape::parse(array);
        QCOMPARE(tape.has_value(), expected.isValid());
        if (!tape)
            return;
        const JsonNode number = *tape->root().elements().begin();
        QVERIFY(number.isNumber());
        if (expected.typeId() == QMetaType::LongLong) {
            QVERIFY(number.toInteger() == expected.toLongLong());
            QCOMPARE(number.toDouble(), double(expected.toLongLong()));
            QVERIFY(!std::signbit(number.toDouble()) || expected.toLongLong() < 0);
        } else {
            QVERIFY(!number.toInteger());
            QCOMPARE(number.toDouble(), expected.toDouble());
        }
    }

    void strings_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("expected");

        const auto row = [](const char *name, const QByteArray &text, const QString &expected) {
            QTest::newRow(name) << text << true << expected;
        };
        const auto rejected = [](const char *name, const QByteArray &text) {
            QTest::newRow(name) << text << false << QString();
        };
        row("ASCII", "\"plain text\"", u"plain text"_s);
        row("short escapes", "\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"", u"\" \\ / \b \f \n \r \t"_s);
        row("unicode escape", "\"\\u00e9\\u20AC\"", u"\u00e9\u20ac"_s);
        row("escaped surrogate pair", "\"\\ud83d\\ude00\"", u"\U0001F600"_s);
        row("lone high surrogate kept", "\"a\\ud800b\"", u"a"_s + QChar(0xd800) + u"b"_s);
        row("lone low surrogate kept", "\"\\udc00\"", QString(QChar(0xdc00)));
        row("reversed pair kept", "\"\\udc00\\ud800\"", QString(QChar(0xdc00)) + QChar(0xd800));
        row("unknown escape is the letter", "\"\\a\\U0041\"", u"aU0041"_s);
        row("escaped byte read as Latin-1", "\"\\\xC3\"", u"\u00c3"_s);
        row("UTF-8", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", u"\u00e9\u20ac\U0001F600"_s);
        row("UTF-8 beside escapes", "\"\xC3\xA9\\n\xF0\x9F\x98\x80\"", u"\u00e9\n\U0001F600"_s);
        row("noncharacter", "\"\xEF\xBF\xBE\"", QString(QChar(0xfffe)));
        // QString::fromUtf8 drops a leading byte order mark; QJsonDocument's reading of escapes does not.
        row("byte order mark first", "\"\xEF\xBB\xBFx\"", u"x"_s);
        row("byte order mark first, escapes after", "\"\xEF\xBB\xBF\\n\"", u"\ufeff\n"_s);
        row("raw control characters", QByteArray("\"\x01\t\0\"", 5), QString::fromLatin1("\x01\t\0", 3));
        row("empty", "\"\"", QString());

        rejected("short unicode escape", "\"\\u12\"");
        rejected("unicode escape not hex", "\"\\u12G4\"");
        rejected("stray continuation byte", "\"\x80\"");
        rejected("overlong", "\"\xC0\x80\"");
        rejected("overlong three bytes", "\"\xE0\x80\xAF\"");
        rejected("encoded surrogate", "\"\xED\xA0\x80\"");
        rejected("beyond U+10FFFF", "\"\xF4\x90\x80\x80\"");
        rejected("cut sequence", "\"\xE2\x82\"");
        rejected("invalid byte", "\"\xFF\"");
        rejected("escaped lead byte then its continuation", "\"\\\xC3\xA9\"");
    }

    void strings()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QFETCH(QString, expected);
        const QByteArray array = '[' + text + ']';
        compareWithReference(array);
        const auto tape = JsonTape::parse(array);
        QCOMPARE(tape.has_value(), accepted);
        if (!tape)
            return;
        const JsonNode string = *tape->root().elements().begin();
        QCOMPARE(string.toString(), expected);
        QCOMPARE(string.equals(QLatin1StringView("plain text")), expected == u"plain text");
    }

    void nesting_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1024 arrays") << nested(1024, "[", "]") << true;
        QTest::newRow("1025 arrays") << nested(1025, "[", "]") << false;
        QTest::newRow("1024 objects") << nested(1023, R"({"a":)", "}").replace(R"("a":})", R"("a":{}})") << true;
        QTest::newRow("1025 objects") << nested(1024, R"({"a":)", "}").replace(R"("a":})", R"("a":{}})") << false;
        QTest::newRow("far too deep") << nested(200000, "[", "]") << false;
        QTest::newRow("far too deep, unclosed") << QByteArray(200000, '[') << false;
    }

    void nesting()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QCOMPARE(JsonTape::parse(text).has_value(), accepted);
        if (text.size() < 10000)
            compareWithReference(text);
    }

    void objects()
    {
        const auto tape = JsonTape::parse("{\"b\":1,\"a\":2,\"b\":3,\"\\u0061\":4}");
        QVERIFY(tape);
        const JsonNode object = tape->root();
        QCOMPARE(object.size(), qsizetype(4));
        QStringList textOrder;
        for (const JsonMember &member : object.members())
            textOrder << member.key.toString();
        QCOMPARE(textOrder, (QStringList{"b", "a", "b", "a"}));
        // The last of equal keys counts, written with escapes or not.
        QVERIFY(object.value(QLatin1StringView("b")).toInteger() == 3);
        QVERIFY(object.value(QLatin1StringView("a")).toInteger() == 4);
        QVERIFY(object.value(QLatin1StringView("c")).isUndefined());
        QVERIFY(object.value(QLatin1StringView("B")).isUndefined());
        const QList<JsonMember> keyOrder = object.membersInKeyOrder();
        QCOMPARE(keyOrder.size(), qsizetype(2));
        QCOMPARE(keyOrder[0].key.toString(), u"a"_s);
        QVERIFY(keyOrder[0].value.toInteger() == 4);
        QVERIFY(keyOrder[1].value.toInteger() == 3);
    }

    void keyOrderIsQJsonObjects()
    {
        // Keys whose orders differ: UTF-8 bytes for plain keys, UTF-16 units for escaped ones.
        compareWithReference("{\"\xEF\xBF\xBF\":1,\"\xF0\x9F\x98\x80\":2,\"\\uffff\":3,\"\\ud83d\\ude00\":4,"
                             "\"\xEE\x80\x80\":5,\"\\ue000\":6,\"\\ud800\":7,\"b\":8,\"B\":9,\"\":10,\"\\u0000\":11,"
                             "\"\xEF\xBB\xBF\":12,\"\\ufeff\":13,\"\xEF\xBB\xBF" "b\":14}");
    }

    void agreesWithQJsonDocument()
    {
        TextMaker maker;
        for (int i = 0; i < 20000; ++i) {
            const QByteArray text = maker.make();
            compareWithReference(text);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("text: ") + QString::fromLatin1(text.toPercentEncoding())));
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonTape)
#include "tst_jsontape.moc"
