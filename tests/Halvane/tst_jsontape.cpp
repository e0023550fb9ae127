// The tape parser against two references: a plain reading of RFC 8259's grammar for what is
// accepted, and QJsonDocument::fromJson (a scalar read inside brackets) for what a text reads as,
// wherever QJsonDocument accepts it too.

#include "Halvane/Extensions/JsonTape.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

#include <clocale>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <random>

using namespace Halvane;
using namespace Qt::StringLiterals;

namespace {

// RFC 8259 read character by character, with the parser's two allowances: a byte order mark
// before the text, and no nesting deeper than JsonTape::maxDepth. A number must be a double.
class StrictGrammar
{
public:
    static bool accepts(const QByteArray &text)
    {
        StrictGrammar grammar(text);
        // A mark is skipped only as the very first three bytes; one after whitespace is left to
        // fail as a value.
        if (text.startsWith("\xEF\xBB\xBF"))
            grammar.m_i = 3;
        grammar.space();
        if (!grammar.value(0))
            return false;
        grammar.space();
        // Accepted only if one value and any trailing whitespace consume every byte, so "[1][2]"
        // and "1 2" fail.
        return grammar.m_i == text.size();
    }

private:
    // The grammar keeps a reference, so the text must outlive the object; accepts() guarantees
    // this by scoping it to the call.
    explicit StrictGrammar(const QByteArray &text) : m_t(text) {}

    bool more() const { return m_i < m_t.size(); }
    // Checks the bounds first, so every scan loop stops at the end without reading past it.
    bool at(char c) const { return more() && m_t[m_i] == c; }
    void space()
    {
        // Only JSON's four whitespace bytes are skipped; \v and \f are left to fail as values.
        while (at(' ') || at('\t') || at('\n') || at('\r'))
            ++m_i;
    }

    // Chooses the rule from the first byte. Anything unrecognised goes to number(), whose pattern
    // rejects stray bytes such as ']' or 'x'.
    bool value(int depth)
    {
        if (!more())
            return false;
        switch (m_t[m_i]) {
        case '{': return container(depth + 1, '}', true);
        case '[': return container(depth + 1, ']', false);
        case '"': return string();
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        default: return number();
        }
    }

    // Matches the literal exactly and in lower case, so "True" and "nul" fail. Whatever follows is
    // judged by the caller.
    bool word(const char *w)
    {
        if (!m_t.sliced(m_i).startsWith(w))
            return false;
        m_i += qsizetype(std::strlen(w));
        return true;
    }

    // depth counts the containers entered and is checked before the bracket is consumed, so the
    // first container past JsonTape::maxDepth fails.
    bool container(int depth, char closing, bool object)
    {
        if (depth > JsonTape::maxDepth)
            return false;
        ++m_i;
        space();
        if (at(closing)) {
            ++m_i;
            return true;
        }
        // Each pass reads one member or element, then needs a comma or the closing bracket. After
        // a comma the next pass needs a value, so "[1,]" fails when number() meets ']'.
        for (;;) {
            space();
            if (object) {
                // The quote is checked first because string() skips its first byte without looking
                // at it.
                if (!at('"') || !string())
                    return false;
                space();
                if (!at(':'))
                    return false;
                ++m_i;
                space();
            }
            if (!value(depth))
                return false;
            space();
            if (at(closing)) {
                ++m_i;
                return true;
            }
            if (!at(','))
                return false;
            ++m_i;
        }
    }

    bool string()
    {
        ++m_i;
        while (more()) {
            const uchar b = uchar(m_t[m_i]);
            if (b == '"') {
                ++m_i;
                return true;
            }
            // Raw control bytes below 0x20 are not allowed inside a string; 0x7F is.
            if (b < 0x20)
                return false;
            if (b == '\\') {
                if (++m_i >= m_t.size())
                    return false;
                const char e = m_t[m_i++];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k, ++m_i)
                        if (!more() || !std::isxdigit(uchar(m_t[m_i])))
                            return false;
                } else if (e == 0 || !std::strchr("\"\\/bfnrt", e)) {
                    return false;
                }
            } else if (b < 0x80) {
                ++m_i;
            } else if (!utf8Sequence()) {
                return false;
            }
        }
        return false;
    }

    bool utf8Sequence()
    {
        const uchar lead = uchar(m_t[m_i]);
        // The length comes from the lead byte. Continuation bytes 0x80 to 0xBF fall to 0 and fail.
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || m_i + length > m_t.size())
            return false;
        // 0x7F >> length keeps the payload bits of the lead: 0x1F, 0x0F or 0x07. For C3 A9: 3 << 6
        // | 0x29 = 0xE9.
        char32_t point = lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const uchar c = uchar(m_t[m_i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            point = point << 6 | (c & 0x3F);
        }
        // Smallest code point for each length, indexed by length. C0 80 gives 0, which is below
        // 0x80, so it is rejected as overlong.
        static constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        // ED A0 80 decodes to 0xD800, an encoded surrogate, and is rejected. F4 90 80 80 decodes
        // to 0x110000 and is rejected as too large.
        if (point < shortest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        m_i += length;
        return true;
    }

    bool number()
    {
        static const QRegularExpression form(u"-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?"_s);
        // fromLatin1 maps each byte to one character, so the captured length is a byte count into
        // m_t.
        const QRegularExpressionMatch match = form.match(QString::fromLatin1(m_t.sliced(m_i)), 0,
                                                         QRegularExpression::NormalMatch,
                                                         QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return false;
        const QByteArray text = m_t.sliced(m_i, match.capturedLength());
        m_i += match.capturedLength();
        // strtod_l with a C locale always reads '.' as the decimal point, whatever the process
        // locale is.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        // Numbers that overflow to infinity are rejected, such as 1e400. Underflow to zero is
        // accepted.
        return !std::isinf(strtod_l(text.constData(), nullptr, c));
    }

    const QByteArray &m_t;
    // Position of the next byte to read; every rule advances it past what it accepts.
    qsizetype m_i = 0;
};

std::optional<QJsonValue> referenceParse(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error == QJsonParseError::NoError)
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    // trimmed() also strips \v and \f, so this reference can accept texts that the tape rejects.
    // Values are compared only when both accept.
    const QByteArray trimmed = json.trimmed();
    // A text that starts a container gets no retry, so wrapping it cannot turn a broken container
    // into an accepted one.
    if (trimmed.isEmpty() || trimmed.front() == '{' || trimmed.front() == '[')
        return std::nullopt;
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + trimmed + ']', &error);
    // The size check rejects texts such as "1,2", which wrap into a valid two-element array.
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

// An exact text form of a value: numbers to the bit (whether a number is an integer is checked
// on its own), strings as UTF-16 units, objects by key with the last of duplicate keys.
QString dumpNumber(double value)
{
    // %a prints the exact bits in hex, so values that differ in the last bit, or 0.0 and -0.0,
    // dump differently.
    return QString::asprintf("d:%a", value);
}

QString dumpString(const QString &text)
{
    QString out = QStringLiteral("s:");
    // Each UTF-16 unit is printed in hex, so lone surrogates, NULs and U+FEFF stay visible and
    // comparable.
    for (const QChar c : text)
        out += QString::number(c.unicode(), 16) + u' ';
    return out;
}

QString dumpMembers(const QMap<QString, QString> &members)
{
    QString out = QStringLiteral("{");
    for (auto it = members.begin(); it != members.end(); ++it)
        out += dumpString(it.key()) + u'=' + it.value() + u',';
    return out + u'}';
}

QString dump(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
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
        QMap<QString, QString> members;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            members.insert(it.key(), dump(it.value()));
        return dumpMembers(members);
    }
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("undefined");
}

// Mirrors the QJsonValue dump case for case, so equal strings mean equal readings.
QString dump(JsonNode node)
{
    switch (node.kind()) {
    case JsonNode::Kind::Null:
        return QStringLiteral("null");
    case JsonNode::Kind::Bool:
        return node.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonNode::Kind::Number:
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
        QMap<QString, QString> members;
        for (const JsonMember &member : node.members())
            members.insert(member.key.toString(), dump(member.value));
        return dumpMembers(members);
    }
    case JsonNode::Kind::Undefined:
        break;
    }
    return QStringLiteral("undefined");
}

// The tape accepts what the grammar accepts. What QJsonDocument accepts as well reads the same,
// but for strings that begin with a byte order mark, which QJsonDocument drops.
void compareWithReference(const QByteArray &text)
{
    const auto tape = JsonTape::parse(text);
    // Acceptance is checked against the grammar for every text, including those QJsonDocument
    // refuses. On failure QCOMPARE returns only from this helper.
    QCOMPARE(tape.has_value(), StrictGrammar::accepts(text));
    const auto reference = referenceParse(text);
    if (tape && reference && !text.contains("\"\xEF\xBB\xBF"))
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
        // About one text in twenty gets a leading mark, and half of all texts are then damaged.
        if (pick(20) == 0)
            text.prepend("\xEF\xBB\xBF");
        return pick(2) ? mutated(text) : text;
    }

private:
    // Returns 0 to n - 1; n must be positive.
    int pick(int n) { return int(m_random() % unsigned(n)); }
    // N is deduced from the array, so the count always matches the list of pieces.
    template <size_t N>
    QByteArray oneOf(const char *const (&pieces)[N])
    {
        return QByteArray(pieces[pick(int(N))]);
    }

    QByteArray space()
    {
        // \v and \f are not JSON whitespace and lead to rejected texts. Seven times in eight no
        // space is added.
        static const char *const spaces[] = {" ", "\n", "\t\r ", "\v", "\f"};
        return pick(8) ? QByteArray() : oneOf(spaces);
    }

    QByteArray number()
    {
        static const char *const numbers[] = {
            "0", "-0", "-0.0", "1.0", "1.", ".5", "-.5", "1e2", "1E+2", "1e-2", "1e400", "1e-400", "5e-324", "2e-324",
            "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
            "9007199254740993", "9007199254740993.0", "1.7976931348623159e308", "01", "-", "+1", "1e", "00", "2.5"};
        // Two times in three it takes a fixed edge case. Otherwise it builds 1 to 22 random
        // digits, leading zeros allowed, and may add a fraction and an exponent between -350 and
        // 349.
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
        // Valid and invalid pieces are mixed: bad escapes, lone or reversed surrogates, overlong
        // and cut UTF-8, and a raw control byte.
        static const char *const pieces[] = {
            "a", " ", "\\n", "\\\"", "\\\\", "\\/", "\\b", "\\u0041", "\\uD83D\\uDE00", "\\ud800", "\\udfff",
            "\\uDC00\\uD800", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\xEF\xBF\xBE", "\x01",
            "\\x", "\\\xC3", "\\\xC3\xA9", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82", "\\u12"};
        QByteArray out = "\"";
        // Zero to five pieces, so empty strings occur too.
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
        // Below depth 4, pick(5) allows only cases 0 to 4, which are scalars, so nesting stays
        // bounded.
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
        // The emptiness test keeps pick() from being called with zero after a delete or truncate
        // removes everything.
        for (int edits = pick(3) + 1; edits > 0 && !text.isEmpty(); --edits) {
            const int at = pick(int(text.size()));
            // sizeof bytes - 1 leaves out the literal's terminating NUL byte.
            const char byte = bytes[pick(int(sizeof bytes) - 1)];
            switch (pick(5)) {
            case 0: text[at] = byte; break;
            case 1: text.insert(at, byte); break;
            case 2: text.remove(at, 1); break;
            case 3: text.truncate(at); break;
            // Copies a slice of up to five bytes from elsewhere in the text to position at.
            default: text.insert(at, text.mid(pick(int(text.size())), pick(6)));
            }
        }
        return text;
    }

    // A fixed seed yields the same texts on every run, so a failing text can be reproduced.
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
        row("scalar with whitespace", " \t5\r\n", true);
        row("byte order mark before a scalar", "\xEF\xBB\xBF" "5", true);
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
        // \v and \f are not JSON whitespace in any place, even though QJsonDocument's trimming
        // would remove them at the ends.
        row("vertical tab before an array", "\v[1]", false);
        row("vertical tab after an array", "[1]\v", false);
        row("vertical tab inside an array", "[\v1]", false);
        row("NUL after the value", QByteArray("[1]\0", 4), false);
        row("vertical tab and form feed around a scalar", "\v\f 5 \f\v", false);
        // A mark counts only as the very first bytes; after whitespace, or a second one, it fails.
        row("byte order mark after whitespace", " \xEF\xBB\xBF[1]", false);
        row("two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[1]", false);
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
        // parse returns an optional tape; here only acceptance is checked, and the references are
        // compared next.
        QCOMPARE(JsonTape::parse(text).has_value(), accepted);
        compareWithReference(text);
    }

    void numbers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVariant>("expected"); // qint64, double, or nothing when rejected

        // Each text also names its own row. The kind stored in the QVariant tells numbers() which
        // checks to run.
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
        integer("-9223372036854775808.0", min);
        // -92233720368547758.08e2 equals -9223372036854775808 exactly, so it is kept as the
        // minimum integer.
        integer("-92233720368547758.08e2", min);
        integer("12300e-2", 123);
        integer("0.0e-7", 0);
        // The digits are 10^20, wider than 64 bits, yet times 10^-2 the value is 10^18, which
        // fits.
        integer("100000000000000000000e-2", 1000000000000000000);
        integer("9007199254740993.0", 9007199254740993); // the exact value, not a double's
        // Beyond the 64-bit range by a little: a double, though it rounds to -2^63 or 2^63.
        real("-9223372036854775809", -9223372036854775808.0);
        real("-9223372036854775808.5", -9223372036854775808.0);
        real("9223372036854775808", 9223372036854775808.0);
        real("9223372036854775807.5", 9223372036854775808.0);
        real("1e19", 1e19);
        real("0.5", 0.5);
        real("-1.5e-5", -1.5e-5);
        real("1.7976931348623157e308", 1.7976931348623157e308);
        real("5e-324", 5e-324);
        // This is just above half the smallest subnormal and rounds up to it. The text on the next
        // rows just below it rounds to zero.
        real("2.4703282292062328e-324", 5e-324);
        // Below the smallest double: the nearest double, zero.
        real("1e-400", 0.0);
        real("-1e-400", -0.0);
        real("2.4703282292062327e-324", 0.0);
        // An exponent beyond any integer type still underflows to zero instead of failing.
        real("1e-99999999999999999999", 0.0);
        real("12.5e-3", 0.0125);

        rejected("1.");
        rejected(".5");
        rejected("-.5");
        rejected("1.e5");
        rejected("1.5.");
        rejected("01");
        rejected("-01");
        rejected("00");
        rejected("+1");
        rejected("-");
        rejected(".");
        rejected("1e");
        rejected("1e+");
        rejected("0x10");
        // These overflow to infinity, as does 1.7976931348623159e308, which rounds past the
        // largest double, so they are rejected.
        rejected("1e400");
        rejected("-1e400");
        rejected("1.7976931348623159e308");
        rejected("1e99999999999999999999");
        rejected("Infinity");
        rejected("NaN");
    }

    void numbers()
    {
        QFETCH(QByteArray, text);
        QFETCH(QVariant, expected);
        // Wrapped in brackets so QJsonDocument, the reference, reads the number as an array
        // element.
        const QByteArray array = '[' + text + ']';
        compareWithReference(array);
        const auto tape = JsonTape::parse(array);
        QCOMPARE(tape.has_value(), expected.isValid());
        if (!tape)
            return;
        const JsonNode number = *tape->root().elements().begin();
        QVERIFY(number.isNumber());
        // Integer rows must give the exact integer and the matching double. Even "-0" must read as
        // +0.0.
        if (expected.typeId() == QMetaType::LongLong) {
            QVERIFY(number.toInteger() == expected.toLongLong());
            QCOMPARE(number.toDouble(), double(expected.toLongLong()));
            QVERIFY(!std::signbit(number.toDouble()) || expected.toLongLong() < 0);
        } else {
            // Real rows must report no integer; the sign is checked too, so "-1e-400" gives -0.0.
            QVERIFY(!number.toInteger());
            QCOMPARE(number.toDouble(), expected.toDouble());
            QCOMPARE(std::signbit(number.toDouble()), std::signbit(expected.toDouble()));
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
        // Lone and reversed surrogates from escapes are kept as raw UTF-16 units rather than
        // rejected.
        row("lone high surrogate kept", "\"a\\ud800b\"", u"a"_s + QChar(0xd800) + u"b"_s);
        row("lone low surrogate kept", "\"\\udc00\"", QString(QChar(0xdc00)));
        row("reversed pair kept", "\"\\udc00\\ud800\"", QString(QChar(0xdc00)) + QChar(0xd800));
        row("UTF-8", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", u"\u00e9\u20ac\U0001F600"_s);
        row("UTF-8 beside escapes", "\"\xC3\xA9\\n\xF0\x9F\x98\x80\"", u"\u00e9\n\U0001F600"_s);
        row("noncharacter", "\"\xEF\xBF\xBE\"", QString(QChar(0xfffe)));
        // Only a mark before the whole text is not text.
        row("byte order mark first", "\"\xEF\xBB\xBFx\"", u"\ufeffx"_s);
        row("byte order marks first", "\"\xEF\xBB\xBF\xEF\xBB\xBF\"", u"\ufeff\ufeff"_s);
        row("byte order mark first, escapes after", "\"\xEF\xBB\xBF\\n\"", u"\ufeff\n"_s);
        // An escaped U+0000 is accepted; only raw control bytes are refused.
        row("escaped control characters", "\"\\u0001\\t\\u0000\"", QString::fromLatin1("\x01\t\0", 3));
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
        // A backslash followed by a UTF-8 lead byte is an unknown escape, even if a valid
        // continuation byte follows.
        rejected("escaped lead byte then its continuation", "\"\\\xC3\xA9\"");
        rejected("unknown escape", "\"\\a\"");
        rejected("capital unicode escape", "\"\\U0041\"");
        rejected("escaped byte", "\"\\\xC3\"");
        rejected("escaped NUL", QByteArray("\"\\\0\"", 4));
        rejected("raw U+0001", "\"\x01\"");
        rejected("raw tab", "\"a\tb\"");
        rejected("raw line feed", "\"a\nb\"");
        rejected("raw NUL", QByteArray("\"\0\"", 3));
        rejected("raw U+001F after 16 plain bytes", "\"0123456789abcdef\x1F\"");
        // 0x7F is accepted; only bytes below 0x20 are refused.
        rejected("DEL is fine, U+001F is not", "\"\x7F\x1F\"");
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
        // equals compares the decoded text with Latin-1 text, so only the "plain text" row
        // matches.
        QCOMPARE(string.equals(QLatin1StringView("plain text")), expected == u"plain text");
    }

    void nesting_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1024 arrays") << nested(1024, "[", "]") << true;
        QTest::newRow("1025 arrays") << nested(1025, "[", "]") << false;
        // nested(1023, ...) ends in the single innermost "a":}; replacing it with "a":{}} adds a
        // 1024th object.
        QTest::newRow("1024 objects") << nested(1023, R"({"a":)", "}").replace(R"("a":})", R"("a":{}})") << true;
        QTest::newRow("1025 objects") << nested(1024, R"({"a":)", "}").replace(R"("a":})", R"("a":{}})") << false;
        // Very deep input must be rejected without recursing through every level. The grammar
        // stops at maxDepth as well.
        QTest::newRow("far too deep") << nested(200000, "[", "]") << false;
        QTest::newRow("far too deep, unclosed") << QByteArray(200000, '[') << false;
    }

    void nesting()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QCOMPARE(JsonTape::parse(text).has_value(), accepted);
        // The 200000-byte rows are checked only for rejection.
        if (text.size() < 10000)
            compareWithReference(text);
    }

    void objects()
    {
        const auto tape = JsonTape::parse("{\"b\":1,\"a\":2,\"b\":3,\"\\u0061\":4}");
        QVERIFY(tape);
        const JsonNode object = tape->root();
        // size counts every member, duplicates included.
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
    }

    // A key keeps a leading byte order mark, so it stays apart from the key without one.
    void keysKeepALeadingByteOrderMark()
    {
        const auto tape = JsonTape::parse("{\"\xEF\xBB\xBF" "a\":1,\"a\":2,\"\\ufeffa\":3}");
        QVERIFY(tape);
        QStringList keys;
        for (const JsonMember &member : tape->root().members())
            keys << member.key.toString();
        QCOMPARE(keys, (QStringList{u"\ufeffa"_s, u"a"_s, u"\ufeffa"_s}));
        // Only the plain "a" matches, so the lookup gives 2 and not 3.
        QVERIFY(tape->root().value(QLatin1StringView("a")).toInteger() == 2);
    }

    void agreesWithTheGrammarAndQJsonDocument()
    {
        TextMaker maker;
        for (int i = 0; i < 20000; ++i) {
            const QByteArray text = maker.make();
            compareWithReference(text);
            // QCOMPARE failing inside the helper returns only from it, so the loop checks the
            // failure flag itself. It prints the text percent-encoded so that raw bytes stay
            // readable.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("text: ") + QString::fromLatin1(text.toPercentEncoding())));
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonTape)
#include "tst_jsontape.moc"
