#pragma once

// The reading core of the suite's JSON decoding: JSON text parsed once into a flat array of nodes
// ("tape") that points into the text, and `JsonNode`, a small view of one value on it. Strings are
// validated while parsing and turned into QString only when a coder asks for one.
//
// The parser accepts JSON texts as RFC 8259 writes them and nothing else, with two allowances
// of that RFC: a UTF-8 byte order mark before the whole text is skipped, and nesting deeper than
// maxDepth fails. A number whose exact value is whole and inside the signed 64-bit range is an
// integer, however it is written ("2.0", "1e2"); any other number is a double, rounded to the
// nearest one (so "1e-400" is 0). A number beyond the range of doubles fails: no double holds
// it, and a value read must be one that can be written again. A lone surrogate escape stays in
// the text. Of duplicate keys the last counts.

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <cstring>
#include <iterator>
#include <optional>
#include <type_traits>
#include <vector>

namespace Halvane {

namespace detail {

struct TapeNode
{
    enum Flag : quint8 {
        True = 1,      // Bool
        Integer = 1,   // Number: `integer` holds it, else `number` does
        Ascii = 1,     // String: seven-bit text without escapes
        Escaped = 2,   // String: holds backslash escapes
    };

    quint8 kind;
    quint8 flags;
    quint32 span; // nodes of this value, itself included: the next sibling is `this + span`
    union {
        struct
        {
            quint32 offset; // of the first byte after the opening quote
            quint32 length; // bytes up to the closing quote
        } text;
        quint32 count; // Array elements, Object members
        qint64 integer;
        double number;
    };
};
static_assert(sizeof(TapeNode) == 16);

} // namespace detail

class JsonMember;

// One JSON value on a tape, or nothing (an absent key). A view: the tape must outlive it.
class JsonNode
{
public:
    enum class Kind : quint8 { Undefined, Null, Bool, Number, String, Array, Object };

    JsonNode() = default; // Undefined

    Kind kind() const { return m_node ? Kind(m_node->kind) : Kind::Undefined; }
    bool isUndefined() const { return kind() == Kind::Undefined; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    // Each of these expects a value of its kind.
    bool toBool() const { return m_node->flags & detail::TapeNode::True; }
    double toDouble() const
    {
        return m_node->flags & detail::TapeNode::Integer ? double(m_node->integer) : m_node->number;
    }
    // The exact value of a whole number inside the signed 64-bit range; nullopt for any other number.
    std::optional<qint64> toInteger() const
    {
        if (m_node->flags & detail::TapeNode::Integer)
            return m_node->integer;
        return std::nullopt;
    }
    QString toString() const;
    // Whether this string equals `text`, which must be ASCII; allocates nothing unless it holds escapes.
    bool equals(QLatin1StringView text) const;
    bool hasEscapes() const { return m_node->flags & detail::TapeNode::Escaped; }

    // Elements of an array, members of an object.
    qsizetype size() const { return m_node->count; }

    template <int Stride>
    class Range;
    using Elements = Range<1>;
    using Members = Range<2>;
    Elements elements() const;
    Members members() const;

    // The value of the last member named `key` (which must be ASCII), Undefined when there is none.
    JsonNode value(QLatin1StringView key) const;

private:
    friend class JsonTape;
    JsonNode(const detail::TapeNode *node, const char *text) : m_node(node), m_text(text) {}
    JsonNode next() const { return {m_node + m_node->span, m_text}; }

    const detail::TapeNode *m_node = nullptr;
    const char *m_text = nullptr;
};

class JsonMember
{
public:
    JsonNode key;   // a string
    JsonNode value;
};

// The elements of an array (Stride 1) or the members of an object (Stride 2: a key, then its
// value), in text order.
template <int Stride>
class JsonNode::Range
{
public:
    using Item = std::conditional_t<Stride == 1, JsonNode, JsonMember>;

    class iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = const Item *;
        using reference = Item;

        iterator() = default;
        explicit iterator(JsonNode node) : m_node(node) {}
        Item operator*() const
        {
            if constexpr (Stride == 1)
                return m_node;
            else
                return {m_node, m_node.next()};
        }
        iterator &operator++()
        {
            for (int i = 0; i < Stride; ++i)
                m_node = m_node.next();
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator &other) const { return m_node.m_node == other.m_node.m_node; }

    private:
        JsonNode m_node;
    };

    iterator begin() const { return iterator(m_first); }
    iterator end() const { return iterator(m_end); }

private:
    friend class JsonNode;
    Range(JsonNode first, JsonNode end) : m_first(first), m_end(end) {}
    JsonNode m_first, m_end;
};

inline JsonNode::Elements JsonNode::elements() const
{
    return {JsonNode(m_node + 1, m_text), next()};
}

inline JsonNode::Members JsonNode::members() const
{
    return {JsonNode(m_node + 1, m_text), next()};
}

inline bool JsonNode::equals(QLatin1StringView text) const
{
    if (hasEscapes())
        return toString() == text;
    return m_node->text.length == quint32(text.size())
           && std::memcmp(m_text + m_node->text.offset, text.data(), size_t(text.size())) == 0;
}

// A parsed JSON text. It shares the text's bytes (QByteArray is implicitly shared), so the text
// need not be kept by the caller; a text made with QByteArray::fromRawData must outlive the tape.
class JsonTape
{
public:
    // Nesting deeper than this fails.
    static constexpr int maxDepth = 1024;

    // One JSON value with JSON whitespace around it, after an optional UTF-8 byte order mark;
    // nullopt for any other text.
    static std::optional<JsonTape> parse(const QByteArray &text);

    JsonNode root() const { return JsonNode(m_nodes.data(), m_text.constData()); }

private:
    JsonTape() = default;
    QByteArray m_text;
    std::vector<detail::TapeNode> m_nodes;
};

} // namespace Halvane
