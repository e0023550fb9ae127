#include "Halvane/Extensions/JsonTape.h"

#include <QStringView>

#include <algorithm>
#include <charconv>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Halvane {

using detail::TapeNode;

namespace {

constexpr char byteOrderMark[] = "\xEF\xBB\xBF";

bool isSpace(char c) // the JSON whitespace, as QJsonDocument has it
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isAsciiSpace(char c) // what QByteArray::trimmed removes
{
    return isSpace(c) || c == '\v' || c == '\f';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool isContinuation(uchar c, uchar low = 0x80, uchar high = 0xBF)
{
    return c >= low && c <= high;
}

// Steps over one multi-byte UTF-8 sequence at `p` (its first byte is not ASCII). False when it is
// ill-formed: a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, or cut short.
bool skipUtf8Sequence(const char *&p, const char *end)
{
    const auto *s = reinterpret_cast<const uchar *>(p);
    const uchar lead = s[0];
    // The second byte's range rules out the overlong forms, the surrogates and what lies beyond U+10FFFF.
    int length = 0;
    uchar low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return false;
    }
    if (end - p < length || !isContinuation(s[1], low, high))
        return false;
    for (int i = 2; i < length; ++i) {
        if (!isContinuation(s[i]))
            return false;
    }
    p += length;
    return true;
}

// The first byte at or after `p` that ends plain ASCII text in a string: a quote, a backslash or a
// byte of a multi-byte sequence; `end` when there is none.
const char *findStringSpecial(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash));
        // The high bit of each byte marks non-ASCII bytes as well.
        const int mask = _mm_movemask_epi8(_mm_or_si128(special, bytes));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '"' && *p != '\\' && uchar(*p) < 0x80)
        ++p;
    return p;
}

class Parser
{
public:
    Parser(const char *text, qsizetype size, std::vector<TapeNode> &nodes)
        : m_begin(text), m_end(text + size), m_nodes(nodes)
    {}

    bool parseDocument();

private:
    bool parseContainerDocument();
    bool parseScalarDocument();
    bool parseValue(int depth);
    bool parseArray(int depth);
    bool parseObject(int depth);
    bool parseString();
    bool parseNumber();
    bool parseLiteral(QLatin1StringView word, JsonNode::Kind kind, quint8 flags = 0);

    void skipSpace()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }
    bool at(char c) const { return m_p < m_end && *m_p == c; }

    bool startsWithByteOrderMark(const TapeNode &string) const
    {
        return !(string.flags & (TapeNode::Ascii | TapeNode::Escaped)) && string.text.length >= 3
               && std::memcmp(m_begin + string.text.offset, byteOrderMark, 3) == 0;
    }

    size_t open(JsonNode::Kind kind);
    void close(size_t index, quint32 count);
    TapeNode &append(JsonNode::Kind kind, quint8 flags = 0)
    {
        return m_nodes.emplace_back(TapeNode{quint8(kind), flags, 1, {}});
    }
    void appendInteger(qint64 value) { append(JsonNode::Kind::Number, TapeNode::Integer).integer = value; }
    void appendNumber(double value);

    const char *const m_begin;
    const char *m_end;
    const char *m_p = nullptr;
    std::vector<TapeNode> &m_nodes;
};

bool Parser::parseDocument()
{
    if (parseContainerDocument())
        return true;
    m_nodes.clear();
    return parseScalarDocument();
}

bool Parser::parseContainerDocument()
{
    m_p = m_begin;
    if (m_end - m_p > 3 && std::memcmp(m_p, byteOrderMark, 3) == 0)
        m_p += 3;
    skipSpace();
    if (!at('[') && !at('{'))
        return false;
    if (!parseValue(0))
        return false;
    skipSpace();
    return m_p == m_end;
}

// The scalar is read as QJsonDocument would read it inside brackets: up to the end of the trimmed text.
bool Parser::parseScalarDocument()
{
    m_p = m_begin;
    while (m_p < m_end && isAsciiSpace(*m_p))
        ++m_p;
    while (m_end > m_p && isAsciiSpace(m_end[-1]))
        --m_end;
    if (m_p == m_end || at('[') || at('{'))
        return false;
    return parseValue(0) && m_p == m_end;
}

// At a value's first byte.
bool Parser::parseValue(int depth)
{
    switch (*m_p) {
    case '[':
        return parseArray(depth + 1);
    case '{':
        return parseObject(depth + 1);
    case '"':
        return parseString();
    case 't':
        return parseLiteral(QLatin1StringView("true"), JsonNode::Kind::Bool, TapeNode::True);
    case 'f':
        return parseLiteral(QLatin1StringView("false"), JsonNode::Kind::Bool);
    case 'n':
        return parseLiteral(QLatin1StringView("null"), JsonNode::Kind::Null);
    default:
        return parseNumber();
    }
}

size_t Parser::open(JsonNode::Kind kind)
{
    append(kind);
    return m_nodes.size() - 1;
}

void Parser::close(size_t index, quint32 count)
{
    TapeNode &node = m_nodes[index];
    node.span = quint32(m_nodes.size() - index);
    node.count = count;
}

bool Parser::parseArray(int depth)
{
    if (depth > JsonTape::maxDepth)
        return false;
    const size_t index = open(JsonNode::Kind::Array);
    ++m_p;
    skipSpace();
    quint32 count = 0;
    if (at(']')) {
        ++m_p;
    } else {
        for (;;) {
            if (m_p == m_end || !parseValue(depth))
                return false;
            ++count;
            skipSpace();
            if (at(']')) {
                ++m_p;
                break;
            }
            if (!at(','))
                return false;
            ++m_p;
            skipSpace();
        }
    }
    close(index, count);
    return true;
}

bool Parser::parseObject(int depth)
{
    if (depth > JsonTape::maxDepth)
        return false;
    const size_t index = open(JsonNode::Kind::Object);
    ++m_p;
    skipSpace();
    quint32 count = 0;
    if (at('}')) {
        ++m_p;
    } else {
        for (;;) {
            if (!at('"') || !parseString())
                return false;
            if (startsWithByteOrderMark(m_nodes.back()))
                m_nodes[index].flags = TapeNode::KeyWithByteOrderMark;
            skipSpace();
            if (!at(':'))
                return false;
            ++m_p;
            skipSpace();
            if (m_p == m_end || !parseValue(depth))
                return false;
            ++count;
            skipSpace();
            if (at('}')) {
                ++m_p;
                break;
            }
            if (!at(','))
                return false;
            ++m_p;
            skipSpace();
        }
    }
    close(index, count);
    return true;
}

bool Parser::parseString()
{
    const char *const start = ++m_p;
    quint8 flags = TapeNode::Ascii;
    for (;;) {
        m_p = findStringSpecial(m_p, m_end);
        if (m_p == m_end)
            return false;
        const char c = *m_p;
        if (c == '"')
            break;
        if (c == '\\') {
            flags = TapeNode::Escaped;
            if (m_end - m_p < 2)
                return false;
            const char escaped = m_p[1];
            m_p += 2;
            if (escaped == 'u') {
                if (m_end - m_p < 4 || !std::all_of(m_p, m_p + 4, isHexDigit))
                    return false;
                m_p += 4;
            }
            // Any other escaped byte stands for itself, as in QJsonDocument.
        } else {
            flags &= ~TapeNode::Ascii;
            if (!skipUtf8Sequence(m_p, m_end))
                return false;
        }
    }
    append(JsonNode::Kind::String, flags).text = {quint32(start - m_begin), quint32(m_p - start)};
    ++m_p;
    return true;
}

bool Parser::parseLiteral(QLatin1StringView word, JsonNode::Kind kind, quint8 flags)
{
    if (m_end - m_p < word.size() || std::memcmp(m_p, word.data(), size_t(word.size())) != 0)
        return false;
    m_p += word.size();
    append(kind, flags);
    return true;
}

// The scan and the conversions are QJsonDocument's: `-`, then `0` or digits, then `.` and digits,
// then `e`, a sign and digits; a text without fraction and exponent that fits 64 bits is an
// integer, any other is converted as a double and must stay finite and not underflow to zero.
bool Parser::parseNumber()
{
    const char *const start = m_p;
    if (at('-'))
        ++m_p;
    const char *const digits = m_p;
    if (at('0')) {
        ++m_p;
    } else {
        while (m_p < m_end && isDigit(*m_p))
            ++m_p;
    }
    const char *const integerEnd = m_p;
    if (at('.')) {
        ++m_p;
        while (m_p < m_end && isDigit(*m_p))
            ++m_p;
    }
    if (at('e') || at('E')) {
        ++m_p;
        if (at('+') || at('-'))
            ++m_p;
        while (m_p < m_end && isDigit(*m_p))
            ++m_p;
    }

    if (m_p == integerEnd && integerEnd > digits) {
        const bool negative = digits != start;
        quint64 magnitude = 0;
        bool fits = true;
        for (const char *d = digits; d < integerEnd && fits; ++d)
            fits = !__builtin_mul_overflow(magnitude, 10u, &magnitude)
                   && !__builtin_add_overflow(magnitude, quint64(*d - '0'), &magnitude);
        const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
        if (fits && magnitude <= limit) {
            appendInteger(negative ? qint64(0 - magnitude) : qint64(magnitude));
            return true;
        }
    }

    double value = 0;
    const auto [end, error] = std::from_chars(start, m_p, value);
    if (error != std::errc() || end != m_p)
        return false;
    appendNumber(value);
    return true;
}

// A whole double inside the 64-bit range is kept as an integer, as QJsonDocument keeps it.
void Parser::appendNumber(double value)
{
    constexpr double twoTo63 = 9223372036854775808.0;
    if (value >= -twoTo63 && value < twoTo63 && value == double(qint64(value)))
        appendInteger(qint64(value));
    else
        append(JsonNode::Kind::Number).number = value;
}

// The text of a string, escapes read; its UTF-8 was validated while parsing. Unlike
// QString::fromUtf8 it keeps a leading byte order mark.
QString decodeText(const char *p, const char *end)
{
    // No byte gives more than one UTF-16 unit: a four-byte sequence gives two.
    QString out(end - p, Qt::Uninitialized);
    char16_t *const first = reinterpret_cast<char16_t *>(out.data());
    char16_t *d = first;
    while (p < end) {
        const uchar c = uchar(*p);
        if (c < 0x80 && c != '\\') {
            *d++ = c;
            ++p;
        } else if (c >= 0x80) {
            const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            char32_t point = c & (0x7F >> length);
            for (int i = 1; i < length; ++i)
                point = point << 6 | (uchar(p[i]) & 0x3F);
            p += length;
            if (QChar::requiresSurrogates(point)) {
                *d++ = QChar::highSurrogate(point);
                *d++ = QChar::lowSurrogate(point);
            } else {
                *d++ = char16_t(point);
            }
        } else {
            const char escaped = p[1];
            p += 2;
            switch (escaped) {
            case 'b': *d++ = u'\b'; break;
            case 'f': *d++ = u'\f'; break;
            case 'n': *d++ = u'\n'; break;
            case 'r': *d++ = u'\r'; break;
            case 't': *d++ = u'\t'; break;
            case 'u': // a lone surrogate stays, as in QJsonDocument
                *d = 0;
                for (int i = 0; i < 4; ++i)
                    *d = char16_t(*d << 4 | hexValue(p[i]));
                ++d;
                p += 4;
                break;
            default: // the byte itself, read as Latin-1
                *d++ = uchar(escaped);
            }
        }
    }
    out.truncate(d - first);
    return out;
}

// Qt's parser orders an object's keys by UTF-8 bytes when neither has escapes, by UTF-16 code
// units when both have, and by code points between the two.
int compareCodePoints(QStringView a, QStringView b)
{
    const auto next = [](QStringView s, qsizetype &i) -> char32_t {
        const char16_t unit = s[i++].unicode();
        if (QChar::isHighSurrogate(unit) && i < s.size() && QChar::isLowSurrogate(s[i].unicode()))
            return QChar::surrogateToUcs4(unit, s[i++].unicode());
        return unit;
    };
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = next(a, i), y = next(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return int(i < a.size()) - int(j < b.size());
}

} // namespace

QString JsonNode::toString() const
{
    const char *text = m_text + m_node->text.offset;
    const qsizetype length = m_node->text.length;
    if (m_node->flags & TapeNode::Ascii)
        return QString::fromLatin1(text, length);
    if (m_node->flags & TapeNode::Escaped)
        return decodeText(text, text + length);
    return QString::fromUtf8(text, length);
}

JsonNode JsonNode::value(QLatin1StringView key) const
{
    JsonNode found;
    for (const JsonMember &member : members())
        if (member.key.equals(key))
            found = member.value;
    return found;
}

QList<JsonMember> JsonNode::membersInKeyOrder() const
{
    // Keys are compared as written: a leading byte order mark counts.
    struct Entry
    {
        QString key;
        bool escaped;
        JsonMember member;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(size()));
    for (const JsonMember &member : members()) {
        const char *text = m_text + member.key.m_node->text.offset;
        entries.push_back({decodeText(text, text + member.key.m_node->text.length), member.key.hasEscapes(), member});
    }
    const auto compare = [](const Entry &a, const Entry &b) {
        return a.escaped && b.escaped ? QStringView(a.key).compare(b.key) : compareCodePoints(a.key, b.key);
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry &a, const Entry &b) { return compare(a, b) < 0; });
    QList<JsonMember> ordered;
    ordered.reserve(qsizetype(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool overridden = i + 1 < entries.size() && compare(entries[i], entries[i + 1]) == 0;
        if (!overridden)
            ordered.append(entries[i].member);
    }
    return ordered;
}

std::optional<JsonTape> JsonTape::parse(const QByteArray &text)
{
    // Offsets on the tape are 32 bits wide.
    if (quint64(text.size()) >= std::numeric_limits<quint32>::max())
        return std::nullopt;
    JsonTape tape;
    tape.m_text = text;
    tape.m_nodes.reserve(size_t(text.size() / 8 + 4));
    if (!Parser(tape.m_text.constData(), text.size(), tape.m_nodes).parseDocument())
        return std::nullopt;
    return tape;
}

} // namespace Halvane
