#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace Halvane::Bridge {

// Splits a JSON array that arrives in pieces into runs of whole top-level elements, each given as
// the text of an array, so the runs can be decoded while the rest still arrives. It only finds
// boundaries (strings, escapes and nesting); the decoder checks everything else. Text it cannot
// split safely (not one array, an empty element, anything after the array) makes it unusable:
// the whole text is then decoded as usual.
class ArraySplitter
{
public:
    // The runs the piece completed.
    QList<QByteArray> feed(QByteArrayView piece);
    // After the last piece: the last run, or none when the text could not be split.
    std::optional<QByteArray> finish();
    bool usable() const { return m_usable; }

private:
    void fail();

    QByteArray m_run; // text after the last boundary
    qsizetype m_scanned = 0; // of m_run
    int m_depth = 0; // 0 before the array, 1 inside it
    bool m_inString = false;
    bool m_escaped = false;
    bool m_ended = false;
    bool m_sawComma = false;
    bool m_usable = true;
};

} // namespace Halvane::Bridge
