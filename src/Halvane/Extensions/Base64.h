#pragma once

// Base64 as the service's texts carry it, read strictly: the standard alphabet, "=" fill only at
// the end (at most two), a length that is a multiple of four, and nothing else (no line breaks, no
// blanks, no URL alphabet). One table decoder serves the JSON coding and the file transfers.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <optional>

namespace Halvane::Base64 {

// The bytes of `text`, or none when it is not strict Base64.
std::optional<QByteArray> decode(QStringView text);
std::optional<QByteArray> decode(QByteArrayView text);

// Decodes a text that arrives in pieces of any length, in order, appending the bytes to the caller's
// buffer as they are complete. The text is checked as a whole: a piece after the "=" fill, or an
// end that leaves a partial group, fails.
class StreamDecoder
{
public:
    // Appends the bytes of `piece` to `out`; false (and nothing more is taken) when the text so far
    // cannot be strict Base64.
    bool feed(QByteArrayView piece, QByteArray &out);
    // True when everything fed makes a whole strict Base64 text.
    bool finish() const { return !m_failed && m_pending == 0; }
    bool failed() const { return m_failed; }

private:
    unsigned char m_group[4] = {};
    int m_pending = 0; // characters of an unfinished group
    bool m_ended = false; // a group with "=" fill came: nothing may follow
    bool m_failed = false;
};

} // namespace Halvane::Base64
