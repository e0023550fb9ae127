/*
 * Decodes strict Base64 through one 256-entry table that maps each character to its six-bit value,
 * "=" to a fill mark, and every other byte to an invalid mark. decodeGroups turns whole
 * four-character groups into three bytes each, and only in a final group does it allow fill.
 * decode() runs decodeGroups once over a whole text. StreamDecoder holds up to three characters
 * between pieces, so each call decodes only complete groups.
 */
#include "Halvane/Extensions/Base64.h"

#include <array>

namespace Halvane::Base64 {

namespace {

// Both marks have a bit set within 0xc0, which no six-bit value has, so a single test against 0xc0
// catches either mark.
constexpr unsigned char invalid = 0xff;
constexpr unsigned char fill = 0xfe;

constexpr std::array<unsigned char, 256> makeTable()
{
    std::array<unsigned char, 256> table{};
    for (auto &entry : table)
        entry = invalid;
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned char i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    table['='] = fill;
    return table;
}

constexpr std::array<unsigned char, 256> table = makeTable();

// Decodes whole groups of four from `in` into `out`, which has room for them; the number of bytes
// written, or -1 when a group is not strict Base64. Only the last group of a text may hold fill,
// which `last` allows.
qsizetype decodeGroups(const unsigned char *in, qsizetype length, char *out, bool last)
{
    char *const start = out;
    // With `last`, the final group is held back for the fill checks below. For an empty text,
    // plain is -4 and neither loop runs, so 0 bytes are written.
    const qsizetype plain = last ? length - 4 : length;
    qsizetype i = 0;
    for (; i < plain; i += 4) {
        const unsigned a = table[in[i]], b = table[in[i + 1]], c = table[in[i + 2]], d = table[in[i + 3]];
        if ((a | b | c | d) & 0xc0) // invalid or fill
            return -1;
        // Four six-bit values make 24 bits, written high byte first. For example, "TWFu" is 19,
        // 22, 5, 46, which gives 0x4D616E, the bytes "Man".
        const unsigned bits = a << 18 | b << 12 | c << 6 | d;
        *out++ = char(bits >> 16);
        *out++ = char(bits >> 8);
        *out++ = char(bits);
    }
    if (last && length >= 4) {
        const unsigned a = table[in[i]], b = table[in[i + 1]], c = table[in[i + 2]], d = table[in[i + 3]];
        if ((a | b) & 0xc0)
            return -1;
        // Fill in the third place without fill in the fourth ("ab=c") is rejected; "ab==" and
        // "abc=" are accepted.
        if (c == fill && d != fill)
            return -1;
        if ((c != fill && (c & 0xc0)) || (d != fill && (d & 0xc0)))
            return -1;
        // Fill counts as zero bits and writes no byte: "TWE=" yields "Ma" and "TQ==" yields "M".
        const unsigned bits = a << 18 | b << 12 | (c == fill ? 0 : c << 6) | (d == fill ? 0 : d);
        *out++ = char(bits >> 16);
        if (c != fill)
            *out++ = char(bits >> 8);
        if (d != fill)
            *out++ = char(bits);
    }
    return out - start;
}

} // namespace

std::optional<QByteArray> decode(QByteArrayView text)
{
    // A length that is not a multiple of four fails here. An empty text passes and gives empty
    // bytes.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // There is room for three bytes per group. Fill in the last group makes the result shorter, so
    // the array is cut to what was written.
    QByteArray bytes(text.size() / 4 * 3, Qt::Uninitialized);
    const qsizetype written = decodeGroups(reinterpret_cast<const unsigned char *>(text.data()), text.size(),
                                           bytes.data(), true);
    if (written < 0)
        return std::nullopt;
    bytes.truncate(written);
    return bytes;
}

std::optional<QByteArray> decode(QStringView text)
{
    // A character above 0x7f fails before any decoding. Every other character is passed to the
    // byte decoder as one byte.
    QByteArray ascii(text.size(), Qt::Uninitialized);
    char *out = ascii.data();
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
        *out++ = char(c.unicode());
    }
    return decode(QByteArrayView(ascii));
}

bool StreamDecoder::feed(QByteArrayView piece, QByteArray &out)
{
    if (m_failed)
        return false;
    // An empty piece changes nothing, even after the fill.
    if (piece.isEmpty())
        return true;
    // After a group with fill, any further character fails the stream. m_failed then rejects every
    // later call.
    if (m_ended)
        return !(m_failed = true);
    const auto *in = reinterpret_cast<const unsigned char *>(piece.data());
    qsizetype length = piece.size();
    // Complete a group left over from the previous piece.
    while (m_pending > 0 && m_pending < 4 && length > 0) {
        m_group[m_pending++] = *in++;
        --length;
    }
    const qsizetype start = out.size();
    // The buffered group is decoded only once it holds four characters. If the piece ran out
    // first, length is 0 here and nothing else happens.
    if (m_pending == 4) {
        m_pending = 0;
        // Fill is allowed only when nothing follows; a later piece then fails.
        const bool filled = m_group[3] == '=';
        out.resize(start + 3);
        const qsizetype written = decodeGroups(m_group, 4, out.data() + start, filled);
        if (written < 0)
            return !(m_failed = true);
        out.truncate(start + written);
        m_ended = filled;
        if (m_ended && length > 0)
            return !(m_failed = true);
    }
    // Only whole groups are decoded now: from a piece of 10 characters, 8 are decoded and 2 are
    // kept for the next call.
    const qsizetype whole = length / 4 * 4;
    if (whole > 0) {
        // Fill may sit only in the piece's last whole group. An "=" in an earlier group fails
        // inside decodeGroups, which reads those groups as plain.
        const bool filled = in[whole - 1] == '=';
        const qsizetype at = out.size();
        out.resize(at + whole / 4 * 3);
        const qsizetype written = decodeGroups(in, whole, out.data() + at, filled);
        if (written < 0)
            return !(m_failed = true);
        out.truncate(at + written);
        m_ended = filled;
        // Fill followed by leftover characters in this same piece fails at once.
        if (m_ended && whole < length)
            return !(m_failed = true);
    }
    // The leftover characters (at most three) wait in m_group. finish() stays false while any
    // remain.
    for (qsizetype i = whole; i < length; ++i)
        m_group[m_pending++] = in[i];
    return true;
}

} // namespace Halvane::Base64
