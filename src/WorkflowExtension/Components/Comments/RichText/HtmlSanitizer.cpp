/*
 * Reduces HTML in one forward scan. run copies text up to each '<' and hands the markup to
 * readMarkup, which reads a start tag or an end tag, skips a comment or declaration, or escapes a
 * lone '<'. A start tag of an element in keptElements is written again with only its allowed
 * attributes and pushed on m_open. An end tag closes everything above its match on that stack, and
 * at the end of input every element still open is closed, so the output is balanced. Any other tag
 * vanishes while its text stays, except the droppedWithContent elements, which are skipped with
 * their content.
 */
#include "HtmlSanitizer.h"

#include "WorkflowExtension/ExtensionLimits.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

// A kept element's rules; m_open holds pointers into keptElements, so names are compared as
// written there, in lower case.
struct Element
{
    QLatin1String name;
    bool isVoid = false;
    bool isBlock = false;    // starts a block, so ends an open paragraph
    bool mayLink = false;    // keeps href
    bool mayMention = false; // keeps data-mention-user-id, which the mention rewrite reads
};

constexpr Element element(const char *name, bool isBlock = false)
{
    return {QLatin1String(name), false, isBlock, false, false};
}

// Only a keeps href, only a and span keep the mention id, and br is the one void element; p, div,
// blockquote, pre and the list elements are blocks.
const Element keptElements[] = {
    {QLatin1String("a"), false, false, true, true},
    {QLatin1String("span"), false, false, false, true},
    {QLatin1String("br"), true, false, false, false},
    element("b"), element("strong"), element("i"), element("em"), element("u"), element("s"), element("strike"),
    element("del"), element("sub"), element("sup"), element("code"), element("small"),
    element("p", true), element("div", true), element("blockquote", true), element("pre", true),
    element("ul", true), element("ol", true), element("li", true),
};

// Elements whose content is not text to show: it goes with them.
const QLatin1String droppedWithContent[] = {
    QLatin1String("script"), QLatin1String("style"), QLatin1String("title"), QLatin1String("textarea"),
    QLatin1String("xmp"), QLatin1String("iframe"), QLatin1String("noembed"), QLatin1String("noframes"),
    QLatin1String("noscript"), QLatin1String("template"),
};

// HTML's five whitespace characters; any other space, such as a no-break space, counts as part of
// a name or value.
bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// An empty view gives false, so an empty colour, weight or rgb() argument list is rejected.
template<typename Predicate>
bool all(QStringView text, Predicate predicate)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), predicate);
}

bool isOneOf(QStringView word, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(),
                       [word](const char *w) { return word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; });
}

// Accepts hex with 3, 4, 6 or 8 digits, rgb( or rgba( wrapping only digits, spaces, dots, commas
// and percents, or a word of letters only, which is not checked against a list of colour names.
// Example: "rgb(10, 20, 30)" and "Teal" pass; "rgb(calc(1))" does not.
bool isColour(QStringView value)
{
    if (value.startsWith(u'#')) {
        const QStringView digits = value.mid(1);
        return (digits.size() == 3 || digits.size() == 4 || digits.size() == 6 || digits.size() == 8)
               && all(digits, isHexDigit);
    }
    for (const auto function : {QLatin1String("rgb("), QLatin1String("rgba(")}) {
        if (value.startsWith(function, Qt::CaseInsensitive) && value.endsWith(u')'))
            return all(value.mid(function.size(), value.size() - function.size() - 1), [](QChar c) {
                return isAsciiDigit(c) || c == u' ' || c == u'.' || c == u',' || c == u'%';
            });
    }
    return all(value, isAsciiLetter); // a named colour
}

// Words are split at single spaces; empty words from doubled spaces are skipped, but a tab makes a
// word fail. At least one word is needed: "underline  line-through" passes, while "underline
// blink" and "" do not.
bool isDecoration(QStringView value)
{
    bool any = false;
    for (qsizetype start = 0; start < value.size();) {
        qsizetype end = value.indexOf(u' ', start);
        if (end < 0)
            end = value.size();
        const QStringView word = value.mid(start, end - start);
        if (!word.isEmpty()) {
            if (!isOneOf(word, {"none", "underline", "overline", "line-through"}))
                return false;
            any = true;
        }
        start = end + 1;
    }
    return any;
}

// Only properties whose values are checked words, numbers or colours: nothing kept can hold url(),
// an escape or a comment.
bool isKeptDeclaration(QStringView property, QStringView value)
{
    if (property.compare(QLatin1String("color"), Qt::CaseInsensitive) == 0
        || property.compare(QLatin1String("background-color"), Qt::CaseInsensitive) == 0)
        return isColour(value);
    if (property.compare(QLatin1String("font-weight"), Qt::CaseInsensitive) == 0)
        return isOneOf(value, {"normal", "bold", "bolder", "lighter"})
               || (value.size() <= 4 && all(value, isAsciiDigit));
    if (property.compare(QLatin1String("font-style"), Qt::CaseInsensitive) == 0)
        return isOneOf(value, {"normal", "italic", "oblique"});
    if (property.compare(QLatin1String("text-decoration"), Qt::CaseInsensitive) == 0)
        return isDecoration(value);
    return false;
}

// Splits at ';', keeps each declaration that passes isKeptDeclaration and rebuilds it trimmed,
// with the property lower-cased. Example: "COLOR: Red ; width: 10px;font-style:italic" gives
// "color: Red; font-style: italic". A declaration without ':' is skipped.
QString keptStyle(QStringView style)
{
    QString kept;
    for (qsizetype start = 0; start < style.size();) {
        qsizetype end = style.indexOf(u';', start);
        if (end < 0)
            end = style.size();
        const QStringView declaration = style.mid(start, end - start);
        start = end + 1;
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView property = declaration.left(colon).trimmed();
        const QStringView value = declaration.mid(colon + 1).trimmed();
        if (!isKeptDeclaration(property, value))
            continue;
        if (!kept.isEmpty())
            kept += QLatin1String("; ");
        kept += property.toString().toLower();
        kept += QLatin1String(": ");
        kept += value;
    }
    return kept;
}

// Quotes and angle brackets become entities, so the value cannot end the attribute or the tag; '&'
// is copied as written.
void appendAttribute(QString &out, QLatin1String name, QStringView value)
{
    out += u' ';
    out += name;
    out += QLatin1String("=\"");
    for (const QChar c : value) {
        if (c == u'"')
            out += QLatin1String("&quot;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    out += u'"';
}

// Used once per input. It keeps a view of the input, which must outlive it, and its position,
// output and stack only move forward.
class Sanitizer
{
public:
    explicit Sanitizer(QStringView in) : m_in(in) { m_out.reserve(in.size()); }

    std::optional<QString> run()
    {
        // Every branch of readMarkup moves m_pos forward, so the loop ends.
        while (m_pos < m_in.size()) {
            qsizetype markup = m_in.indexOf(u'<', m_pos);
            if (markup < 0)
                markup = m_in.size();
            m_out += m_in.mid(m_pos, markup - m_pos);
            m_pos = markup;
            if (m_pos < m_in.size())
                readMarkup();
            // Too deep: the output written so far is discarded.
            if (m_tooDeep)
                return std::nullopt;
        }
        // Example: "<b><i>x" ends as "<b><i>x</i></b>".
        while (!m_open.isEmpty())
            closeTop();
        return std::move(m_out);
    }

private:
    struct Attribute
    {
        QStringView name;
        QStringView value;
    };

    // A null QChar past the end, so a lookahead there never matches a letter, '/' or '!'.
    QChar at(qsizetype i) const { return i < m_in.size() ? m_in.at(i) : QChar(); }

    // With no needle left, the rest of the input is dropped.
    void skipPast(QStringView needle, qsizetype from, Qt::CaseSensitivity cs = Qt::CaseSensitive)
    {
        const qsizetype found = m_in.indexOf(needle, from, cs);
        m_pos = found < 0 ? m_in.size() : found + needle.size();
    }

    // At '<': a tag, a comment, a declaration, or a '<' that is text.
    void readMarkup()
    {
        const QChar next = at(m_pos + 1);
        if (isAsciiLetter(next))
            return readStartTag();
        if (next == u'/') {
            if (isAsciiLetter(at(m_pos + 2)))
                return readEndTag();
            // "</" at the very end is kept as text; "</>" and "</ x>" are skipped up to the next
            // '>'.
            if (m_pos + 2 >= m_in.size()) {
                m_out += QLatin1String("&lt;/");
                m_pos = m_in.size();
                return;
            }
            return skipPast(u">", m_pos + 2);
        }
        if (next == u'!' && m_in.mid(m_pos).startsWith(QLatin1String("<!--")))
            return skipPast(u"-->", m_pos + 2);
        if (next == u'!' || next == u'?')
            return skipPast(u">", m_pos + 2);
        // Any other '<' is text: "a <3" becomes "a &lt;3".
        m_out += QLatin1String("&lt;");
        ++m_pos;
    }

    // Reads a tag from its name at `p` to its '>' as the HTML tokeniser does (a name runs to a space,
    // '/' or '>'; quoted values may hold '>'). False when the input ends inside the tag: it is dropped
    // with the rest.
    bool readTag(qsizetype p, QString &name, QVarLengthArray<Attribute, 4> &attributes)
    {
        const qsizetype n = m_in.size();
        const qsizetype nameStart = p;
        while (p < n && !isSpace(m_in[p]) && m_in[p] != u'/' && m_in[p] != u'>')
            ++p;
        // Tag names are lower-cased for matching; attribute names stay as written and the callers
        // compare them case-insensitively. Example: <SPAN data-mention-user-id="42" class=x> gives
        // "span" with two attributes valued "42" and "x".
        name = m_in.mid(nameStart, p - nameStart).toString().toLower();
        for (;;) {
            while (p < n && (isSpace(m_in[p]) || m_in[p] == u'/'))
                ++p;
            if (p >= n)
                break;
            if (m_in[p] == u'>') {
                m_pos = p + 1;
                return true;
            }
            // The first character joins the name whatever it is, so a stray '=' starts a name.
            const qsizetype attributeStart = p++;
            while (p < n && !isSpace(m_in[p]) && m_in[p] != u'/' && m_in[p] != u'>' && m_in[p] != u'=')
                ++p;
            Attribute attribute{m_in.mid(attributeStart, p - attributeStart), {}};
            while (p < n && isSpace(m_in[p]))
                ++p;
            if (p < n && m_in[p] == u'=') {
                ++p;
                while (p < n && isSpace(m_in[p]))
                    ++p;
                if (p < n && (m_in[p] == u'"' || m_in[p] == u'\'')) {
                    const qsizetype close = m_in.indexOf(m_in[p], p + 1);
                    // A quote with no partner leaves the tag unterminated, so the tag and the rest
                    // of the input are dropped.
                    if (close < 0)
                        break;
                    attribute.value = m_in.mid(p + 1, close - p - 1);
                    p = close + 1;
                } else {
                    const qsizetype valueStart = p;
                    // An unquoted value runs to a space or '>', taking any '/' with it.
                    while (p < n && !isSpace(m_in[p]) && m_in[p] != u'>')
                        ++p;
                    attribute.value = m_in.mid(valueStart, p - valueStart);
                }
            }
            // An attribute without '=' keeps an empty value.
            attributes.append(attribute);
        }
        m_pos = n;
        return false;
    }

    static const Element *kept(QStringView name)
    {
        for (const Element &e : keptElements)
            if (name == e.name)
                return &e;
        return nullptr;
    }

    void readStartTag()
    {
        QString name;
        QVarLengthArray<Attribute, 4> attributes;
        if (!readTag(m_pos + 1, name, attributes))
            return;
        const Element *e = kept(name);
        if (!e) {
            // An unknown element disappears but its text stays, so <font>hi</font> gives hi. Only
            // the droppedWithContent elements lose their content.
            for (const QLatin1String dropped : droppedWithContent)
                if (name == dropped)
                    return skipElementContent(dropped);
            return;
        }

        // A block ends a paragraph only when the paragraph is the innermost open element:
        // "<p>a<div>b" gives "<p>a</p><div>b</div>", while in "<p><b>a<div>" the div nests inside.
        if (e->isBlock && !m_open.isEmpty() && m_open.last()->name == QLatin1String("p"))
            closeTop();
        if (e->name == QLatin1String("li"))
            closeOpenListItem();

        m_out += u'<';
        m_out += e->name;
        bool styled = false, linked = false, mentioned = false;
        for (const Attribute &attribute : attributes) {
            // The first of a repeated attribute counts, as in HTML.
            if (attribute.name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0 && !styled) {
                styled = true;
                const QString style = keptStyle(attribute.value);
                // A style left empty after filtering writes no attribute at all.
                if (!style.isEmpty())
                    appendAttribute(m_out, QLatin1String("style"), style);
            } else if (e->mayLink && !linked && attribute.name.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0) {
                linked = true;
                // The address is written as given, apart from escaping.
                appendAttribute(m_out, QLatin1String("href"), attribute.value);
            } else if (e->mayMention && !mentioned
                       && attribute.name.compare(QLatin1String("data-mention-user-id"), Qt::CaseInsensitive) == 0) {
                mentioned = true;
                appendAttribute(m_out, QLatin1String("data-mention-user-id"), attribute.value);
            }
        }
        m_out += u'>';

        // Void elements never go on the stack, so <br> needs no end tag. The limit is checked
        // after the push: depth maxRichTextDepth still passes, and one more gives no result.
        if (!e->isVoid) {
            m_open.append(e);
            m_tooDeep = m_open.size() > ExtensionLimits::maxRichTextDepth;
        }
    }

    // Past the end tag of an element whose content is dropped (its content may hold '<' that is
    // no tag), or to the end when it has none.
    void skipElementContent(QLatin1String name)
    {
        // The search ignores case, so </SCRIPT> ends a script. Example: "<script>if (a<b)
        // f()</script>after" gives "after".
        const qsizetype end = m_in.indexOf(QString(QLatin1String("</") + name), m_pos, Qt::CaseInsensitive);
        if (end < 0) {
            m_pos = m_in.size();
            return;
        }
        QString endName;
        QVarLengthArray<Attribute, 4> ignored;
        // Reads the end tag to its '>' only to move m_pos past it; an unterminated one leaves
        // m_pos at the end.
        readTag(end + 2, endName, ignored);
    }

    void readEndTag()
    {
        QString name;
        QVarLengthArray<Attribute, 4> attributes;
        if (!readTag(m_pos + 2, name, attributes))
            return;
        // An end tag closes every element opened after its match: "<b><i>x</b>" gives
        // "<b><i>x</i></b>". With no open match, the end tag is dropped.
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            if (m_open[i]->name == name) {
                while (m_open.size() > i)
                    closeTop();
                return;
            }
        }
    }

    // A new list item ends the open one of the same list.
    void closeOpenListItem()
    {
        // The search stops at the nearest list, so an item in a nested list leaves the outer item
        // open: "<ul><li>a<li>b" closes the first item, while "<li>a<ul><li>b" does not.
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            const QLatin1String name = m_open[i]->name;
            if (name == QLatin1String("ul") || name == QLatin1String("ol"))
                return;
            if (name == QLatin1String("li")) {
                while (m_open.size() > i)
                    closeTop();
                return;
            }
        }
    }

    // Callers make sure the stack is not empty.
    void closeTop()
    {
        m_out += QLatin1String("</");
        m_out += m_open.last()->name;
        m_out += u'>';
        m_open.removeLast();
    }

    QStringView m_in;
    qsizetype m_pos = 0;
    QString m_out;
    // Open kept elements, innermost last.
    QVarLengthArray<const Element *, 64> m_open;
    bool m_tooDeep = false;
};

} // namespace

std::optional<QString> sanitizedCommentHtml(QStringView html)
{
    // A fresh sanitizer for each call, since each one runs only once.
    return Sanitizer(html).run();
}
