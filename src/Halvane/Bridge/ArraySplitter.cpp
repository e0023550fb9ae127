/*
 * Scans the pieces of a JSON array byte by byte, keeping depth, string and escape state in members
 * across calls, so each feed() resumes at m_scanned instead of rescanning. Elements up to the last
 * top-level comma are cut off as an array text; the rest waits in m_run. Example: "[1,2,3" yields
 * "[1,2]" and keeps "3"; then "]" ends the array, and finish() gives "[3]".
 */
#include "Halvane/Bridge/ArraySplitter.h"

namespace Halvane::Bridge {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool allBlank(QByteArrayView text)
{
    for (const char c : text)
        if (!isBlank(c))
            return false;
    return true;
}

QByteArray asArray(QByteArrayView elements)
{
    QByteArray array;
    array.reserve(elements.size() + 2);
    array += '[';
    array += elements;
    array += ']';
    return array;
}

} // namespace

void ArraySplitter::fail()
{
    // Once unusable, feed() returns nothing and finish() none from then on.
    m_usable = false;
    m_run.clear();
}

QList<QByteArray> ArraySplitter::feed(QByteArrayView piece)
{
    QList<QByteArray> runs;
    if (!m_usable)
        return runs;
    if (m_ended) {
        // After the closing bracket only blanks may follow.
        if (!allBlank(piece))
            fail();
        return runs;
    }
    m_run += piece;
    qsizetype boundary = -1; // the last comma between elements
    qsizetype i = m_scanned;
    for (; i < m_run.size(); ++i) {
        const char c = m_run.at(i);
        if (m_depth == 0) {
            if (c == '[') {
                m_depth = 1;
                // The opening bracket and the blanks before it are dropped; i is 0 on the next
                // turn.
                m_run.remove(0, i + 1);
                i = -1;
            } else if (!isBlank(c)) {
                fail();
                return {};
            }
            continue;
        }
        if (m_inString) {
            if (m_escaped)
                m_escaped = false;
            else if (c == '\\')
                m_escaped = true;
            else if (c == '"')
                m_inString = false;
            continue;
        }
        switch (c) {
        case '"': m_inString = true; break;
        case '[': case '{': ++m_depth; break;
        case ']': case '}':
            // Depth back at 0 means the array's closing bracket: everything before it is final.
            if (--m_depth == 0) {
                m_ended = true;
                if (!allBlank(QByteArrayView(m_run).sliced(i + 1))) {
                    fail();
                    return {};
                }
                // The closing bracket is dropped; m_run keeps the last elements for finish().
                m_run.truncate(i);
                m_scanned = m_run.size();
                goto scanned;
            }
            break;
        case ',':
            if (m_depth == 1)
                boundary = i;
            break;
        default: break;
        }
    }
    m_scanned = i;
scanned:
    if (boundary >= 0) {
        const QByteArrayView elements = QByteArrayView(m_run).first(boundary);
        // An empty element before a comma, as in "[,1", cannot be split.
        if (allBlank(elements)) {
            fail();
            return {};
        }
        m_sawComma = true;
        runs.append(asArray(elements));
        m_run.remove(0, boundary + 1);
        // Keeps m_scanned an index into the shortened m_run.
        m_scanned -= boundary + 1;
    }
    return runs;
}

std::optional<QByteArray> ArraySplitter::finish()
{
    if (!m_usable || !m_ended)
        return std::nullopt;
    // "[]" is an empty list; an empty element after a comma is no JSON.
    if (allBlank(m_run) && m_sawComma)
        return std::nullopt;
    return asArray(m_run);
}

} // namespace Halvane::Bridge
