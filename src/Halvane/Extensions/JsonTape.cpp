/*
 * Parses a JSON text in one pass into a flat vector of TapeNode records and later decodes string
 * values from the text on demand. Parser walks the bytes with one cursor and appends each value's
 * node in text order. A container's node is appended before its children and patched by close()
 * once they are done, so its span covers its whole subtree and its next sibling follows. Strings
 * are only checked and located while parsing; JsonNode::toString decodes them later, choosing
 * Latin-1, UTF-8 or decodeText by the flags the parser set. JsonTape::parse holds the text and the
 * node vector that the parser fills.
 */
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

// The UTF-8 encoding of U+FEFF: skipped before the whole document, and sent through decodeText
// when it starts a string so that it is kept.
constexpr char byteOrderMark[] = "\xEF\xBB\xBF";

bool isSpace(char c) // JSON's whitespace
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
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
    // Meaningful only for hex digits: OR-ing with 0x20 lowercases 'A'..'F', so 'B' and 'b' both
    // give 11.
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
    // Leads 0x80..0xC1 and 0xF5..0xFF fall to the last branch: 0x80..0xBF are continuation bytes,
    // and 0xC0 and 0xC1 could only start overlong forms. For example, E0 80 80 fails because after
    // 0xE0 the second byte must be at least 0xA0.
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
    // The length is checked before any continuation byte is read, so nothing past `end` is
    // touched; on failure `p` is left unmoved.
    if (end - p < length || !isContinuation(s[1], low, high))
        return false;
    for (int i = 2; i < length; ++i) {
        if (!isContinuation(s[i]))
            return false;
    }
    p += length;
    return true;
}

// The first byte at or after `p` that ends plain ASCII text in a string: a quote, a backslash, a
// control character or a byte of a multi-byte sequence; `end` when there is none.
const char *findStringSpecial(const char *p, const char *end)
{
#if defined(__SSE2__)
    // Tests sixteen bytes per step; the scalar loop below finishes the tail shorter than sixteen
    // bytes, or all of the input when SSE2 is absent.
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(' ');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash));
        // A signed comparison: below a space are the control characters and every non-ASCII byte.
        const int mask = _mm_movemask_epi8(_mm_or_si128(special, _mm_cmplt_epi8(bytes, space)));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '"' && *p != '\\' && uchar(*p) >= 0x20 && uchar(*p) < 0x80)
        ++p;
    return p;
}

class Parser
{
public:
    // The text is borrowed, and nodes are appended to the caller's vector.
    Parser(const char *text, qsizetype size, std::vector<TapeNode> &nodes)
        : m_begin(text), m_end(text + size), m_nodes(nodes)
    {}

    bool parseDocument();

private:
    bool parseValue(int depth);
    bool parseArray(int depth);
    bool parseObject(int depth);
    // Reads "<open> member, member, ... <closing>" into one node; parseMember gets that node's index.
    template <class ParseMember>
    bool parseContainer(JsonNode::Kind kind, char closing, int depth, ParseMember parseMember);
    bool parseString();
    bool parseNumber();
    bool parseLiteral(QLatin1StringView word, JsonNode::Kind kind, quint8 flags = 0);

    void skipSpace()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }
    // A bounds-checked peek that is false at the end of the text, so callers can test for
    // punctuation without checking m_p first.
    bool at(char c) const { return m_p < m_end && *m_p == c; }

    size_t open(JsonNode::Kind kind);
    void close(size_t index, quint32 count);
    // A span of 1 is right for scalars; containers overwrite it in close().
    TapeNode &append(JsonNode::Kind kind, quint8 flags = 0)
    {
        return m_nodes.emplace_back(TapeNode{quint8(kind), flags, 1, {}});
    }
    void appendInteger(qint64 value) { append(JsonNode::Kind::Number, TapeNode::Integer).integer = value; }
    void appendDouble(double value) { append(JsonNode::Kind::Number).number = value; }

    const char *const m_begin;
    const char *m_end;
    const char *m_p = nullptr;
    std::vector<TapeNode> &m_nodes;
};

bool Parser::parseDocument()
{
    m_p = m_begin;
    if (m_end - m_p >= 3 && std::memcmp(m_p, byteOrderMark, 3) == 0)
        m_p += 3;
    skipSpace();
    // parseValue reads *m_p unchecked, so an empty or all-space text is refused first. After the
    // value only whitespace may remain, so "1 2" fails.
    if (m_p == m_end || !parseValue(0))
        return false;
    skipSpace();
    return m_p == m_end;
}

// At a value's first byte.
bool Parser::parseValue(int depth)
{
    // Any other first byte goes to parseNumber, which refuses anything that is not a number.
    switch (*m_p) {
    // Only containers deepen. A top-level array is at depth 1, so with maxDepth 1024, 1024 nested
    // arrays parse and 1025 fail.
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
    // An index rather than a reference, because appending the children may reallocate the vector.
    return m_nodes.size() - 1;
}

void Parser::close(size_t index, quint32 count)
{
    TapeNode &node = m_nodes[index];
    // For "[1,[2]]" the outer array is node 0, then 1 is node 1, the inner array node 2 and 2 node
    // 3. The inner array closes with span 4 - 2 = 2, the outer with span 4 and count 2.
    node.span = quint32(m_nodes.size() - index);
    node.count = count;
}

template <class ParseMember>
bool Parser::parseContainer(JsonNode::Kind kind, char closing, int depth, ParseMember parseMember)
{
    if (depth > JsonTape::maxDepth)
        return false;
    // Opened before its members, so the node precedes its children. A failing member returns false
    // with this node unclosed, and the whole parse then fails.
    const size_t index = open(kind);
    ++m_p;
    skipSpace();
    quint32 count = 0;
    // Only an immediate closing byte makes an empty container, so "[]" is valid. "[1,]" fails
    // because a member is required after every comma.
    if (at(closing)) {
        ++m_p;
        close(index, count);
        return true;
    }
    for (;;) {
        if (!parseMember(index))
            return false;
        ++count;
        skipSpace();
        if (at(closing)) {
            ++m_p;
            close(index, count);
            return true;
        }
        if (!at(','))
            return false;
        ++m_p;
        skipSpace();
    }
}

bool Parser::parseArray(int depth)
{
    return parseContainer(JsonNode::Kind::Array, ']', depth,
                          [&](size_t) { return m_p != m_end && parseValue(depth); });
}

bool Parser::parseObject(int depth)
{
    return parseContainer(JsonNode::Kind::Object, '}', depth, [&](size_t) {
        // Each member appends a key string node followed by its value's nodes, the layout that
        // Members walks with next().
        if (!at('"') || !parseString())
            return false;
        skipSpace();
        if (!at(':'))
            return false;
        ++m_p;
        skipSpace();
        return m_p != m_end && parseValue(depth);
    });
}

bool Parser::parseString()
{
    // `start` is past the opening quote, so the stored offset and length cover neither quote.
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
            // Assigning instead of OR-ing drops Ascii, so a string with any escape never takes the
            // Latin-1 path in toString.
            flags = TapeNode::Escaped;
            if (m_end - m_p < 2)
                return false;
            const char escaped = m_p[1];
            m_p += 2;
            if (escaped == 'u') {
                // Exactly four hex digits are required; surrogate pairs are not matched here.
                if (m_end - m_p < 4 || !std::all_of(m_p, m_p + 4, isHexDigit))
                    return false;
                m_p += 4;
            } else if (!std::strchr("\"\\/bfnrt", escaped) || escaped == 0) {
                return false;
            }
        } else if (uchar(c) < 0x20) {
            return false;
        } else {
            // Clearing only Ascii keeps Escaped if it was already set.
            flags &= ~TapeNode::Ascii;
            if (!skipUtf8Sequence(m_p, m_end))
                return false;
        }
    }
    // The length counts raw bytes, escapes included: the string "a\n" gives length 3.
    append(JsonNode::Kind::String, flags).text = {quint32(start - m_begin), quint32(m_p - start)};
    ++m_p;
    return true;
}

bool Parser::parseLiteral(QLatin1StringView word, JsonNode::Kind kind, quint8 flags)
{
    // Only the literal's bytes are matched; what follows, as in "truex", is refused by the caller
    // when it finds no comma, closing bracket or end.
    if (m_end - m_p < word.size() || std::memcmp(m_p, word.data(), size_t(word.size())) != 0)
        return false;
    m_p += word.size();
    append(kind, flags);
    return true;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, nothing else.
bool Parser::parseNumber()
{
    const auto skipDigits = [this] {
        const char *const first = m_p;
        while (m_p < m_end && isDigit(*m_p))
            ++m_p;
        return m_p - first;
    };
    const char *const start = m_p;
    if (at('-'))
        ++m_p;
    // `digits` starts after any sign, so `digits != start` below means negative.
    const char *const digits = m_p;
    // A leading zero stands alone: in "01" parsing stops after the '0', and the caller refuses the
    // '1'.
    if (at('0'))
        ++m_p;
    else if (skipDigits() == 0)
        return false;
    const char *const integerEnd = m_p;
    const char *fraction = m_p, *fractionEnd = m_p;
    if (at('.')) {
        ++m_p;
        fraction = m_p;
        if (skipDigits() == 0)
            return false;
        fractionEnd = m_p;
    }
    qint64 exponent = 0;
    if (at('e') || at('E')) {
        ++m_p;
        // The sign is read before it is stepped over.
        const bool negativeExponent = at('-');
        if (at('+') || at('-'))
            ++m_p;
        const char *const exponentDigits = m_p;
        if (skipDigits() == 0)
            return false;
        // Capped: beyond this every number overflows or underflows alike.
        for (const char *d = exponentDigits; d < m_p; ++d)
            exponent = std::min<qint64>(exponent * 10 + (*d - '0'), 1'000'000'000);
        if (negativeExponent)
            exponent = -exponent;
    }

    // The digits without the point, and the power of ten of their last one.
    const qsizetype integerLength = integerEnd - digits;
    const qsizetype length = integerLength + (fractionEnd - fraction);
    const auto digit = [&](qsizetype i) { return i < integerLength ? digits[i] : fraction[i - integerLength]; };
    // Trims zeros at both ends of the integer and fraction digits taken together: for "120.50",
    // first is 0 and last is 3 (the '5').
    qsizetype first = 0, last = length - 1;
    while (first < length && digit(first) == '0')
        ++first;
    while (last >= first && digit(last) == '0')
        --last;
    const bool negative = digits != start;
    if (first > last) { // zero however written; its sign goes with the integer
        appendInteger(0);
        return true;
    }
    // For "1.50e3" the digits are 150 and last is 1, so lastPower = 3 - 2 + 1 = 2 and firstPower =
    // 3: 15 × 10² = 1500 becomes an integer. For "120.50", lastPower is -1, so it is not whole and
    // becomes a double.
    const qint64 lastPower = exponent - (fractionEnd - fraction) + (length - 1 - last);
    const qint64 firstPower = lastPower + (last - first);
    // lastPower >= 0 means the value is whole, and firstPower <= 18 keeps it below 10^19.
    if (lastPower >= 0 && firstPower <= 18) {
        quint64 magnitude = 0;
        for (qsizetype i = first; i <= last; ++i)
            magnitude = magnitude * 10 + quint64(digit(i) - '0');
        for (qint64 i = 0; i < lastPower; ++i)
            magnitude *= 10;
        // Nineteen digits at most: the magnitude fits 64 unsigned bits.
        const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
        // Negatives may reach one more: "-9223372036854775808" is an integer, while
        // "9223372036854775808" becomes a double.
        if (magnitude <= limit) {
            // The subtraction is unsigned, so a magnitude of 2^63 wraps to the bit pattern of the
            // smallest qint64.
            appendInteger(negative ? qint64(0 - magnitude) : qint64(magnitude));
            return true;
        }
    }

    double value = 0;
    // The whole validated text, with sign and exponent, is handed to from_chars, which rounds to
    // the nearest double.
    const auto [end, error] = std::from_chars(start, m_p, value);
    // firstPower < 0 means the magnitude is below 1, so out of range can only be underflow.
    // Otherwise it is overflow, and "1e400" fails.
    if (error == std::errc::result_out_of_range && firstPower < 0)
        value = negative ? -0.0 : 0.0; // below the smallest double: the nearest one is zero
    else if (error != std::errc() || end != m_p)
        return false;
    appendDouble(value);
    return true;
}

// The text of a string, escapes read; its UTF-8 was validated while parsing. Unlike
// QString::fromUtf8 it keeps a leading byte order mark: only one before the whole text is not text.
QString decodeText(const char *p, const char *end)
{
    // No byte gives more than one UTF-16 unit: a four-byte sequence gives two.
    QString out(end - p, Qt::Uninitialized);
    // Units are written straight into the string's buffer.
    char16_t *const first = reinterpret_cast<char16_t *>(out.data());
    char16_t *d = first;
    while (p < end) {
        const uchar c = uchar(*p);
        // The backslash is the only ASCII byte that needs work.
        if (c < 0x80 && c != '\\') {
            *d++ = c;
            ++p;
        } else if (c >= 0x80) {
            // The lead keeps 0x7F >> length of its bits: 0x1F for two bytes, 0x0F for three and
            // 0x07 for four. No checks are needed here because parseString already validated the
            // bytes.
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
            // A backslash always has its escape byte after it, because parsing checked that.
            const char escaped = p[1];
            p += 2;
            switch (escaped) {
            case 'b': *d++ = u'\b'; break;
            case 'f': *d++ = u'\f'; break;
            case 'n': *d++ = u'\n'; break;
            case 'r': *d++ = u'\r'; break;
            case 't': *d++ = u'\t'; break;
            case 'u': // a lone surrogate stays
                *d = 0;
                // Builds the unit one hex digit at a time: "00e9" gives 0xE9.
                for (int i = 0; i < 4; ++i)
                    *d = char16_t(*d << 4 | hexValue(p[i]));
                ++d;
                p += 4;
                break;
            default: // '"', '\\' or '/'
                *d++ = uchar(escaped);
            }
        }
    }
    // Escapes and multi-byte sequences give fewer units than bytes, so the string shrinks to what
    // was written.
    out.truncate(d - first);
    return out;
}

} // namespace

QString JsonNode::toString() const
{
    const char *text = m_text + m_node->text.offset;
    const qsizetype length = m_node->text.length;
    // Ascii means there is no escape and no byte from 0x80 up, so Latin-1 gives the same text.
    if (m_node->flags & TapeNode::Ascii)
        return QString::fromLatin1(text, length);
    // fromUtf8 would drop a leading byte order mark, so such strings go through decodeText as
    // well.
    if (m_node->flags & TapeNode::Escaped || (length >= 3 && std::memcmp(text, byteOrderMark, 3) == 0))
        return decodeText(text, text + length);
    return QString::fromUtf8(text, length);
}

JsonNode JsonNode::value(QLatin1StringView key) const
{
    JsonNode found;
    // There is no break: the scan goes on, so of duplicate keys the last one wins.
    for (const JsonMember &member : members())
        if (member.key.equals(key))
            found = member.value;
    return found;
}

std::optional<JsonTape> JsonTape::parse(const QByteArray &text)
{
    // Offsets on the tape are 32 bits wide.
    if (quint64(text.size()) >= std::numeric_limits<quint32>::max())
        return std::nullopt;
    JsonTape tape;
    tape.m_text = text;
    tape.m_nodes.reserve(size_t(text.size() / 8 + 4));
    // The parser reads tape.m_text's bytes, and its nodes store offsets into them rather than
    // pointers, so moving the tape into the optional keeps them valid.
    if (!Parser(tape.m_text.constData(), text.size(), tape.m_nodes).parseDocument())
        return std::nullopt;
    return tape;
}

} // namespace Halvane
